#include "debtbooks/AddDebtPageSheet.h"

#include "debtbooks/CustomerSearchDialog.h"
#include "debtbooks/DebtBookRules.h"
#include "debtbooks/DebtPagesState.h"
#include "installments/contracts/PickerDialogFrame.h"
#include "ui/DatePicker.h"
#include "ui/DialogContent.h"
#include "ui/FilledButton.h"
#include "ui/IconFigure.h"
#include "ui/Icons.h"
#include "ui/LabelledField.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::debtbooks {

namespace {

ui::LabelledField* field(QVBoxLayout* column, QWidget* parent, const QString& label, const QString& icon)
{
    auto* f = new ui::LabelledField(label, icon, parent);
    f->errorLabel()->hide();
    column->addWidget(f);
    return f;
}

QPushButton* autoButton(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(44);
    ui::makeOutlined(b, ui::Theme::blueAccent, 12);
    return b;
}

} // namespace

AddDebtPageSheet::AddDebtPageSheet(DebtPagesState& pages, QWidget* parent)
    : QWidget(parent), m_pages(pages), m_due(pages.defaultDueDate())
{
    setObjectName(QStringLiteral("AddDebtPageSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 8, 24, 20);
    column->setSpacing(10);
    column->addWidget(ui::centredLabel(QStringLiteral("إضافة صفحة جديدة"), 20, QFont::Bold, this));

    m_customerField = field(column, this, QStringLiteral("اسم الزبون"), QStringLiteral("person"));
    m_customer = m_customerField->edit();
    m_customer->setObjectName(QStringLiteral("pageCustomer"));
    m_customer->setPlaceholderText(QStringLiteral("اضغط لاختيار الزبون"));
    installments::makeTappable(m_customerField, this);

    auto* numberRow = new QHBoxLayout;
    auto* numberBox = new QVBoxLayout;
    ui::LabelledField* number = field(numberBox, this, QStringLiteral("رقم الصفحة"), QStringLiteral("tag"));
    m_number = number->edit();
    m_number->setObjectName(QStringLiteral("pageNumber"));
    m_number->setInputMethodHints(Qt::ImhDigitsOnly);
    numberRow->addLayout(numberBox, 1);
    m_autoNumber = autoButton(QStringLiteral("الترقيم التلقائي"), this);
    numberRow->addWidget(m_autoNumber, 0, Qt::AlignBottom);
    column->addLayout(numberRow);

    auto* nameRow = new QHBoxLayout;
    auto* nameBox = new QVBoxLayout;
    ui::LabelledField* name =
        field(nameBox, this, QStringLiteral("اسم الصفحة"), QStringLiteral("description"));
    m_name = name->edit();
    m_name->setObjectName(QStringLiteral("pageName"));
    nameRow->addLayout(nameBox, 1);
    m_autoName = autoButton(QStringLiteral("تسمية تلقائية"), this);
    nameRow->addWidget(m_autoName, 0, Qt::AlignBottom);
    column->addLayout(nameRow);

    ui::LabelledField* limit =
        field(column, this, QStringLiteral("السقف المالي"), QStringLiteral("account_balance_wallet"));
    m_limit = limit->edit();
    m_limit->setObjectName(QStringLiteral("creditLimit"));
    m_limit->setPlaceholderText(QStringLiteral("0"));

    m_dueButton = new QPushButton(this);
    m_dueButton->setObjectName(QStringLiteral("dueDate"));
    m_dueButton->setCursor(Qt::PointingHandCursor);
    m_dueButton->setIcon(ui::icon(QStringLiteral("event"), ui::Theme::blueAccent, 22));
    m_dueButton->setMinimumHeight(56);
    ui::makeLightButton(m_dueButton, ui::Theme::textColor, 12);
    column->addWidget(m_dueButton);

    m_save =
        new ui::FilledButton(QStringLiteral("حفظ الصفحة"), ui::Theme::primary, QStringLiteral("save"), this);
    m_save->setObjectName(QStringLiteral("savePage"));
    m_save->setMinimumHeight(48);
    column->addWidget(m_save);
    QPushButton* cancel = ui::dialogTextButton(QStringLiteral("إلغاء"), this);
    column->addWidget(cancel, 0, Qt::AlignHCenter);

    connect(m_autoNumber, &QPushButton::clicked, this, [this] { fillNumber(); });
    connect(m_autoName, &QPushButton::clicked, this, [this] { fillName(); });
    connect(m_dueButton, &QPushButton::clicked, this, [this] { pickDueDate(); });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(cancel, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
    connect(&m_pages, &DebtPagesState::changed, this, &AddDebtPageSheet::render);
    render();
}

bool AddDebtPageSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (installments::isTapOn(m_customerField, watched, event)) {
        pickCustomer();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void AddDebtPageSheet::render()
{
    m_autoNumber->setEnabled(!m_pages.numberingBusy());
    m_autoName->setEnabled(!m_pages.namingBusy());
    m_dueButton->setText(QStringLiteral("تاريخ الاستحقاق\n") +
                         leftToRight(m_due.toString(QStringLiteral("yyyy-MM-dd"))));
    m_save->setEnabled(!m_saving);
}

void AddDebtPageSheet::chooseCustomer(const QString& id, const QString& name)
{
    m_customerId = id;
    installments::showFieldText(m_customer, name);
    ui::setSurface(m_customerField, ui::Theme::tint(ui::Theme::green, 20), 12, ui::Theme::green);
}

QCoro::Task<void> AddDebtPageSheet::pickCustomer()
{
    const ui::PageGuard guard(this);
    co_await m_pages.loadCustomersForPicker();
    if (guard.gone())
        co_return;
    auto* dialog = new CustomerSearchDialog(m_pages, installments::pickerDialogSize(this, 900, 0.7));
    const QVariant answer = co_await ui::showDialog(this, dialog, installments::pickerDialogOptions());
    if (guard.gone() || !answer.isValid())
        co_return;
    const QVariantMap choice = answer.toMap();
    chooseCustomer(choice.value(QStringLiteral("id")).toString(),
                   choice.value(QStringLiteral("name")).toString());
    ui::SnackBarOptions snack;
    snack.text = QStringLiteral("تم اختيار: ") + choice.value(QStringLiteral("name")).toString();
    snack.style = ui::SnackBarOptions::Style::Green;
    snack.icon = QStringLiteral("check_circle");
    snack.durationSeconds = 2;
    ui::showSnackBar(this, snack);
}

QCoro::Task<void> AddDebtPageSheet::pickDueDate()
{
    const ui::PageGuard guard(this);
    ui::DatePickerOptions options;
    options.initial = m_due;
    options.first = QDate(2000, 1, 1);
    options.last = QDate(2100, 1, 1);
    options.locale = QLocale(QLocale::English);
    options.accent = ui::Theme::blueAccent;
    const auto picked = co_await ui::showDatePicker(this, options);
    if (guard.gone() || !picked)
        co_return;
    m_due = *picked;
    render();
}

QCoro::Task<void> AddDebtPageSheet::fillNumber()
{
    const ui::PageGuard guard(this);
    const auto text = co_await m_pages.nextDebtPageNumber();
    if (!guard.gone() && text)
        m_number->setText(*text);
}

QCoro::Task<void> AddDebtPageSheet::fillName()
{
    const ui::PageGuard guard(this);
    const auto text = co_await m_pages.autoDebtPageName();
    if (!guard.gone() && text)
        m_name->setText(*text);
}

QCoro::Task<void> AddDebtPageSheet::save()
{
    if (m_saving)
        co_return;
    const ui::PageGuard guard(this);
    m_saving = true;
    render();
    DebtPageDraft draft{m_customerId, m_number->text(), m_name->text(), m_limit->text(), m_due};
    const auto outcome = co_await m_pages.addDebtPage(draft);
    if (guard.gone() || ui::isInClosedOverlay(this))
        co_return;
    m_saving = false;
    render();
    if (outcome == DebtPagesState::AddOutcome::Saved)
        ui::closeOverlay(this);
    else if (outcome == DebtPagesState::AddOutcome::NumberTaken)
        co_await showDuplicatePageNumberDialog(this);
}

QCoro::Task<void> showDuplicatePageNumberDialog(const QWidget* anchor)
{
    auto* content = new ui::DialogContent(400);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 16);
    column->addWidget(new ui::IconFigure(QStringLiteral("error"), ui::Theme::red, 120,
                                         ui::IconFigure::Motion::Once, content),
                      0, Qt::AlignHCenter);
    column->addWidget(ui::centredLabel(QStringLiteral("فشل في حفظ هذه الصفحة !"), 18, QFont::Bold, content));
    QLabel* text = ui::centredLabel(
        QStringLiteral("رقم الصفحة هذا مستخدم في صفحة اخرى قم بتغييره لكي تتمكن من حفظ الصفحة الجديدة"), 14,
        QFont::Normal, content);
    text->setWordWrap(true);
    column->addWidget(text);
    QPushButton* close = ui::dialogTextButton(QStringLiteral("إغلاق"), content);
    QObject::connect(close, &QPushButton::clicked, content, [content] { ui::closeOverlay(content); });
    column->addWidget(close, 0, Qt::AlignHCenter);
    ui::DialogOptions options;
    options.barrierDismissible = false;
    co_await ui::showDialog(anchor, content, options);
}

} // namespace velto::debtbooks
