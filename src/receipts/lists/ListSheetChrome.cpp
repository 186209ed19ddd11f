/*
 * Supplies the common parts of the daily lists' sheets: the opening of a sheet, the select-all
 * chip, the print button, the tickable card and small builders for titles, pills, messages and
 * summary lines. The chip and the card never change their own state on a click; they emit tapped()
 * and wait for the owner to call setTicked() or setSelected(). Those setters and
 * ListPrintButton::show() return early when nothing differs, so they can be called on every
 * refresh of the list. The builders give their widgets object names by which they can be found.
 */
#include "receipts/lists/ListSheetChrome.h"

#include "common/views/ProgressRing.h"
#include "receipts/print/PageOver.h"
#include "ui/Animations.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/ShadowLayer.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velto::receipts {

ui::SheetOptions dailyListSheetOptions()
{
    ui::SheetOptions options;
    options.initial = 0.85;
    options.min = 0.5;
    options.max = 0.95;
    options.handleSize = QSize(60, 5);
    return options;
}

QCoro::Task<> openListSheet(QWidget* anchor, QWidget* sheet, const ui::SheetOptions& options)
{
    // Set going before the sheet is shown, because the wait below holds this coroutine until the
    // sheet's task completes.
    ui::fadeAndGrowIn(sheet, 500, 0.95, ui::easeOutBack(), QEasingCurve::InOutCubic);
    co_await ui::showBottomSheet(anchor, sheet, options);
}

// The host comes as a QPointer by value, so the coroutine's frame holds it and it reads as null,
// not dangling, if the widget is destroyed.
QCoro::Task<> showListPreview(QPointer<QWidget> host, ui::Page* page)
{
    // The whole window, over the list's own sheet; its back arrow closes it.
    co_await showPageFrom(host, page);
}

SelectAllChip::SelectAllChip(QWidget* parent) : QWidget(parent), m_icon(new QLabel(this))
{
    setObjectName(QStringLiteral("selectAll"));
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(6);
    layout->addWidget(m_icon);
    QLabel* text = ui::textLabel(QStringLiteral("تحديد الكل"), 14, QFont::Bold, this);
    ui::setTextColour(text, ui::Theme::primary);
    layout->addWidget(text);
    // Draws the first icon and surface. setTicked() passes over an equal value, so m_ticked has to
    // start as something other than false for this to take effect.
    setTicked(false);
}

void SelectAllChip::setTicked(bool ticked)
{
    if (m_ticked == ticked)
        return;
    m_ticked = ticked;
    m_icon->setPixmap(
        ui::iconPixmap(ticked ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
                       ui::Theme::primary, 20));
    ui::setSurface(
        this, ticked ? ui::Theme::tint(ui::Theme::primary, 51) : ui::Theme::tint(ui::Theme::divider, 26), 12);
}

void SelectAllChip::mouseReleaseEvent(QMouseEvent* event)
{
    // A release counts only with the left button and inside the chip, so dragging off before
    // letting go cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

ListPrintButton::ListPrintButton(QWidget* parent)
    : ListPrintButton(QStringLiteral("print"), QStringLiteral("طباعة"), ui::Theme::primary, true, parent)
{}

// Without `ring` the pointer stays null, so every use of m_ring has to be guarded.
ListPrintButton::ListPrintButton(QString icon, QString label, const QColor& fill, bool ring, QWidget* parent)
    : ui::PushButton(QString(), parent), m_iconName(std::move(icon)), m_label(std::move(label)),
      m_ring(ring ? new ProgressRing(20, 2, ui::Theme::white, this) : nullptr)
{
    setObjectName(QStringLiteral("printSelection"));
    setMinimumHeight(50);
    setFont(ui::Theme::pixelFont(16, QFont::Bold));
    setIconSize(QSize(22, 22));
    ui::makeFilled(this, fill, 12);
    if (m_ring)
        m_ring->hide();
    // Gives the button its first text, icon and disabled state; as with the chip, the starting
    // values of the members must differ from these arguments or show() returns at once.
    show(0, false);
}

void ListPrintButton::show(int selectedCount, bool running, const QString& runningText)
{
    // The running text is compared too, so a new progress text gets through while the count and
    // the running state stay the same.
    if (selectedCount == m_count && running == m_running && runningText == m_runningText)
        return;
    m_count = selectedCount;
    m_running = running;
    m_runningText = runningText;
    // Needs a tick and no running job: 0 ticks is disabled, 3 ticks when idle is enabled and reads
    // "طباعة (3)" with the default label, 3 ticks while running is disabled.
    const bool enabled = selectedCount > 0 && !running;
    setEnabled(enabled);
    if (running) {
        // The ring stands where the icon was: a blank icon keeps its room beside the text.
        if (m_ring) {
            QPixmap blank(iconSize());
            blank.fill(Qt::transparent);
            setIcon(QIcon(blank));
        } else {
            setIcon(QIcon());
        }
        setText(runningText.isEmpty() ? QStringLiteral("جاري الطباعة...") : runningText);
    } else {
        setIcon(ui::icon(m_iconName, ui::Theme::white, 22));
        setText(m_label + QStringLiteral(" (") + QString::number(selectedCount) + QStringLiteral(")"));
    }
    // Comes after the icon and text are set, because the ring is placed by the icon's rectangle,
    // and after m_running is stored, because placeRing() does nothing while that is false.
    if (m_ring) {
        m_ring->setVisible(running);
        placeRing();
    }
    // A disabled button lies flat.
    ui::shadowBehind(this, 12, 12, 60, 3)->setOn(enabled);
}

void ListPrintButton::resizeEvent(QResizeEvent* event)
{
    // The base class handles the new size first; the ring is then moved to where the icon now
    // stands.
    ui::PushButton::resizeEvent(event);
    placeRing();
}

void ListPrintButton::placeRing()
{
    if (!m_ring || !m_running)
        return;
    // Centres the ring on the icon: with the icon's centre at (30, 25), a ring 20 by 20 goes to
    // (20, 15).
    m_ring->move(iconRect().center() - QPoint(m_ring->width() / 2, m_ring->height() / 2));
}

SelectableCard::SelectableCard(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    // The card's box is drawn in paintEvent(), so no style sheet background is wanted beneath it.
    setAttribute(Qt::WA_StyledBackground, false);
    m_animation.setDuration(300);
    m_animation.setEasingCurve(QEasingCurve::InOutCubic);
    // m_progress is the one value the painting reads: 0 is unselected, 1 is selected, and each
    // animation step stores it and asks for a repaint.
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        update();
    });
}

void SelectableCard::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    m_animation.stop();
    // A card that is not on screen jumps to its end state, so a list that is being built does not
    // play the change when it appears.
    if (!isVisible()) {
        m_progress = selected ? 1 : 0;
        update();
        return;
    }
    // Starts from where the last animation stopped: a card unticked at 0.4 fades from 0.4 to 0
    // instead of jumping to 1 first.
    m_animation.setStartValue(m_progress);
    m_animation.setEndValue(selected ? 1.0 : 0.0);
    m_animation.start();
}

void SelectableCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel because the 1 pixel pen is centred on the outline: on a card 100 wide
    // the outline runs from 0.5 to 99.5 and the stroke covers exactly 0 to 100, with nothing
    // clipped at the edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor fill = ui::Theme::blend(
        ui::Theme::background, ui::Theme::blend(ui::Theme::background, ui::Theme::primary, 0.05), m_progress);
    const QColor border = ui::Theme::blend(ui::Theme::tint(ui::Theme::divider, 255),
                                           ui::Theme::tint(ui::Theme::primary, 110), m_progress);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 16, 16);
}

void SelectableCard::mouseReleaseEvent(QMouseEvent* event)
{
    // Same rule as the select-all chip: left button, released inside the card.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

QLabel* cardTitle(const QString& name, QWidget* parent)
{
    QLabel* label = ui::textLabel(name, 16, QFont::Bold, parent);
    label->setWordWrap(true);
    label->setObjectName(QStringLiteral("cardName"));
    return label;
}

QLabel* dayPill(const QString& text, bool late, QWidget* parent)
{
    return dayPill(text, late ? ui::Theme::errorText : ui::Theme::secondaryText, parent);
}

QLabel* dayPill(const QString& text, const QColor& colour, QWidget* parent)
{
    QLabel* pill = ui::textLabel(text, 12, QFont::Bold, parent);
    pill->setObjectName(QStringLiteral("dayBadge"));
    ui::makePill(pill, colour, 12);
    return pill;
}

// Whether `retry` holds a function decides the kind of message: with one it is an error, in the
// error colour and with a button that calls it; without one it is the plain notice of an empty
// list.
QWidget* listMessage(const QString& icon, const QString& text, QWidget* parent, std::function<void()> retry)
{
    auto* box = new QWidget(parent);
    box->setObjectName(retry ? QStringLiteral("listError") : QStringLiteral("listEmpty"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(24, 40, 24, 40);
    layout->setSpacing(12);
    // This stretch and the one at the end share the spare height, which keeps the message in the
    // middle.
    layout->addStretch();
    layout->addWidget(ui::iconLabel(icon, retry ? ui::Theme::errorText : ui::Theme::grey, 60, box), 0,
                      Qt::AlignHCenter);
    QLabel* label = ui::centredLabel(text, 16, QFont::Medium, box);
    label->setObjectName(QStringLiteral("listMessageText"));
    label->setWordWrap(true);
    ui::setTextColour(label, ui::Theme::secondaryText);
    layout->addWidget(label);
    if (retry) {
        auto* again = new QPushButton(QStringLiteral("إعادة المحاولة"), box);
        again->setObjectName(QStringLiteral("retryLoad"));
        again->setIcon(ui::icon(QStringLiteral("refresh"), ui::Theme::primary, 20));
        ui::makeOutlined(again, ui::Theme::primary, 12);
        again->setMinimumHeight(42);
        again->setMinimumWidth(180);
        again->setFont(ui::Theme::pixelFont(15, QFont::Bold));
        // Moves `retry` away, so any test of it has to come before this line. With `box` as
        // context, the connection ends when the box is destroyed.
        QObject::connect(again, &QPushButton::clicked, box, std::move(retry));
        layout->addWidget(again, 0, Qt::AlignHCenter);
    }
    layout->addStretch();
    return box;
}

QLabel* sheetTitle(const QString& text, QWidget* parent)
{
    QLabel* title = ui::centredLabel(text, 22, QFont::Bold, parent);
    title->setObjectName(QStringLiteral("sheetTitle"));
    return title;
}

QWidget* summaryLine(const QString& text, const QString& amount, bool boldText, QWidget* parent,
                     QLabel** amountLabel, const QString& hint)
{
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(4, 0, 4, 0);
    QLabel* label = ui::textLabel(text, 15, boldText ? QFont::Bold : QFont::Normal, line);
    label->setWordWrap(true);
    // In both forms the text side takes stretch 1, so it gets the spare width and wraps, while the
    // amount keeps its natural width at the end of the line.
    if (hint.isEmpty()) {
        layout->addWidget(label, 1);
    } else {
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(label);
        QLabel* under = ui::textLabel(hint, 13, QFont::Normal, line);
        under->setObjectName(QStringLiteral("summaryHint"));
        ui::setTextColour(under, ui::Theme::secondaryText);
        texts->addWidget(under);
        layout->addLayout(texts, 1);
    }
    QLabel* value = ui::textLabel(amount, 15, QFont::Bold, line);
    layout->addWidget(value);
    // Optional: a caller that will update the amount later passes a pointer to receive the label.
    // The label belongs to the line and is gone with it.
    if (amountLabel)
        *amountLabel = value;
    return line;
}

QPushButton* dayChip(QWidget* parent)
{
    // Made without a text; the caller sets the day to show.
    auto* chip = new QPushButton(parent);
    chip->setObjectName(QStringLiteral("dayChip"));
    chip->setIcon(ui::icon(QStringLiteral("calendar_today"), ui::Theme::primary, 20));
    chip->setFont(ui::Theme::pixelFont(14, QFont::Bold));
    chip->setMinimumHeight(36);
    chip->setMinimumWidth(150);
    // The day reads left to right, after its icon.
    chip->setLayoutDirection(Qt::LeftToRight);
    ui::makeOutlined(chip, ui::Theme::primary, 12);
    return chip;
}

} // namespace velto::receipts
