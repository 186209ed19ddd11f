#include "app/account/AccountDeletionDialogs.h"

#include "app/account/NoticeSnackBar.h"
#include "ui/DialogContent.h"
#include "ui/FilledButton.h"
#include "ui/TextLabel.h"
#include "ui/Overlays.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velto::app {

namespace {

const QColor kRed{0xE5, 0x39, 0x35};

QPushButton* textButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: #009688; background: transparent; border: none;"
                       " padding: 8px 12px; }"));
    return button;
}

QLabel* centred(const QString& text, int size, QFont::Weight weight, QWidget* parent)
{
    auto* label = ui::textLabel(text, size, weight, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

ui::DialogOptions deletionDialogOptions()
{
    ui::DialogOptions options;
    options.barrierDismissible = false;
    options.cornerRadius = 20;
    options.durationMs = 500;
    return options;
}

} // namespace

DeletionReasonDialog::DeletionReasonDialog(QWidget* parent) : ui::DialogContent(460, parent)
{
    setObjectName(QStringLiteral("DeletionReasonDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(centred(QStringLiteral("سبب حذف الحساب (اختياري)"), 18, QFont::Bold, this));
    layout->addWidget(
        centred(QStringLiteral("نقدّر رأيك 🌟\nاذكر باختصار سبب رغبتك في حذف الحساب (اختياري)، حتى نقدر "
                               "نحسن التطبيق بالمستقبل."),
                14, QFont::Normal, this));
    m_reason = new QPlainTextEdit(this);
    m_reason->setPlaceholderText(QStringLiteral("مثال: لم أعد بحاجة للتطبيق، التطبيق لا يناسب شغلي، ..."));
    m_reason->setFixedHeight(3 * fontMetrics().lineSpacing() + 24);
    m_reason->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: 1px solid #BDBDBD; border-radius: 12px; padding: 6px; }"));
    layout->addWidget(m_reason);
    auto* row = new QHBoxLayout;
    m_back = textButton(QStringLiteral("رجوع"), this);
    m_next = new ui::FilledButton(QStringLiteral("التالي"), kRed, QString(), this, 10);
    row->addWidget(m_back);
    row->addStretch();
    row->addWidget(m_next);
    layout->addLayout(row);
    connect(m_back, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
    connect(m_next, &QPushButton::clicked, this,
            [this] { ui::closeOverlay(this, m_reason->toPlainText().trimmed()); });
}

DeletionWarningDialog::DeletionWarningDialog(QWidget* parent)
    : ui::DialogContent(520, parent), m_countdown(new DeletionCountdown(this))
{
    setObjectName(QStringLiteral("DeletionWarningDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(8);
    layout->addWidget(centred(QStringLiteral("تحذير نهائي قبل حذف الحساب ⚠️"), 18,
                              QFont::Bold, this));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* text = ui::textLabel(AccountDeletionFlow::warningText(), 14, QFont::Normal);
    text->setContentsMargins(0, 8, 0, 0);
    text->setAlignment(Qt::AlignTop | Qt::AlignLeading);
    scroll->setWidget(text);
    const QScreen* screen = this->screen();
    scroll->setFixedHeight(int((screen ? screen->availableGeometry().height() : 1000) * 0.4));
    layout->addWidget(scroll);
    auto* row = new QHBoxLayout;
    m_back = textButton(QStringLiteral("رجوع"), this);
    m_continue = new ui::FilledButton(QString(), kRed, QString(), this, 10);
    m_continue->setObjectName(QStringLiteral("continueDeletion"));
    row->addWidget(m_back);
    row->addStretch();
    row->addWidget(m_continue);
    layout->addLayout(row);
    connect(m_back, &QPushButton::clicked, this, [this] {
        m_countdown->stop();
        ui::closeOverlay(this, false);
    });
    connect(m_continue, &QPushButton::clicked, this, [this] {
        if (!m_countdown->ready())
            return;
        m_countdown->stop();
        ui::closeOverlay(this, true);
    });
    connect(m_countdown, &DeletionCountdown::changed, this, &DeletionWarningDialog::render);
    render();
}

void DeletionWarningDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_started) {
        m_started = true;
        m_countdown->start();
    }
}

void DeletionWarningDialog::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_countdown->stop();
}

void DeletionWarningDialog::render()
{
    m_continue->setText(m_countdown->buttonText());
    m_continue->setEnabled(m_countdown->ready());
}

DeletionPhraseDialog::DeletionPhraseDialog(AccountDeletionFlow& flow, QWidget* parent)
    : ui::DialogContent(460, parent)
{
    setObjectName(QStringLiteral("DeletionPhraseDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(centred(QStringLiteral("تأكيد نهائي للحذف"), 18, QFont::Bold, this));
    layout->addWidget(
        centred(QStringLiteral("للتأكيد النهائي على حذف حسابك وكل بياناتك، الرجاء كتابة العبارة التالية "
                               "كما هي:\n\n") +
                    kDeletionPhrase,
                14, QFont::Normal, this));
    m_phrase = new QLineEdit(this);
    m_phrase->setAlignment(Qt::AlignCenter);
    m_phrase->setPlaceholderText(QStringLiteral("اكتب هنا: اريد حذف حسابي"));
    layout->addWidget(m_phrase);
    auto* row = new QHBoxLayout;
    m_cancel = textButton(QStringLiteral("إلغاء"), this);
    m_delete = new ui::FilledButton(QStringLiteral("حذف الحساب نهائياً"), kRed, QString(), this, 10);
    row->addWidget(m_cancel);
    row->addStretch();
    row->addWidget(m_delete);
    layout->addLayout(row);
    connect(m_cancel, &QPushButton::clicked, this, [this] { ui::closeOverlay(this, false); });
    connect(m_delete, &QPushButton::clicked, this, [this, &flow] {
        if (flow.checkPhrase(m_phrase->text()))
            ui::closeOverlay(this, true);
    });
}

QCoro::Task<std::optional<Notice>> runAccountDeletion(QWidget* anchor, AppContext& context)
{
    QPointer<QWidget> guard(anchor);
    AccountDeletionFlow flow(context);
    QObject::connect(&flow, &AccountDeletionFlow::notice, anchor, [guard](const Notice& n) {
        if (guard)
            showNotice(guard, n);
    });
    std::optional<Notice> farewell;
    QObject::connect(&flow, &AccountDeletionFlow::accountDeleted, &flow,
                     [&farewell](const Notice& n) { farewell = n; });

    const QVariant reason =
        co_await ui::showDialog(anchor, new DeletionReasonDialog, deletionDialogOptions());
    if (!guard || !reason.isValid())
        co_return std::nullopt;
    flow.setReason(reason.toString());
    const QVariant warned =
        co_await ui::showDialog(anchor, new DeletionWarningDialog, deletionDialogOptions());
    if (!guard || !warned.toBool())
        co_return std::nullopt;
    if (!co_await flow.confirmDeletionBiometric() || !guard)
        co_return std::nullopt;
    const QVariant typed =
        co_await ui::showDialog(anchor, new DeletionPhraseDialog(flow), deletionDialogOptions());
    if (!guard || !typed.toBool())
        co_return std::nullopt;
    co_await flow.deleteMerchantAccount();
    co_return farewell;
}

} // namespace velto::app
