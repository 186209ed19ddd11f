#include "app/startup/OnboardingScreen.h"

#include "app/signin/LoginScreen.h"
#include "common/AppContext.h"
#include "core/Diagnostics.h"
#include "ui/Animations.h"
#include "ui/Icons.h"
#include "ui/Navigator.h"
#include "ui/ShadowLayer.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextLayout>
#include <QVariantAnimation>

#include <cmath>

namespace velto::app {

namespace {

// Our own figures in place of the slides' vector animations: a glyph in soft rings.
QString figureGlyph(SlideFigure figure)
{
    switch (figure) {
    case SlideFigure::Target:
        return QStringLiteral("track_changes");
    case SlideFigure::Team:
        return QStringLiteral("groups");
    case SlideFigure::Wallet:
        return QStringLiteral("account_balance_wallet");
    case SlideFigure::Reports:
        break;
    }
    return QStringLiteral("insights");
}

// Lays the layout's text out centred and wrapped in `width`, lines `lineFactor` times the font's
// height apart, and gives the height of its lines. The page measures and then draws the same
// layout, so the text is shaped once per paint.
qreal layOutWrapped(QTextLayout& layout, qreal width, qreal lineFactor)
{
    QTextOption option(Qt::AlignHCenter);
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const qreal lineHeight = QFontMetricsF(layout.font()).height() * lineFactor;
    layout.beginLayout();
    qreal y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
        y += lineHeight;
    }
    layout.endLayout();
    return y;
}

QColor slideColour(SlideColour colour)
{
    switch (colour) {
    case SlideColour::Blue:
        return ui::Theme::blue;
    case SlideColour::Cyan:
        return ui::Theme::cyan;
    case SlideColour::DeepPurple:
        return ui::Theme::deepPurple;
    case SlideColour::Purple:
        return ui::Theme::purple;
    case SlideColour::White:
        return ui::Theme::white;
    case SlideColour::Teal:
        return ui::Theme::primary;
    }
    return ui::Theme::white;
}

} // namespace

std::pair<QColor, QColor> onboardingBackground(const OnboardingState& state)
{
    const SlideBlend b = state.backgroundBlend();
    const OnboardingSlide& from = onboardingSlides()[b.from];
    const OnboardingSlide& to = onboardingSlides()[b.to];
    return {ui::Theme::blend(slideColour(from.color1), slideColour(to.color1), b.t),
            ui::Theme::blend(slideColour(from.color2), slideColour(to.color2), b.t)};
}

OnboardingScreen::OnboardingScreen(AppContext& context, QWidget* parent)
    : ui::Page(parent), m_context(context), m_state(new OnboardingState(context.prefs, this)),
      m_settle(new QVariantAnimation(this)), m_colors(new QVariantAnimation(this)),
      m_marks(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("OnboardingScreen"));
    // The arrow keys turn the pages on a desktop, where no finger swipes.
    setFocusPolicy(Qt::StrongFocus);
    // The background's gradient covers every pixel with opaque colours: nothing beneath the
    // screen is painted first (the window's own background, a whole window's fill).
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_shownColors = onboardingBackground(*m_state);

    m_start = new QPushButton(QStringLiteral("ابدأ الآن"), this);
    m_start->setObjectName(QStringLiteral("onboardingStart"));
    m_start->setCursor(Qt::PointingHandCursor);
    m_start->setFont(ui::Theme::pixelFont(18, QFont::Bold));
    // Qt draws square corners when the radius exceeds half the height: the height fits 30.
    m_start->setFixedHeight(60);
    ui::makeLightButton(m_start, ui::Theme::blueDark, 30);
    ui::shadowBehind(m_start, 30, 10, 77, 5);
    m_start->hide();
    connect(m_start, &QPushButton::clicked, this, &OnboardingScreen::finishOnboarding);

    m_settle->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_settle, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_state->setPagePosition(v.toReal()); });
    m_colors->setDuration(500);
    m_colors->setStartValue(0.0);
    m_colors->setEndValue(1.0);
    connect(m_colors, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_colorProgress = v.toReal();
        update();
    });
    m_marks->setDuration(300);
    m_marks->setStartValue(0.0);
    m_marks->setEndValue(1.0);
    connect(m_marks, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_markProgress = v.toReal();
        update();
    });
    connect(m_state, &OnboardingState::changed, this, &OnboardingScreen::onStateChanged);
}

int OnboardingScreen::pageDirection() const
{
    return layoutDirection() == Qt::RightToLeft ? -1 : 1;
}

void OnboardingScreen::onStateChanged()
{
    if (m_state->currentPage() != m_previousPage) {
        // The background moves to the new page's colours; the marks change size and colour.
        m_fromColors = m_shownColors;
        m_colorProgress = 0;
        m_colors->stop();
        m_colors->start();
        m_markProgress = 0;
        m_marks->stop();
        m_marks->start();
        m_start->setVisible(m_state->isLastPage());
        m_previousPage = m_state->currentPage();
    }
    update();
}

void OnboardingScreen::goToPage(int page, int durationMs)
{
    page = std::clamp(page, 0, m_state->pageCount() - 1);
    m_settle->stop();
    m_settle->setStartValue(m_state->pagePosition());
    m_settle->setEndValue(qreal(page));
    m_settle->setDuration(durationMs);
    disconnect(m_settle, &QVariantAnimation::finished, this, nullptr);
    connect(m_settle, &QVariantAnimation::finished, this, [this, page] { m_state->setCurrentPage(page); });
    if (durationMs <= 0) {
        m_state->setPagePosition(page);
        m_state->setCurrentPage(page);
        return;
    }
    m_settle->start();
}

void OnboardingScreen::finishOnboarding()
{
    if (m_finishing)
        return;
    m_finishing = true;
    // Recorded before the login appears, so closing the application during the fade keeps it.
    if (Status saved = m_state->finishOnboarding(); !saved)
        diag::log(QStringLiteral("❌ onboarding_complete: ") + saved.error().toString());
    if (ui::Navigator* nav = navigator()) {
        auto* login = new LoginScreen(m_context);
        ui::fadeIn(login, 1000);
        nav->replace(login);
    }
}

void OnboardingScreen::resizeEvent(QResizeEvent*)
{
    layoutButton();
}

void OnboardingScreen::showEvent(QShowEvent* event)
{
    ui::Page::showEvent(event);
    setFocus();
}

void OnboardingScreen::layoutButton()
{
    // The button's height is fixed; its size hint is only the label's and would put it lower.
    const int h = m_start->height();
    m_start->setGeometry(50, height() - 40 - h, width() - 100, h);
}

void OnboardingScreen::mousePressEvent(QMouseEvent* event)
{
    m_settle->stop();
    m_dragStart = event->position();
    m_dragStartPosition = m_state->pagePosition();
}

void OnboardingScreen::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragStart || width() <= 0)
        return;
    const qreal dx = event->position().x() - m_dragStart->x();
    m_state->setPagePosition(m_dragStartPosition - pageDirection() * dx / width());
}

void OnboardingScreen::mouseReleaseEvent(QMouseEvent*)
{
    if (!m_dragStart)
        return;
    m_dragStart.reset();
    // A drag of a fifth of the page settles on the neighbour it leads to.
    const qreal moved = m_state->pagePosition() - m_dragStartPosition;
    int target = int(std::lround(m_dragStartPosition));
    if (moved > 0.2)
        target = int(std::ceil(m_state->pagePosition()));
    else if (moved < -0.2)
        target = int(std::floor(m_state->pagePosition()));
    goToPage(target);
}

void OnboardingScreen::wheelEvent(QWheelEvent* event)
{
    const QPoint d = event->angleDelta();
    const int delta = std::abs(d.x()) > std::abs(d.y()) ? -pageDirection() * d.x() : d.y();
    if (delta != 0)
        stepPages(delta < 0 ? 1 : -1);
}

void OnboardingScreen::keyPressEvent(QKeyEvent* event)
{
    // The arrow pointing where the next page lies brings it in: left in a right-to-left layout.
    switch (event->key()) {
    case Qt::Key_Left:
        stepPages(-pageDirection());
        break;
    case Qt::Key_Right:
        stepPages(pageDirection());
        break;
    default:
        ui::Page::keyPressEvent(event);
    }
}

void OnboardingScreen::stepPages(int pages)
{
    if (m_settle->state() == QAbstractAnimation::Running)
        return;
    goToPage(m_state->currentPage() + pages);
}

void OnboardingScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    const auto target = onboardingBackground(*m_state);
    m_shownColors = m_colorProgress >= 1.0
                        ? target
                        : std::pair{ui::Theme::blend(m_fromColors.first, target.first, m_colorProgress),
                                    ui::Theme::blend(m_fromColors.second, target.second, m_colorProgress)};
    QLinearGradient bg(rect().topLeft(), rect().bottomRight());
    bg.setColorAt(0, m_shownColors.first);
    bg.setColorAt(1, m_shownColors.second);
    p.fillRect(rect(), bg);

    for (int k = 0; k < m_state->pageCount(); ++k) {
        if (std::abs(m_state->pageOffset(k)) < 1.0)
            paintPage(p, k);
    }
    if (!m_state->isLastPage())
        paintIndicator(p);
}

void OnboardingScreen::paintPage(QPainter& p, int k)
{
    const OnboardingSlide& slide = onboardingSlides()[k];
    const qreal e = m_state->pageOffset(k);
    const qreal w = width();
    const qreal h = height();

    p.save();
    // The page sits beside its neighbours and turns about its vertical axis as it leaves.
    const qreal x = pageDirection() * e * w;
    const qreal pivot = e >= 0 ? x : x + w;
    QTransform turn;
    turn.translate(pivot, h / 2);
    turn.rotateRadians(0.15 * e, Qt::YAxis); // perspective at a fixed 1024-pixel distance
    turn.translate(-pivot, -h / 2);
    p.setTransform(turn);
    p.translate(x, 0);

    const bool dark = m_state->darkText();
    const QColor text = dark ? ui::Theme::black : ui::Theme::white;
    const qreal side = 30;
    const qreal columnWidth = w - 2 * side;
    QTextLayout title(slide.title, ui::Theme::font(32, QFont::Bold));
    QTextLayout description(slide.description, ui::Theme::font(18));
    const qreal titleHeight = layOutWrapped(title, columnWidth, 1.0);
    const qreal bodyHeight = layOutWrapped(description, columnWidth, 1.5);
    const qreal flexible = std::max<qreal>(0, h - titleHeight - 20 - bodyHeight);
    const QRectF figureArea(side, 0, columnWidth, flexible * 4 / 5);

    // The figure, shifted against the swipe.
    const qreal figure = std::min(figureArea.width(), figureArea.height()) * 0.6;
    const QPointF centre =
        figureArea.center() + QPointF(-50 * e * pageDirection(), figureArea.height() * 0.08);
    const QColor ring = dark ? ui::Theme::primary : ui::Theme::white;
    for (int i = 0; i < 3; ++i) {
        QColor c = ring;
        c.setAlphaF(0.10f + 0.08f * float(i));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        const qreal r = figure / 2 * (1.0 - 0.22 * i);
        p.drawEllipse(centre, r, r);
    }
    const int glyphSize = int(figure * 0.42);
    if (glyphSize > 0) {
        const QPixmap glyph = ui::iconPixmap(figureGlyph(slide.figure), ring, glyphSize, devicePixelRatioF());
        p.drawPixmap(QRectF(centre.x() - glyphSize / 2.0, centre.y() - glyphSize / 2.0, glyphSize, glyphSize),
                     glyph, glyph.rect());
    }

    // Title and description follow the swipe more, and fade as they leave.
    p.setOpacity(std::clamp(1.0 - 2.0 * std::abs(e), 0.0, 1.0));
    const qreal shift = 100 * e * pageDirection();
    const qreal titleTop = figureArea.bottom();
    QLinearGradient titleBrush(side, 0, side + columnWidth, 0);
    QColor faded = text;
    faded.setAlphaF(0.7f);
    titleBrush.setColorAt(0, text);
    titleBrush.setColorAt(1, dark ? text : faded);
    p.setPen(QPen(QBrush(titleBrush), 1));
    title.draw(&p, QPointF(side + shift, titleTop));
    QColor body = text;
    body.setAlphaF(dark ? 1.0f : 0.9f);
    p.setPen(body);
    description.draw(&p, QPointF(side + shift, titleTop + titleHeight + 20));
    p.restore();
}

void OnboardingScreen::paintIndicator(QPainter& p)
{
    const int n = m_state->pageCount();
    const int current = m_state->currentPage();
    QList<qreal> widths;
    qreal total = 0;
    for (int i = 0; i < n; ++i) {
        const qreal from = i == m_previousPage ? 20 : 8;
        const qreal to = i == current ? 20 : 8;
        const qreal wdt = from + (to - from) * m_markProgress;
        widths.append(wdt);
        total += wdt + 8;
    }
    // Marks are laid out in reading order: the first page's mark at the start edge.
    qreal x = pageDirection() < 0 ? (width() + total) / 2 : (width() - total) / 2;
    const qreal y = height() - 70 - 8;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < n; ++i) {
        const qreal wdt = widths[i];
        const qreal left = pageDirection() < 0 ? x - 4 - wdt : x + 4;
        // White marks vanish on the white third page: there they take the text's dark colour.
        QColor c = m_state->darkText() ? ui::Theme::black : QColor(Qt::white);
        c.setAlphaF(i == current ? 1.0f : 0.5f);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(left, y, wdt, 8), 4, 4);
        x += pageDirection() * (wdt + 8);
    }
}

} // namespace velto::app
