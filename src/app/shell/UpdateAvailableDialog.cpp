/*
 * Paints and lays out the update page, in one column or two depending on the window's width. The
 * constructor leaves the page empty; the first show calls build, because the window's width
 * decides the layout, and a resize across the limit calls it again to replace the whole content.
 * The round close button floats outside the layout, so it is positioned by hand after a build and
 * on resizes. The page ends through finish(true), while opening the link leaves it open.
 */
#include "app/shell/UpdateAvailableDialog.h"

#include "app/shell/UpdateCheck.h"
#include "common/AppContext.h"
#include "ui/Animations.h"
#include "ui/FilledButton.h"
#include "ui/Icons.h"
#include "ui/MaxWidthBox.h"
#include "ui/Overlays.h"
#include "ui/PushButton.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velto::app {

namespace {

// The title painted with a gradient from teal to blue across it; it wraps in a narrow column.
class GradientTitle : public QWidget
{
public:
    // The height depends on the width because the text wraps, so the size policy has to announce
    // height-for-width; without the flag a layout would go by the one-line size hint and a wrapped
    // second line could be cut off.
    GradientTitle(const QString& text, QWidget* parent) : QWidget(parent), m_text(text)
    {
        setFont(ui::Theme::pixelFont(26, QFont::Bold));
        setObjectName(QStringLiteral("updateTitle"));
        setAccessibleName(text);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    // The 8 extra pixels are the same allowance the two size hints add, so a title that fits on
    // one line asks for the same height in each of them.
    int heightForWidth(int width) const override { return textRect(width).height() + 8; }
    QSize sizeHint() const override
    {
        // Asks for the whole text on one line; a narrower column is still accepted down to the 80
        // pixels of minimumSizeHint, and the text then wraps.
        return QSize(fontMetrics().horizontalAdvance(m_text), fontMetrics().height() + 8);
    }
    QSize minimumSizeHint() const override { return QSize(80, fontMetrics().height() + 8); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The gradient spans the text and not the widget, so both end colours show even when the
        // title is much narrower than its row. In a widget of 400 with text 200 wide, left is 100
        // and the colours run from x = 100 to x = 300.
        const QRect used = textRect(width());
        const int left = (width() - used.width()) / 2;
        QLinearGradient gradient(QPointF(left, 0), QPointF(left + used.width(), 0));
        gradient.setColorAt(0, ui::Theme::primary);
        gradient.setColorAt(1, ui::Theme::blueDark);
        // Text is drawn with the pen, so the gradient goes in as the pen's brush.
        p.setPen(QPen(QBrush(gradient), 1));
        p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, m_text);
    }

private:
    // Measures with the same flags paintEvent draws with, so the reserved height matches the
    // painted lines. The height of 10000 only gives the wrapped text room; as the text is centred
    // in that tall rectangle, callers use the result's size and not its position.
    QRect textRect(int width) const
    {
        return fontMetrics().boundingRect(QRect(0, 0, width, 10000), Qt::AlignCenter | Qt::TextWordWrap,
                                          m_text);
    }

    QString m_text;
};

// The card: corners of 20 on a faint white to teal-white diagonal wash.
class UpdateCard : public QWidget
{
public:
    explicit UpdateCard(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("updateCard")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient wash(rect().topLeft(), rect().bottomRight());
        wash.setColorAt(0, ui::Theme::background);
        wash.setColorAt(1, ui::Theme::tealWhite);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 20, 20);
        p.fillPath(path, wash);
    }
};

// Turns the plain release notes into right-to-left HTML for both kinds of notes view. Escaping has
// to come before the line breaks are put in, or the <br> tags would be escaped too: "a<b", a
// newline and "c" become "a&lt;b<br>c".
QString notesHtml(const QString& notes)
{
    QString body = notes.toHtmlEscaped();
    body.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<div dir=\"rtl\" align=\"right\" style=\"line-height:170%\">") + body +
           QStringLiteral("</div>");
}

// Builds the tinted strip with an icon and a heading. The corners of 12 suit the strip standing
// alone in the two-column page; the one-column build replaces the surface afterwards.
QWidget* headingBox(const QString& text, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("updateHeading"));
    ui::setSurface(box, ui::Theme::tint(ui::Theme::primary, 20), 12);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(8);
    row->addWidget(ui::iconLabel(QStringLiteral("new_releases"), ui::Theme::primary, 24, box));
    auto* label = new QLabel(text, box);
    label->setFont(ui::Theme::pixelFont(18, QFont::Bold));
    ui::setTextColour(label, ui::Theme::primary);
    row->addWidget(label, 1);
    return box;
}

// Appends the figure and the title to the given column, which is the left column of the wide page
// or the card's own layout in the narrow one. The widgets belong to the parent, not to the layout.
QWidget* figureWithTitle(QWidget* parent, QVBoxLayout* column)
{
    // Our own still figure in place of the server animation.
    auto* figure = ui::iconLabel(QStringLiteral("cloud_download"), ui::Theme::primary, 110, parent);
    figure->setFixedHeight(140);
    figure->setAlignment(Qt::AlignCenter);
    column->addWidget(figure, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    auto* title = new GradientTitle(QStringLiteral("تحديث جديد متاح"), parent);
    column->addWidget(title);
    return title;
}

} // namespace

// Only the empty outer layout is made here; build adds the content box to it later, so it has to
// exist before the first show.
UpdateAvailableDialog::UpdateAvailableDialog(AppContext& context, QString notes, QString link,
                                             QWidget* parent)
    : ui::Page(parent), m_context(context), m_notes(std::move(notes)), m_link(std::move(link))
{
    setObjectName(QStringLiteral("UpdateAvailableDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

// Paints the backdrop of the whole page. It stays visible around the card only because build turns
// off background filling in the scroll area's viewport and content.
void UpdateAvailableDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
    gradient.setColorAt(0, ui::Theme::tealMist);
    gradient.setColorAt(0.5, ui::Theme::skyMist);
    gradient.setColorAt(1, ui::Theme::background);
    p.fillRect(rect(), gradient);
}

void UpdateAvailableDialog::showEvent(QShowEvent*)
{
    // A page that is hidden and shown again keeps its content and does not pulse a second time.
    if (m_built)
        return;
    build(window()->width() >= twoColumnMinWidth);
    // A pulse now and another shortly after, where the device has a vibrator.
    ui::hapticTap();
    // With the page as the timer's context, the second pulse is dropped if the page is destroyed
    // within the 120 ms.
    QTimer::singleShot(120, this, [] { ui::hapticTap(); });
}

void UpdateAvailableDialog::resizeEvent(QResizeEvent*)
{
    // Rebuilds only when the limit is crossed: going from 1000 to 999 switches to one column,
    // while going from 1200 to 1100 keeps the widgets. Before the first show there is nothing to
    // rebuild.
    if (m_built && (window()->width() >= twoColumnMinWidth) != m_twoColumns)
        build(!m_twoColumns);
    placeCloseButton();
}

void UpdateAvailableDialog::placeCloseButton()
{
    // Resizes can arrive before the first build, when both pointers are still null.
    if (!m_close || !m_box)
        return;
    // At the top right corner of the centred content.
    const QWidget* content = m_box->child();
    // The content is narrower than a wide page, so its right edge is translated into page
    // coordinates. In a page 1200 wide the two-column content of 928 ends at 1064, which puts the
    // 44 pixel button at 1064 - 16 - 44 = 1004.
    const int right = content->mapTo(this, QPoint(content->width(), 0)).x();
    m_close->move(right - 16 - m_close->width(), 16);
}

// Gives the notes in one of two forms. The two-column page gets a box of fixed height with its own
// scroll bar, so long notes don't stretch the card; the one-column page gets a label that grows
// with its text and leaves scrolling to the page.
QWidget* UpdateAvailableDialog::notesView(bool scrolling, QWidget* parent) const
{
    if (scrolling) {
        auto* notes = new QTextBrowser(parent);
        notes->setObjectName(QStringLiteral("updateNotes"));
        notes->setFont(ui::Theme::pixelFont(16));
        notes->setHtml(notesHtml(m_notes));
        notes->setLayoutDirection(Qt::RightToLeft);
        notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        notes->setFrameShape(QFrame::NoFrame);
        notes->document()->setDocumentMargin(16);
        notes->setFixedHeight(260);
        ui::makeTextBox(notes, 12);
        return notes;
    }
    auto* notes = new QLabel(notesHtml(m_notes), parent);
    notes->setObjectName(QStringLiteral("updateNotes"));
    notes->setTextFormat(Qt::RichText);
    notes->setFont(ui::Theme::pixelFont(16));
    notes->setWordWrap(true);
    notes->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // Lets the mouse select and copy the notes, which a plain label does not allow.
    notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return notes;
}

// Replaces the whole content for the given layout. It serves both the first show and later
// switches, so it must not rely on widgets from an earlier run, and it sets both flags that
// resizeEvent compares against.
void UpdateAvailableDialog::build(bool twoColumns)
{
    m_built = true;
    m_twoColumns = twoColumns;
    // Deleting the box also removes it from the page's layout. The close button is a child of the
    // page and not of the box, so it needs its own delete. On the first build both are null and
    // nothing happens.
    delete m_box;
    delete m_close;

    auto* inner = new QWidget;
    auto* innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(inner);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    innerLayout->addWidget(scroll);

    auto* area = new QWidget;
    area->setAutoFillBackground(false);
    auto* areaLayout = new QVBoxLayout(area);
    // The close button covers 16 to 60 from the top, so a top margin of 72 keeps the card 12
    // pixels below it while the page is scrolled to its start.
    areaLayout->setContentsMargins(24, 72, 24, 24);
    auto* card = new UpdateCard(area);
    ui::dropShadow(card, 24, 60, 6);
    // Equal stretches above and below centre the card in a tall window and shrink to nothing when
    // the card needs the height.
    areaLayout->addStretch(1);
    areaLayout->addWidget(new ui::MaxWidthBox(card, cardMaxWidth, area));
    areaLayout->addStretch(1);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(area);
    // The scroll area fills what it holds; the page's gradient shows through instead.
    area->setAutoFillBackground(false);

    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(24, 24, 24, 24);
    cardLayout->setSpacing(0);

    auto* update = new ui::FilledButton(QStringLiteral("الانتقال إلى صفحة التحديث"), ui::Theme::primary,
                                        QString(), card, twoColumns ? 12 : 15);
    update->setObjectName(QStringLiteral("updateOpenLink"));
    update->setFont(ui::Theme::pixelFont(18, QFont::Bold));
    QPixmap arrow = ui::iconPixmap(QStringLiteral("arrow_forward"), ui::Theme::white, 22);
    // The arrow is flipped left to right so that it points along the reading direction.
    if (layoutDirection() == Qt::RightToLeft)
        arrow = QPixmap::fromImage(arrow.toImage().mirrored(true, false));
    update->setIcon(QIcon(arrow));
    update->setIconSize(QSize(22, 22));
    update->setFixedHeight(twoColumns ? 48 : 52);
    // It takes the width left beside "لاحقًا", however long its label.
    update->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(update, &QPushButton::clicked, this, &UpdateAvailableDialog::openLink);

    auto* later = new ui::PushButton(QStringLiteral("لاحقًا"), card);
    later->setObjectName(QStringLiteral("updateLater"));
    later->setFont(ui::Theme::pixelFont(18, QFont::Bold));
    ui::makeToggle(later, ui::Theme::primary, 12);
    // Comes after makeToggle so that the button ends up as a plain push button, with no checked
    // state left behind by a click.
    later->setCheckable(false);
    later->setFixedHeight(48);
    connect(later, &QPushButton::clicked, this, [this] { finish(true); });

    // The columns share the width 1 to 2. In a full card of 880, margins and spacing leave 808, so
    // the notes get about 539; after 120 for the second button and 12 of spacing, about 407 remain
    // for the update button.
    if (twoColumns) {
        auto* row = new QHBoxLayout;
        row->setSpacing(24);
        auto* first = new QVBoxLayout;
        figureWithTitle(card, first);
        first->addStretch(1);
        row->addLayout(first, 1);
        auto* second = new QVBoxLayout;
        second->setSpacing(0);
        second->addWidget(headingBox(QStringLiteral("ما الجديد في هذا الإصدار؟"), card));
        second->addSpacing(12);
        second->addWidget(notesView(true, card));
        second->addSpacing(28);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        buttons->addWidget(update, 1);
        later->setFixedWidth(120);
        buttons->addWidget(later);
        second->addLayout(buttons);
        row->addLayout(second, 2);
        cardLayout->addLayout(row);
    } else {
        figureWithTitle(card, cardLayout);
        cardLayout->addSpacing(16);
        auto* notesCard = new QWidget(card);
        notesCard->setObjectName(QStringLiteral("updateNotesCard"));
        ui::setSurface(notesCard, ui::Theme::background, 16);
        ui::dropShadow(notesCard, 10, 15, 4);
        auto* notesColumn = new QVBoxLayout(notesCard);
        notesColumn->setContentsMargins(0, 0, 0, 0);
        notesColumn->setSpacing(0);
        auto* strip = headingBox(QStringLiteral("ما الجديد في هذا الإصدار ؟"), notesCard);
        // Overrides the surface from headingBox: the strip now forms the top of the notes card, so
        // only its upper corners are rounded, with the card's own radius of 16.
        ui::setTopRoundedSurface(strip, ui::Theme::tint(ui::Theme::primary, 20), 16);
        notesColumn->addWidget(strip);
        auto* notesRoom = new QVBoxLayout;
        notesRoom->setContentsMargins(16, 16, 16, 16);
        notesRoom->addWidget(notesView(false, notesCard));
        notesColumn->addLayout(notesRoom);
        cardLayout->addWidget(notesCard);
        cardLayout->addSpacing(28);
        cardLayout->addWidget(update);
        cardLayout->addSpacing(8);
        cardLayout->addWidget(later);
    }

    // The scrolled area has side margins of 24 each, so 48 is added to let the card reach its full
    // 880. In one column the limit of 600 includes those margins, which leaves the card at most
    // 552.
    m_box = new ui::MaxWidthBox(inner, twoColumns ? cardMaxWidth + 48 : contentMaxWidth, this);
    layout()->addWidget(m_box);

    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("updateClose"));
    m_close->setIcon(ui::icon(QStringLiteral("close"), ui::Theme::textColor, 24));
    m_close->setIconSize(QSize(24, 24));
    m_close->setFixedSize(44, 44);
    m_close->setCursor(Qt::PointingHandCursor);
    ui::makeRoundButton(m_close, ui::Theme::lightGrey, 44);
    connect(m_close, &QToolButton::clicked, this, [this] { goBack(); });
    // No layout shows this button, and a child added to a page that is already visible stays
    // hidden until shown. Raising it keeps it above the content box.
    m_close->show();
    m_close->raise();

    ui::fadeIn(card, 800);
    ui::fadeIn(m_close, 800);
    // The new widgets have no final geometry yet, so the button is placed once control is back in
    // the event loop.
    QTimer::singleShot(0, this, &UpdateAvailableDialog::placeCloseButton);
}

// On success the page simply stays open behind the outside application; the merchant still closes
// it by hand. Only a refused link leads to the message.
void UpdateAvailableDialog::openLink()
{
    if (openUpdateLink(m_context.links, m_link))
        return;
    if (!isMounted())
        return;
    ui::SnackBarOptions options;
    options.text = QStringLiteral("ما قدرت أفتح رابط التحديث");
    options.durationSeconds = 4;
    ui::showSnackBar(this, options);
}

} // namespace velto::app
