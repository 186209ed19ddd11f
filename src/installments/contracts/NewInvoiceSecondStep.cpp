/*
 * Builds the step's fields and carries values between them and the form's state in both
 * directions. A typed price goes to the calculator, which is then told which field changed; its
 * `written` signal brings computed texts back into the fields, and `changed` recolours the sale
 * price. The periodic payment takes a separate path through setPeriodicText(), and a capped value
 * returns by periodicRewritten. The form is held in a QPointer and tested before use, because it
 * may be destroyed before this widget.
 */
#include "installments/contracts/NewInvoiceSecondStep.h"

#include "core/NumberInput.h"
#include "installments/contracts/InvoiceTypeTile.h"
#include "installments/contracts/NewInvoiceFormState.h"
#include "installments/contracts/PickerDialogFrame.h"
#include "ui/Icons.h"
#include "ui/LabelledField.h"
#include "ui/LineEditFormatter.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::installments {

namespace {

// The order matters: the constructor creates the tiles in it and render() matches tile i with
// entry i. The texts are also the ones periodicLabel() and installmentTypeLabel() compare against.
const QStringList kTypes{QStringLiteral("daily"), QStringLiteral("weekly"), QStringLiteral("monthly")};

QHBoxLayout* boxRow(ui::LabelledField* field)
{
    // The cast is unchecked, so the field's box must have a QHBoxLayout.
    return static_cast<QHBoxLayout*>(field->box()->layout());
}

// An amount or rate field: its sign first, the unit after the value.
ui::LabelledField* moneyField(const QString& label, const QString& icon, const QString& unit, QWidget* parent,
                              QLabel** unitLabel = nullptr, QLabel** iconLabel = nullptr)
{
    auto* field = new ui::LabelledField(label, QString(), parent);
    QLabel* sign = ui::iconLabel(icon, ui::Theme::grey, 22, field->box());
    boxRow(field)->insertWidget(0, sign);
    auto* suffix = ui::textLabel(unit, 14, QFont::DemiBold, field->box());
    ui::setTextColour(suffix, ui::Theme::secondaryText);
    boxRow(field)->addWidget(suffix);
    // Both out-parameters are optional. The sale field passes them, because showSaleMark()
    // recolours its sign and unit later.
    if (unitLabel)
        *unitLabel = suffix;
    if (iconLabel)
        *iconLabel = sign;
    return field;
}

// Whole dinars: digits only, regrouped with "," as they are typed.
void wholeAmountInput(QLineEdit* edit)
{
    ui::LineEditFormatter::attach(
        edit, ThousandsSeparatorInputFormatter(ThousandsSeparatorInputFormatter::Variant::WholeNumber,
                                               QStringLiteral("#,##0.###")));
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
}

void rateInput(QLineEdit* edit)
{
    // The previous value is ignored: the proposed text alone decides the result, and the caret
    // goes to its end.
    ui::LineEditFormatter::attach(edit, [](const TextEditingValue&, const TextEditingValue& proposed) {
        return TextEditingValue::caretAtEnd(rateInputText(proposed.text));
    });
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

QString dayText(const std::optional<QDateTime>& moment)
{
    // An unset date gives an empty field, and the time of day is not shown.
    return moment ? moment->toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

} // namespace

NewInvoiceSecondStep::NewInvoiceSecondStep(NewInvoiceFormState& form, QWidget* parent)
    : QWidget(parent), m_form(&form)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    auto* heading = ui::textLabel(QStringLiteral("نوع القسط"), 16, QFont::Bold, this);
    ui::setTextColour(heading, ui::Theme::textColor);
    layout->addWidget(heading);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    for (const QString& type : kTypes) {
        auto* tile = new InvoiceTypeTile(installmentTypeLabel(type), this);
        // `type` is captured by value, so each tile keeps its own text after the loop ends.
        connect(tile, &QPushButton::clicked, this, [this, type] {
            if (m_form)
                m_form->chooseInstallmentType(type);
            // Called directly because this class does not listen to the form's changed(). It moves
            // the tick and updates the periodic payment's caption.
            render();
        });
        tiles->addWidget(tile, 1);
        m_tiles.append(tile);
    }
    layout->addLayout(tiles);

    const QString dinar = QStringLiteral("د.ع");
    m_purchase = moneyField(QStringLiteral("سعر الشراء"), QStringLiteral("shopping_cart"), dinar, this);
    m_sale = moneyField(QStringLiteral("سعر البيع"), QStringLiteral("sell"), dinar, this, &m_saleSuffix,
                        &m_saleIcon);
    m_rate = moneyField(QStringLiteral("نسبة الفائدة"), QStringLiteral("percent"), QStringLiteral("%"), this);
    m_profit = moneyField(QStringLiteral("مبلغ الربح"), QStringLiteral("trending_up"), dinar, this);
    // The caption is empty here because it depends on the chosen type; render() fills it in.
    m_periodic = moneyField(QString(), QStringLiteral("payments"), dinar, this);
    QFont bold = m_sale->edit()->font();
    bold.setBold(true);
    m_sale->edit()->setFont(bold);
    layout->addWidget(m_purchase);
    layout->addWidget(m_sale);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(12);
    pair->addWidget(m_rate, 1);
    pair->addWidget(m_profit, 1);
    layout->addLayout(pair);
    layout->addWidget(m_periodic);
    m_start = new ui::LabelledField(QStringLiteral("تاريخ الفاتورة"), QStringLiteral("calendar_today"), this);
    m_due = new ui::LabelledField(QStringLiteral("الاستحقاق"), QStringLiteral("calendar_today"), this);
    auto* dates = new QHBoxLayout;
    dates->setSpacing(12);
    dates->addWidget(m_start, 1);
    dates->addWidget(m_due, 1);
    layout->addLayout(dates);
    layout->addStretch(1);

    for (ui::LabelledField* amount : {m_purchase, m_sale, m_profit, m_periodic})
        wholeAmountInput(amount->edit());
    rateInput(m_rate->edit());

    // Runs before the price fields are connected. Filling them later would fire textChanged for
    // each restored text and run the calculator's handlers on values nobody typed.
    render();

    PriceCalculator& calculator = form.calculator();
    connect(&calculator, &PriceCalculator::written, this, &NewInvoiceSecondStep::showWritten);
    connect(&calculator, &PriceCalculator::changed, this, &NewInvoiceSecondStep::showSaleMark);
    for (PriceField field : {PriceField::Purchase, PriceField::Sale, PriceField::Profit, PriceField::Rate}) {
        QLineEdit* edit = priceEdit(field);
        // The field's text as it stands: an input rule may have rewritten it while the change that
        // this signal reports was still being announced.
        connect(edit, &QLineEdit::textChanged, this, [this, field, edit] {
            if (!m_form)
                return;
            // Stored before the handler runs, so the calculator already holds the new text when it
            // reacts.
            m_form->calculator().setText(field, edit->text());
            runHandler(field);
        });
        // Typing a digit changes both text and caret, so one keystroke can run the handler twice.
        // Handlers must tolerate repeated calls with the same text.
        connect(edit, &QLineEdit::cursorPositionChanged, this, [this, field] { runHandler(field); });
        edit->installEventFilter(this);
    }
    connect(m_purchase->edit(), &QLineEdit::returnPressed, this, [this] {
        if (m_form)
            m_form->calculator().finishPurchase();
    });
    // textEdited fires for the user's edits but not for setText(), so values written by render()
    // or by the cap below do not come back through setPeriodicText().
    connect(m_periodic->edit(), &QLineEdit::textEdited, this, [this] {
        if (m_form)
            m_form->setPeriodicText(m_periodic->edit()->text());
    });
    connect(&form, &NewInvoiceFormState::periodicRewritten, this, [this] {
        if (!m_form)
            return;
        m_periodic->edit()->setText(m_form->periodicText());
        m_periodic->edit()->setCursorPosition(int(m_form->periodicText().size()));
    });
    // Passes this widget as the one that watches the date fields; eventFilter() turns their taps
    // into signals.
    makeTappable(m_start, this);
    makeTappable(m_due, this);
}

QLineEdit* NewInvoiceSecondStep::priceEdit(PriceField field) const
{
    switch (field) {
    case PriceField::Purchase:
        return m_purchase->edit();
    case PriceField::Sale:
        return m_sale->edit();
    case PriceField::Profit:
        return m_profit->edit();
    case PriceField::Rate:
        return m_rate->edit();
    }
    // Callers use the result without a null test, so a new PriceField value needs its own case
    // above.
    return nullptr;
}

void NewInvoiceSecondStep::render()
{
    if (!m_form)
        return;
    // The cast holds because the constructor appends nothing but InvoiceTypeTile objects. With no
    // type chosen, the empty optional equals no entry and every tile stays unmarked.
    for (int i = 0; i < m_tiles.size(); ++i) {
        // The chosen type in blue with a tick, the others grey.
        static_cast<InvoiceTypeTile*>(m_tiles.at(i))->setChosen(m_form->installmentType() == kTypes.at(i));
    }
    for (PriceField field : {PriceField::Purchase, PriceField::Sale, PriceField::Profit, PriceField::Rate})
        showFieldText(priceEdit(field), m_form->calculator().text(field));
    showFieldText(m_periodic->edit(), m_form->periodicText());
    m_periodic->caption()->setText(m_form->periodicLabel());
    showFieldText(m_start->edit(), dayText(m_form->startDate()));
    showFieldText(m_due->edit(), dayText(m_form->dueDate()));
    showSaleMark();
}

void NewInvoiceSecondStep::runHandler(PriceField field)
{
    if (m_form)
        m_form->calculator().onFieldChanged(field);
}

void NewInvoiceSecondStep::showWritten(PriceField field)
{
    if (!m_form)
        return;
    // Shown at once, while the handler runs: the field's own handler finds the calculator busy.
    QLineEdit* edit = priceEdit(field);
    // A separate copy, so it stays valid while setText() below re-enters the calculator through
    // textChanged.
    const QString text = m_form->calculator().text(field);
    // Skipping an equal text avoids a needless round of signals and leaves the caret where it is.
    if (edit->text() != text)
        edit->setText(text);
    // Done even when the text was already equal, so the purchase caret ends after the last
    // character: position 5 for "1,000".
    if (field == PriceField::Purchase)
        edit->setCursorPosition(int(text.size()));
}

void NewInvoiceSecondStep::showSaleMark()
{
    if (!m_form)
        return;
    const SaleMark mark = m_form->calculator().saleMark();
    // Any mark other than red or green falls to black.
    const QColor colour = mark == SaleMark::Red     ? ui::Theme::cancelRed
                          : mark == SaleMark::Green ? ui::Theme::doneGreen
                                                    : ui::Theme::black;
    ui::setTextColour(m_sale->edit(), colour);
    ui::setTextColour(m_saleSuffix, colour);
    // The icon is a pixmap with its colour drawn in, so it is made again for each colour, at the
    // size moneyField() used.
    m_saleIcon->setPixmap(ui::iconPixmap(QStringLiteral("sell"), colour, 22));
}

bool NewInvoiceSecondStep::eventFilter(QObject* watched, QEvent* event)
{
    // Focus events are watched but not consumed, so the field still takes the focus. The purchase
    // field has this filter too, yet no branch here, so focusing it runs no handler.
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_sale->edit())
            runHandler(PriceField::Sale);
        else if (watched == m_profit->edit())
            runHandler(PriceField::Profit);
        else if (watched == m_rate->edit())
            runHandler(PriceField::Rate);
    }
    if (isTapOn(m_start, watched, event)) {
        emit startDateTapped();
        // Returning true ends the event here, so the date field does not handle the tap itself.
        return true;
    }
    if (isTapOn(m_due, watched, event)) {
        emit dueDateTapped();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velto::installments
