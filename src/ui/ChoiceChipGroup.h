#pragma once

#include "ui/ChoiceChip.h"

#include <QColor>
#include <QVariant>
#include <QWidget>

class QButtonGroup;

namespace velto::ui {

// A wrapping row of choice chips of which at most one is selected; each chip carries a value.
class ChoiceChipGroup : public QWidget
{
    Q_OBJECT
public:
    explicit ChoiceChipGroup(QWidget* parent = nullptr, int spacing = 8);

    ChoiceChip* addChip(const QString& text, const QVariant& value);
    QList<ChoiceChip*> chips() const;

    // The selected chip's value; null when none is selected.
    QVariant selectedValue() const;
    // Selects the chip with `value` (none for a value no chip carries); emits nothing.
    void setSelectedValue(const QVariant& value);
    void setAccent(const QColor& accent);

signals:
    // The user tapped a chip.
    void selected(const QVariant& value);

private:
    QButtonGroup* m_group;
    QColor m_accent;
};

} // namespace velto::ui
