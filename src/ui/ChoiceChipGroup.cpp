#include "ui/ChoiceChipGroup.h"

#include "ui/FlowLayout.h"
#include "ui/Theme.h"

#include <QButtonGroup>

namespace velto::ui {

ChoiceChipGroup::ChoiceChipGroup(QWidget* parent, int spacing)
    : QWidget(parent), m_group(new QButtonGroup(this)), m_accent(Theme::primary)
{
    new FlowLayout(this, spacing);
    // Tapping the selected chip again keeps it selected, as with radio buttons.
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton* chip) { emit selected(chip->property("chipValue")); });
}

ChoiceChip* ChoiceChipGroup::addChip(const QString& text, const QVariant& value)
{
    auto* chip = new ChoiceChip(text, this);
    chip->setProperty("chipValue", value);
    chip->setAccent(m_accent);
    m_group->addButton(chip);
    layout()->addWidget(chip);
    return chip;
}

QList<ChoiceChip*> ChoiceChipGroup::chips() const
{
    QList<ChoiceChip*> list;
    for (auto* button : m_group->buttons())
        list.append(static_cast<ChoiceChip*>(button));
    return list;
}

QVariant ChoiceChipGroup::selectedValue() const
{
    auto* chip = m_group->checkedButton();
    return chip ? chip->property("chipValue") : QVariant();
}

void ChoiceChipGroup::setSelectedValue(const QVariant& value)
{
    for (auto* chip : m_group->buttons()) {
        if (chip->property("chipValue") == value) {
            chip->setChecked(true);
            return;
        }
    }
    // No chip carries it: clear the selection, which an exclusive group refuses to do directly.
    m_group->setExclusive(false);
    for (auto* chip : m_group->buttons())
        chip->setChecked(false);
    m_group->setExclusive(true);
}

void ChoiceChipGroup::setAccent(const QColor& accent)
{
    m_accent = accent;
    for (auto* chip : chips())
        chip->setAccent(accent);
}

} // namespace velto::ui
