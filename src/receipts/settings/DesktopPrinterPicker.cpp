/*
 * Builds one of two forms, a list of the computer's printers or an address and port, and keeps it
 * in step with a state object. The choice lives in the state: taps and typed text go to it, its
 * `changed` signal brings render() back, and its `notice` signal becomes a snack bar. The cable
 * form asks for the printers as soon as the page is built, and again after each tap on an entry.
 * Saving hands the field texts to the state, and the page closes only when the state reports
 * success.
 */
#include "receipts/settings/DesktopPrinterPicker.h"

#include "common/ErrorText.h"
#include "common/views/NoticeSnackBar.h"
#include "common/views/ProgressRing.h"
#include "common/views/WorkingButton.h"
#include "receipts/settings/DesktopPrinterPickerState.h"
#include "ui/BackBar.h"
#include "ui/Icons.h"
#include "ui/LabelledField.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/WriteHold.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velto::receipts {

namespace {

QLabel* formHeading(const QString& text, QWidget* parent)
{
    QLabel* label = ui::textLabel(text, 17, QFont::Bold, parent);
    ui::setTextColour(label, ui::Theme::textColor);
    return label;
}

} // namespace

// The kind is fixed for the page's life and decides the title, the form and whether printers are
// listed. The state is a child of the page, so both go together.
DesktopPrinterPicker::DesktopPrinterPicker(AppContext& context, DesktopPrinterKind kind,
                                           DevicePlatform platform, std::optional<QString> paperLabel,
                                           QColor accent, QWidget* parent)
    : ui::Page(parent),
      m_state(new DesktopPrinterPickerState(context, kind, platform, std::move(paperLabel), this))
{
    setObjectName(QStringLiteral("DesktopPrinterPicker"));
    const bool cable = kind == DesktopPrinterKind::Cable;
    const QString title = cable ? QStringLiteral("اختيار الطابعة") : QStringLiteral("إعداد طباعة واي فاي");
    setTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QWidget* bar = ui::backBar(this, title);
    ui::setSurface(bar, accent);
    layout->addWidget(bar);

    auto* body = new QWidget(this);
    ui::setSurface(body, ui::Theme::background);
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(16, 16, 16, 16);
    auto* content = new QWidget(body);
    outer->addLayout(ui::readableColumn(content), 1);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Only one form is built, so the widget pointers of the other stay null. Code shared by both
    // forms has to test the pointer, as save() does, or the kind, as render() does.
    column->addWidget(cable ? buildCableForm() : buildNetworkForm(), 1);
    column->addSpacing(16);
    m_save = new views::WorkingButton(QStringLiteral("حفظ البيانات"), QStringLiteral("جارٍ الحفظ..."),
                                      ui::icon(QStringLiteral("save"), ui::Theme::white, 20),
                                      ui::Theme::white, content);
    m_save->setObjectName(QStringLiteral("savePrinter"));
    m_save->setFixedHeight(48);
    m_save->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    m_save->setCursor(Qt::PointingHandCursor);
    ui::makeFilled(m_save, ui::Theme::primary, 12, ui::Theme::grey);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    column->addWidget(m_save);
    layout->addWidget(body, 1);

    // Connected before the first listing, because listPrinters() emits `changed` before it first
    // waits and that signal already has to reach render().
    connect(m_state, &DesktopPrinterPickerState::changed, this, &DesktopPrinterPicker::render);
    connect(m_state, &DesktopPrinterPickerState::notice, this,
            [this](const Notice& notice) { showNotice(this, notice); });
    // Needs the form and the save button in place, since render() uses them without a null check.
    render();
    if (cable)
        m_state->listPrinters();
}

// Builds the cable form with an empty list; renderPrinters() later fills it and picks which page
// of the stack is seen.
QWidget* DesktopPrinterPicker::buildCableForm()
{
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(formHeading(QStringLiteral("اختر الطابعة من القائمة (Windows):"), form));

    m_listStack = new QStackedWidget(form);
    auto* waiting = new QWidget;
    auto* waitingLayout = new QVBoxLayout(waiting);
    waitingLayout->addWidget(new ProgressRing(36, 4, ui::Theme::primary, waiting), 0, Qt::AlignCenter);
    m_message = ui::centredLabel(QString(), 15, QFont::Medium);
    m_message->setObjectName(QStringLiteral("printersMessage"));
    ui::setTextColour(m_message, ui::Theme::secondaryText);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listContent = new QWidget;
    ui::setSurface(m_listContent, ui::Theme::background);
    m_listColumn = new QVBoxLayout(m_listContent);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(0);
    // This stretch stays the last item of the column. It pushes the entries to the top, and
    // renderPrinters() inserts before it and leaves it in place when clearing.
    m_listColumn->addStretch();
    scroll->setWidget(m_listContent);
    // The order of these three calls fixes the indexes renderPrinters() uses: 0 for the progress
    // ring, 1 for the message, 2 for the list. Moving one means changing the numbers there too.
    m_listStack->addWidget(waiting);
    m_listStack->addWidget(m_message);
    m_listStack->addWidget(scroll);
    column->addWidget(m_listStack, 1);

    m_choice = ui::textLabel(QString(), 15, QFont::Bold, form);
    m_choice->setObjectName(QStringLiteral("choiceLine"));
    column->addWidget(m_choice);
    return form;
}

// Builds the address and port form. The fields feed the state on each edit, and save() also passes
// their texts along when the button is pressed.
QWidget* DesktopPrinterPicker::buildNetworkForm()
{
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(formHeading(QStringLiteral("أدخل IP و Port للطابعة (واي فاي):"), form));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* ip = new ui::LabelledField(QStringLiteral("IP"), QStringLiteral("lan"), form);
    m_ip = ip->edit();
    m_ip->setObjectName(QStringLiteral("ipField"));
    m_ip->setPlaceholderText(QStringLiteral("مثال: 192.168.1.120"));
    m_ip->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* port = new ui::LabelledField(QStringLiteral("Port"), QString(), form);
    m_port = port->edit();
    m_port->setObjectName(QStringLiteral("portField"));
    m_port->setPlaceholderText(QStringLiteral("9100"));
    // Filled in before textChanged is connected below, so the default port does not reach the
    // state as if the merchant had typed it.
    m_port->setText(QString::number(DesktopPrinterPickerState::DefaultPort));
    m_port->setInputMethodHints(Qt::ImhDigitsOnly);
    // An address and a port read left to right in a right-to-left form.
    for (QLineEdit* edit : {m_ip, m_port})
        edit->setLayoutDirection(Qt::LeftToRight);
    row->addWidget(ip, 3);
    row->addWidget(port, 1);
    column->addLayout(row);
    QLabel* hint =
        ui::textLabel(QStringLiteral("تأكد أن الطابعة متصلة بنفس الشبكة."), 13, QFont::Normal, form);
    ui::setTextColour(hint, ui::Theme::secondaryText);
    column->addWidget(hint);
    column->addStretch();
    connect(m_ip, &QLineEdit::textChanged, m_state, &DesktopPrinterPickerState::ipTyped);
    connect(m_port, &QLineEdit::textChanged, m_state, &DesktopPrinterPickerState::portTyped);
    return form;
}

// Makes one row of the list as a button with its icon and texts laid out inside it. `isDefault`
// adds a second line and `chosen` a check mark; neither can change later, so a new choice means a
// new entry.
QPushButton* DesktopPrinterPicker::printerEntry(const QString& name, bool isDefault, bool chosen,
                                                QWidget* parent)
{
    auto* entry = new QPushButton(parent);
    entry->setObjectName(QStringLiteral("printerEntry"));
    entry->setAccessibleName(name);
    entry->setCursor(Qt::PointingHandCursor);
    // The default printer's entry is taller, 64 against 52, to hold the mark under its name.
    entry->setMinimumHeight(isDefault ? 64 : 52);
    ui::makeLightButton(entry, ui::Theme::textColor, 8);
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    QLabel* icon = ui::iconLabel(QStringLiteral("print"), ui::Theme::secondaryText, 24, entry);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title = ui::textLabel(name, 16, QFont::Medium, entry);
    ui::setTextColour(title, ui::Theme::textColor);
    texts->addWidget(title);
    // Gathers the labels laid over the button, so that they can be made transparent to the mouse
    // together once the optional ones are known.
    QList<QWidget*> passive{icon, title};
    // A Latin printer name stands at the reading start too, beside its icon.
    const Qt::Alignment start =
        Qt::AlignAbsolute | Qt::AlignVCenter |
        (parent->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    // AlignAbsolute keeps Qt from mirroring the side again: in a right-to-left parent the plain
    // AlignRight would be turned into left.
    title->setAlignment(start);
    if (isDefault) {
        QLabel* mark = ui::textLabel(QStringLiteral("الافتراضية"), 13, QFont::Normal, entry);
        mark->setAlignment(start);
        ui::setTextColour(mark, ui::Theme::secondaryText);
        texts->addWidget(mark);
        passive.append(mark);
    }
    row->addLayout(texts, 1);
    if (chosen) {
        QLabel* check = ui::iconLabel(QStringLiteral("check_circle"), ui::Theme::green, 24, entry);
        check->setObjectName(QStringLiteral("chosenMark"));
        row->addWidget(check);
        passive.append(check);
    }
    // Without this a press on the name or an icon would land on the label instead of the button
    // under it.
    for (QWidget* widget : passive)
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The name is captured by value, as the reference belongs to the list being drawn, which the
    // next rebuild replaces. Choosing emits `changed` at once, so the list may be rebuilt while
    // this handler is still running.
    connect(entry, &QPushButton::clicked, m_state, [this, name] {
        m_state->choosePrinter(name);
        // The list is asked for again, as at every drawing of the page.
        m_state->listPrinters();
    });
    return entry;
}

// Runs on each `changed`, so it has to be cheap and repeatable. Disabling the button while a save
// runs keeps a second press from starting another.
void DesktopPrinterPicker::render()
{
    const bool busy = m_state->isBusy();
    m_save->setWorking(busy);
    m_save->setEnabled(!busy);
    if (m_state->kind() == DesktopPrinterKind::Cable)
        renderPrinters();
}

// Shows one of four outcomes: no answer yet, a failed listing, an empty one, or printers. The
// choice line is set before any of the early returns, so it is right in all four.
void DesktopPrinterPicker::renderPrinters()
{
    const auto& printers = m_state->printers();
    const std::optional<QString>& chosen = m_state->chosenPrinter();
    m_choice->setText(chosen ? QStringLiteral("الطابعة المختارة: ") + *chosen
                             : QStringLiteral("لم يتم اختيار طابعة بعد"));
    ui::setTextColour(m_choice, chosen ? ui::Theme::green : ui::Theme::red);
    if (!printers) {
        m_listStack->setCurrentIndex(0);
        return;
    }
    if (!printers->ok()) {
        m_message->setText(QStringLiteral("حدث خطأ عند جلب الطابعات: ") +
                           errorDescription(printers->error()));
        m_listStack->setCurrentIndex(1);
        return;
    }
    if (printers->value().isEmpty()) {
        m_message->setText(QStringLiteral("لا توجد طابعات معرّفة على هذا الجهاز."));
        m_listStack->setCurrentIndex(1);
        return;
    }
    // The comparison below also holds for the first listing: the remembered list starts empty and
    // an empty answer has already returned above, so the first printers to arrive are always
    // drawn. A failure or an empty answer leaves the built entries behind its message, ready to be
    // shown again if the same printers come back.
    m_listStack->setCurrentIndex(2);
    // The entries are built again only when the printers or the choice changed.
    if (m_shownPrinters == printers->value() && m_shownChoice == chosen)
        return;
    m_shownPrinters = printers->value();
    m_shownChoice = chosen;
    m_entries.clear();
    // Stops at one item, the trailing stretch. Each pass takes the item at 0, so dividers and
    // entries go alike.
    while (m_listColumn->count() > 1) {
        QLayoutItem* item = m_listColumn->takeAt(0);
        if (QWidget* widget = item->widget()) {
            widget->hide();
            // Deleted later because the entry being removed may be the one whose click led here;
            // destroying it now would pull it from under its own signal. Hiding it first takes it
            // off the screen at once.
            widget->deleteLater();
        }
        // takeAt() hands over the layout item but not the widget, which still belongs to the list
        // content; each needs its own deletion.
        delete item;
    }
    // Counts layout positions, dividers included: three printers take 0, 2 and 4 with dividers at
    // 1 and 3, and the stretch ends up at 5.
    int at = 0;
    for (const SystemPrinter& printer : std::as_const(m_shownPrinters)) {
        if (at > 0) {
            QFrame* line = ui::horizontalDivider(m_listContent);
            m_listColumn->insertWidget(at++, line);
            line->show();
        }
        // With nothing chosen the comparison is false for each printer. A chosen printer that a
        // new listing lacks keeps its choice line, but no entry carries the mark.
        QPushButton* entry =
            printerEntry(printer.name, printer.isDefault, chosen == printer.name, m_listContent);
        m_listColumn->insertWidget(at++, entry);
        entry->show();
        m_entries.append(entry);
    }
}

// Reads the fields before the wait, so later edits do not change what is saved. In the cable form
// both are null and give empty texts, which the state does not use for that kind.
QCoro::Task<> DesktopPrinterPicker::save()
{
    const QString ip = m_ip ? m_ip->text() : QString();
    const QString port = m_port ? m_port->text() : QString();
    const ui::PageGuard guard(this);
    const ui::WriteHold hold(this);
    const bool saved = co_await m_state->save(ip, port);
    // The guard is asked first because the page may have been closed during the wait. A false
    // result leaves the page open with its input, so the merchant can correct it and try again.
    if (guard.gone() || !saved)
        co_return;
    finish(true);
}

} // namespace velto::receipts
