/*
 * Offers two ways of sharing a receipt image and runs the chosen one. A click on a row calls
 * run(), which sets that option's flag, lets render() pass the flags on to the rows and their
 * badges, and waits for the sharing function. The notice it answers is shown on the receipt
 * screen, and the dialog closes if it is still there. The dialog can be closed while an action
 * runs, so run() works from local copies of everything it needs after the first wait.
 */
#include "receipts/share/ReceiptShareDialog.h"

#include "common/views/NoticeSnackBar.h"
#include "receipts/share/ReceiptSharing.h"
#include "ui/BusyIndicator.h"
#include "ui/IconFigure.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/WhatsAppMark.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velto::receipts {

namespace {

constexpr int kBadgeDiameter = 40;
// Also the fixed size of the badge widget, so the disc grows from 40 to 48 inside its own box and
// the texts beside it never move.
constexpr int kBusyBadgeDiameter = 48;

// The round icon at the start of an option row: it grows while its action runs and shows a
// spinner in place of its icon.
class OptionBadge : public QWidget
{
public:
    OptionBadge(QPixmap icon, QColor colour, QWidget* parent)
        : QWidget(parent), m_icon(std::move(icon)), m_colour(std::move(colour)),
          m_spinner(new ui::BusyIndicator(this, 20, m_colour))
    {
        setFixedSize(kBusyBadgeDiameter, kBusyBadgeDiameter);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_spinner->setStrokeWidth(2.5);
        m_spinner->setFixedSize(20, 20);
        // Centres the spinner in the box: (48 - 20) / 2 = 14 from the left and the top. The 20 has
        // to match the fixed size set above.
        m_spinner->move((kBusyBadgeDiameter - 20) / 2, (kBusyBadgeDiameter - 20) / 2);
        m_spinner->hide();
        m_grow.setDuration(300);
        m_grow.setEasingCurve(QEasingCurve::InOutCubic);
        connect(&m_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_diameter = value.toReal();
            update();
        });
    }

    // render() calls this for both rows on every change, so an unchanged value returns early
    // instead of restarting the animation. A change in mid-growth starts from the diameter reached
    // so far: a badge at 44 shrinks from 44 to 40 without a jump.
    void setBusy(bool busy)
    {
        if (busy == m_busy)
            return;
        m_busy = busy;
        m_spinner->setVisible(busy);
        m_grow.stop();
        m_grow.setStartValue(m_diameter);
        // The cast makes the end value the same type as the start value; QVariantAnimation
        // interpolates only between two values of one type.
        m_grow.setEndValue(qreal(busy ? kBusyBadgeDiameter : kBadgeDiameter));
        m_grow.start();
        // Repaints at once, so the icon gives way to the spinner without waiting for the first
        // animation step.
        update();
    }
    bool isBusy() const { return m_busy; }
    qreal diameter() const { return m_diameter; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QRectF disc(0, 0, m_diameter, m_diameter);
        // QRectF gives the exact centre, 24 in a box of 48, so a disc of 40 spans 4 to 44. The
        // integer QRect::center() would give 23 and shift it.
        disc.moveCenter(QRectF(rect()).center());
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::Theme::tint(m_colour, 36));
        painter.drawEllipse(disc);
        // The spinner is a child widget and paints itself over the disc.
        if (m_busy)
            return;
        // The size in layout units, not in raw pixels: a pixmap 48 pixels wide with a device pixel
        // ratio of 2 takes up 24 here. Centring by raw pixels would misplace it on dense screens.
        const QSizeF iconSize = m_icon.deviceIndependentSize();
        QRectF place(QPointF(), iconSize);
        place.moveCenter(disc.center());
        painter.drawPixmap(place.topLeft(), m_icon);
    }

private:
    QPixmap m_icon;
    // Has to stay declared before m_spinner. Members are initialised in declaration order, and the
    // spinner is built from m_colour, as the constructor's own argument has been moved from by
    // then.
    QColor m_colour;
    ui::BusyIndicator* m_spinner;
    QVariantAnimation m_grow;
    qreal m_diameter = kBadgeDiameter;
    bool m_busy = false;
};

} // namespace

// One way of sharing: the badge, the title over a one-line description, and the forward chevron;
// the whole row is one button.
class ShareOptionRow : public QPushButton
{
public:
    ShareOptionRow(QPixmap icon, const QColor& colour, const QString& title, const QString& description,
                   QWidget* parent)
        : QPushButton(parent), m_badge(new OptionBadge(std::move(icon), colour, this))
    {
        // The title is a child label and the button itself has no text, so a screen reader needs
        // the name set here.
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        // A QPushButton takes its size hint from its own text and icon, not from a layout inside
        // it, so the height must be given. The badge of 48 with margins of 8 above and below needs
        // 64, which fits.
        setMinimumHeight(68);
        ui::makeLightButton(this, ui::Theme::textColor, 12);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 8, 14, 8);
        row->setSpacing(12);
        row->addWidget(m_badge);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* titleLabel = ui::textLabel(title, 16, QFont::DemiBold, this);
        titleLabel->setObjectName(QStringLiteral("optionTitle"));
        titleLabel->setWordWrap(false);
        ui::setTextColour(titleLabel, ui::Theme::textColor);
        texts->addWidget(titleLabel);
        QLabel* descriptionLabel = ui::textLabel(description, 12, QFont::Normal, this);
        descriptionLabel->setObjectName(QStringLiteral("optionDescription"));
        descriptionLabel->setWordWrap(false);
        ui::setTextColour(descriptionLabel, ui::Theme::secondaryText);
        texts->addWidget(descriptionLabel);
        row->addLayout(texts, 1);
        row->addWidget(ui::iconLabel(QStringLiteral("chevron_left"), ui::Theme::grey, 22, this));
        // Lets a click on the badge, a label or the chevron reach the button beneath. It must come
        // after all children are added, because findChildren() sees only those that exist at this
        // moment; it also looks inside the badge and finds the spinner.
        for (QWidget* child : findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setBusy(bool busy) { m_badge->setBusy(busy); }
    OptionBadge* badge() const { return m_badge; }

private:
    OptionBadge* m_badge;
};

ReceiptShareDialog::ReceiptShareDialog(QWidget* screen, AppContext& context, QString customerId,
                                       QWidget* boundary, qreal pixelRatio, QWidget* parent)
    : ui::DialogContent(420, parent), m_screen(screen), m_context(context),
      m_customerId(std::move(customerId)), m_boundary(boundary), m_pixelRatio(pixelRatio),
      m_whatsApp(new ShareOptionRow(ui::whatsAppMark(24, ui::Theme::green), ui::Theme::green,
                                    QStringLiteral("مشاركة على واتساب"),
                                    QStringLiteral("إرسال صورة الوصل مباشرة"), this)),
      m_share(new ShareOptionRow(ui::iconPixmap(QStringLiteral("share"), ui::Theme::primary, 22),
                                 ui::Theme::primary, QStringLiteral("مشاركة"),
                                 QStringLiteral("إرسال صورة الوصل عبر أي تطبيق"), this)),
      m_close(new QToolButton(this)), m_cancel(new QPushButton(QStringLiteral("إلغاء"), this))
{
    setObjectName(QStringLiteral("ReceiptShareDialog"));
    m_whatsApp->setObjectName(QStringLiteral("shareWhatsApp"));
    m_share->setObjectName(QStringLiteral("shareAnyApplication"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 20);
    layout->setSpacing(0);

    // The badge stands centred; the close icon sits in the top corner beside it.
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    // As wide as the close button on the other side, so that the figure between the two stretches
    // stands in the middle.
    top->addSpacing(36);
    top->addStretch(1);
    top->addWidget(new ui::IconFigure(QStringLiteral("ios_share"), ui::Theme::primary, 72,
                                      ui::IconFigure::Motion::Still, this));
    top->addStretch(1);
    m_close->setObjectName(QStringLiteral("shareClose"));
    m_close->setAccessibleName(QStringLiteral("إغلاق"));
    m_close->setIcon(ui::icon(QStringLiteral("close"), ui::Theme::secondaryText, 22));
    m_close->setIconSize(QSize(22, 22));
    m_close->setFixedSize(36, 36);
    m_close->setCursor(Qt::PointingHandCursor);
    ui::makeBare(m_close);
    top->addWidget(m_close, 0, Qt::AlignTop);
    layout->addLayout(top);
    layout->addSpacing(12);

    QLabel* title = ui::centredLabel(QStringLiteral("خيارات المشاركة"), 22, QFont::Bold, this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    ui::setTextColour(title, ui::Theme::textColor);
    layout->addWidget(title);
    layout->addSpacing(6);
    QLabel* subtitle = ui::centredLabel(QStringLiteral("اختر نوع مشاركة الفاتورة"), 14, QFont::Normal, this);
    subtitle->setObjectName(QStringLiteral("dialogText"));
    ui::setTextColour(subtitle, ui::Theme::secondaryText);
    layout->addWidget(subtitle);
    layout->addSpacing(20);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("shareOptions"));
    ui::setSurface(card, ui::Theme::background, 14, ui::Theme::divider);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(4, 4, 4, 4);
    cardLayout->setSpacing(0);
    // The rows were created as children of the dialog in the initialiser list; the card's layout
    // places only children of the card.
    m_whatsApp->setParent(card);
    m_share->setParent(card);
    cardLayout->addWidget(m_whatsApp);
    QFrame* rule = ui::horizontalDivider(card);
    cardLayout->addWidget(rule);
    cardLayout->addWidget(m_share);
    layout->addWidget(card);
    layout->addSpacing(20);

    m_cancel->setObjectName(QStringLiteral("shareCancel"));
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setMinimumHeight(46);
    m_cancel->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    ui::makeOutlined(m_cancel, ui::Theme::cancelRed, 12);
    layout->addWidget(m_cancel);

    connect(m_whatsApp, &QPushButton::clicked, this, [this] { run(Option::WhatsApp); });
    connect(m_share, &QPushButton::clicked, this, [this] { run(Option::AnyApplication); });
    // Both ways out stay enabled during an action. They close the dialog but do not stop the
    // action.
    connect(m_close, &QToolButton::clicked, this, [this] { ui::closeOverlay(this); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
    render();
}

// Here and in the methods below, any option other than WhatsApp means the general share row.
QPushButton* ReceiptShareDialog::optionRow(Option option) const
{
    return option == Option::WhatsApp ? m_whatsApp : m_share;
}

bool ReceiptShareDialog::isBusy(Option option) const
{
    return option == Option::WhatsApp ? m_sendingWhatsApp : m_sharing;
}

qreal ReceiptShareDialog::badgeDiameter(Option option) const
{
    return (option == Option::WhatsApp ? m_whatsApp : m_share)->badge()->diameter();
}

// Only the row whose action runs shows the spinner, yet both are disabled, so a second action
// cannot start beside the first.
void ReceiptShareDialog::render()
{
    const bool busy = m_sendingWhatsApp || m_sharing;
    m_whatsApp->setBusy(m_sendingWhatsApp);
    m_share->setBusy(m_sharing);
    m_whatsApp->setEnabled(!busy);
    m_share->setEnabled(!busy);
}

// One flag per option records which action runs, and either of them turns a further call away. The
// flag is set before the first wait, so there is no gap in which a second click could slip
// through.
QCoro::Task<> ReceiptShareDialog::run(Option option)
{
    if (m_sendingWhatsApp || m_sharing)
        co_return;
    const ui::PageGuard guard(this);
    (option == Option::WhatsApp ? m_sendingWhatsApp : m_sharing) = true;
    render();

    // The action goes on when the dialog is closed meanwhile; it needs nothing of the dialog.
    AppContext& context = m_context;
    // The screen and the boundary belong to others and may be destroyed during the wait; a
    // QPointer then turns null where a plain pointer would dangle. They are copied to locals
    // because the members vanish with the dialog.
    const QPointer<QWidget> screen = m_screen;
    const QPointer<QWidget> boundary = m_boundary;
    const QString customerId = m_customerId;
    const qreal pixelRatio = m_pixelRatio;
    // Both actions answer with a notice, so the outcome is shown in one place below, whichever
    // option was chosen.
    Notice notice;
    if (option == Option::WhatsApp)
        notice = co_await sendReceiptWhatsApp(context, customerId, boundary, pixelRatio);
    else
        notice = co_await shareReceiptImage(context, boundary, pixelRatio);

    // The receipt screen tells the outcome, so it stays in view once the dialog has gone.
    if (screen)
        showNotice(screen, notice);
    // Asked only after the notice, which has to appear even when the dialog was closed early. Past
    // this line members may be used again.
    if (guard.gone())
        co_return;
    (option == Option::WhatsApp ? m_sendingWhatsApp : m_sharing) = false;
    // The dialog closes whatever the notice says, a failure included. render() is not called after
    // the flag is cleared, so the rows stay disabled and the badge keeps its busy look while the
    // dialog goes.
    ui::closeOverlay(this);
}

QCoro::Task<> ReceiptShareDialog::show(QWidget* screen, AppContext& context, QString customerId,
                                       QWidget* boundary, qreal pixelRatio)
{
    // A click beside the dialog does not close it, but the Escape key does, as do the close and
    // cancel buttons. The task ends with the dialog and does not wait for a sharing action that is
    // still running.
    ui::DialogOptions options;
    options.barrierDismissible = false;
    options.escapeDismissible = true;
    options.barrierColor = ui::defaultBarrierColor;
    options.cornerRadius = 20;
    auto* dialog = new ReceiptShareDialog(screen, context, std::move(customerId), boundary, pixelRatio);
    co_await ui::showDialog(screen, dialog, options);
}

QCoro::Task<> showReceiptShareDialog(QWidget* screen, AppContext& context, QString customerId,
                                     QWidget* boundary, qreal pixelRatio)
{
    // Hands on the task of show() without being a coroutine itself; the customer id is moved along
    // and kept by that task.
    return ReceiptShareDialog::show(screen, context, std::move(customerId), boundary, pixelRatio);
}

} // namespace velto::receipts
