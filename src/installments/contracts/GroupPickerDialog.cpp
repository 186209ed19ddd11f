/*
 * Offers the form's group names as a searchable column of buttons. Every edit of the search
 * rebuilds the rows through render(), which reads the names from the form and filters them by the
 * text in the field. A tap hands a name, or an empty optional for no group, to choose(), which
 * writes it into the form and closes the overlay. The search text lives only in this dialog.
 */
#include "installments/contracts/GroupPickerDialog.h"

#include "installments/contracts/NewInvoiceFormState.h"
#include "installments/contracts/PickerDialogFrame.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velto::installments {

namespace {

QPushButton* groupEntry(const QString& text, const QColor& colour, QWidget* parent)
{
    auto* entry = new QPushButton(text, parent);
    entry->setCursor(Qt::PointingHandCursor);
    entry->setMinimumHeight(48);
    ui::makeLightButton(entry, colour, 8);
    return entry;
}

} // namespace

GroupPickerDialog::GroupPickerDialog(NewInvoiceFormState& form, QSize size, QWidget* parent)
    : QWidget(parent), m_form(&form)
{
    setObjectName(QStringLiteral("GroupPickerDialog"));
    setFixedSize(size);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(12);
    addPickerHeading(layout, this, QStringLiteral("اختر المجموعة"), QStringLiteral("بحث عن مجموعة"),
                     m_search);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    m_rows = new QVBoxLayout(content);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_noGroups = ui::centredLabel(QStringLiteral("لا توجد مجموعات مُسجّلة"), 16, QFont::Normal, content);
    ui::setTextColour(m_noGroups, ui::Theme::secondaryText);
    m_rows->addWidget(m_noGroups);
    m_rows->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    connect(m_search, &QLineEdit::textChanged, this, &GroupPickerDialog::render);
    render();
}

QStringList GroupPickerDialog::entryTexts() const
{
    QStringList texts;
    for (const QPushButton* entry : m_entries)
        texts.append(entry->text());
    return texts;
}

bool GroupPickerDialog::showsNoGroups() const
{
    // isHidden() reflects the label's own setting, so the answer is right even before the dialog
    // is on screen, when isVisible() would be false.
    return !m_noGroups->isHidden();
}

void GroupPickerDialog::render()
{
    // The old rows are deleted at once, and m_entries points at some of the same widgets, so both
    // lists must be cleared together. This runs from the constructor and from search edits, not
    // from a row's own click, so no button is deleted inside its handler.
    qDeleteAll(m_rowWidgets);
    m_rowWidgets.clear();
    m_entries.clear();
    const QStringList names = m_form ? m_form->groupNames() : QStringList();
    m_noGroups->setVisible(names.isEmpty());
    if (names.isEmpty())
        return;
    QWidget* content = m_noGroups->parentWidget();
    // The label keeps slot 0 even when hidden and the stretch stays last, so rows go in from 1:
    // the no-group entry at 1, the divider at 2, the first name at 3.
    int at = 1;
    const auto add = [&](QWidget* widget) {
        m_rows->insertWidget(at++, widget);
        m_rowWidgets.append(widget);
    };
    // The early return looked at all names and not at the matches, so this entry stays available
    // when a search finds nothing.
    QPushButton* none = groupEntry(kNoGroupText, ui::Theme::grey, content);
    connect(none, &QPushButton::clicked, this, [this] { choose(std::nullopt); });
    add(none);
    m_entries.append(none);
    add(ui::horizontalDivider(content));
    for (const QString& name : matchingGroupNames(names, m_search->text())) {
        QPushButton* entry = groupEntry(name, ui::Theme::textColor, content);
        // The name is captured by value because the loop's reference is gone by the time of a
        // click.
        connect(entry, &QPushButton::clicked, this, [this, name] { choose(name); });
        add(entry);
        m_entries.append(entry);
    }
}

void GroupPickerDialog::choose(const std::optional<QString>& name)
{
    // The dialog closes even if the form is gone; the choice is then dropped.
    if (m_form)
        m_form->chooseGroup(name);
    ui::closeOverlay(this);
}

} // namespace velto::installments
