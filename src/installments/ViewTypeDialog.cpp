/*
 * Builds the dialog with the two view options and stores the one that is picked. An option only
 * reports its value; the dialog turns that into a view, marks both options and awaits the save,
 * and then closes itself if the save succeeded. A flag lets one save run at a time, and a guard
 * covers the dialog being destroyed during the wait. The view that opened the dialog decides its
 * wording and its width, while the stored view decides which option starts out marked.
 */
#include "installments/ViewTypeDialog.h"

#include "common/AppContext.h"
#include "installments/ViewPreference.h"
#include "installments/ViewTypeOption.h"
#include "ui/FilledButton.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/WriteHold.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::installments {

namespace {

// The texts that depend on the opening view; the option labels and the close button read the same
// for both.
struct DialogTexts
{
    QString title;
    QString simple;
    QString detailed;
};

// The simple view speaks of installments, the detailed one of invoices.
DialogTexts textsFor(InstallmentsViewKind origin)
{
    if (origin == InstallmentsViewKind::Simple)
        return {QStringLiteral("اختر طريقة عرض الأقساط"),
                QStringLiteral("العرض المبسط يُظهر فقط أسماء العملاء. وعند الدخول على اسم أي عميل، "
                               "ستتمكن من رؤية جميع أقساطه بشكل مفصل."),
                QStringLiteral("العرض التفصيلي يُظهر كل قسط للعميل بشكل منفصل. فإذا كان العميل لديه 5 "
                               "أقساط، ستظهر كل واحدة منها على حدة داخل القائمة.")};
    return {QStringLiteral("اختر طريقة عرض الفواتير"),
            QStringLiteral("العرض المبسط يُظهر فقط أسماء العملاء. وعند الدخول على اسم أي عميل، "
                           "ستتمكن من رؤية جميع الفواتير بشكل مفصل."),
            QStringLiteral("العرض التفصيلي يُظهر كل فاتورة للعميل بشكل منفصل. فإذا كان العميل لديه 5 "
                           "فواتير، ستظهر كل واحدة منها على حدة داخل القائمة.")};
}

QLabel* explanation(const QString& text, QWidget* parent)
{
    QLabel* label = ui::centredLabel(text, 13, QFont::Bold, parent);
    ui::setTextColour(label, ui::Theme::secondaryText);
    return label;
}

} // namespace

// Only a reference to the context is kept, so the context has to outlive the dialog. The options
// carry the stored text form of their view as value, which is what the handler below converts
// back.
ViewTypeDialog::ViewTypeDialog(AppContext& context, InstallmentsViewKind origin, InstallmentsViewKind current,
                               QWidget* parent)
    : QWidget(parent), m_context(context), m_origin(origin), m_current(current),
      m_simple(new ViewTypeOption(QStringLiteral("عرض مبسط"),
                                  installmentViewText(InstallmentsViewKind::Simple), this)),
      m_detailed(new ViewTypeOption(QStringLiteral("عرض تفصيلي"),
                                    installmentViewText(InstallmentsViewKind::Detailed), this)),
      m_close(
          new ui::FilledButton(QStringLiteral("إغلاق"), ui::Theme::red, QStringLiteral("close"), this, 12))
{
    setObjectName(QStringLiteral("ViewTypeDialog"));
    const DialogTexts texts = textsFor(origin);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(12);
    m_title = ui::centredLabel(texts.title, 20, QFont::Bold, this);
    ui::setTextColour(m_title, ui::Theme::textColor);
    layout->addWidget(m_title);
    layout->addSpacing(4);
    m_simple->setObjectName(QStringLiteral("simpleOption"));
    layout->addWidget(m_simple);
    layout->addWidget(explanation(texts.simple, this));
    layout->addSpacing(4);
    m_detailed->setObjectName(QStringLiteral("detailedOption"));
    layout->addWidget(m_detailed);
    layout->addWidget(explanation(texts.detailed, this));
    layout->addSpacing(8);
    m_close->setObjectName(QStringLiteral("closeViewType"));
    m_close->setMinimumHeight(44);
    // Adds 40 pixels to the width the button asks for, so the caption gets wider margins at any
    // text length.
    m_close->setMinimumWidth(m_close->sizeHint().width() + 40);
    layout->addWidget(m_close, 0, Qt::AlignHCenter);

    // Set without animation, so the dialog opens with the current view already marked instead of
    // fading into it.
    m_simple->setSelected(m_current == InstallmentsViewKind::Simple, false);
    m_detailed->setSelected(m_current == InstallmentsViewKind::Detailed, false);
    // One handler serves both options, as the emitted value tells them apart. The returned task is
    // dropped on purpose: a QCoro task starts at once and runs on without being awaited.
    for (ViewTypeOption* option : {m_simple, m_detailed})
        connect(option, &ViewTypeOption::chosen, this,
                [this](const QString& value) { choose(installmentViewFromText(value)); });
    connect(m_close, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
}

QString ViewTypeDialog::titleText() const
{
    return m_title->text();
}

// The height is worked out for the width the dialog will really have, because wrapped explanations
// grow taller as the dialog gets narrower. The plain hint serves only when no item's height
// depends on its width.
QSize ViewTypeDialog::sizeHint() const
{
    const int width = widthFor(m_origin, window()->width());
    const int height =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : QWidget::sizeHint().height();
    return QSize(width, height);
}

// The detailed view has a fixed width above 600 pixels, the simple view follows the window at any
// size. A window of 800 gives 500 for detailed and 680 for simple; at exactly 600 both get 510.
int ViewTypeDialog::widthFor(InstallmentsViewKind origin, int windowWidth)
{
    if (origin == InstallmentsViewKind::Detailed && windowWidth > 600)
        return 500;
    // Multiplying before dividing keeps the integer result exact to the pixel below: 375 gives
    // 318, whereas dividing first would give 255.
    return windowWidth * 85 / 100;
}

// Marks the choice before storing it, so the tap shows an effect at once, and leaves it marked
// when storing fails. Choosing the view that is already current is stored as well and closes the
// dialog the same way.
QCoro::Task<> ViewTypeDialog::choose(InstallmentsViewKind view)
{
    // A second tap while the first choice is being stored waits for that one.
    if (m_saving)
        co_return;
    m_current = view;
    m_simple->setSelected(view == InstallmentsViewKind::Simple);
    m_detailed->setSelected(view == InstallmentsViewKind::Detailed);
    m_saving = true;
    // Both objects live in the coroutine's frame, so they last across the wait below until the
    // coroutine returns.
    const ui::PageGuard guard(this);
    const ui::WriteHold hold(this);
    const Status saved = co_await saveInstallmentViewPreference(m_context, view);
    // The dialog may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (guard.gone())
        co_return;
    // Cleared on failure too, otherwise the dialog would stay open but ignore further choices.
    m_saving = false;
    if (saved)
        ui::closeOverlay(this);
}

QCoro::Task<> ViewTypeDialog::openViewTypeDialog(QWidget* anchor, AppContext& context,
                                                 InstallmentsViewKind origin)
{
    // Read anew at each opening, so a choice saved earlier shows as the marked option.
    const InstallmentsViewKind current = storedInstallmentView(context.prefs);
    auto* dialog = new ViewTypeDialog(context, origin, current);
    ui::DialogOptions options;
    options.cornerRadius = 20;
    options.durationMs = 350;
    // It grows from nothing and overshoots a little before it settles.
    options.transition = ui::DialogTransition::GrowBack;
    // The width is the dialog's own share of the window's.
    options.horizontalInset = 8;
    co_await ui::showDialog(anchor, dialog, options);
}

} // namespace velto::installments
