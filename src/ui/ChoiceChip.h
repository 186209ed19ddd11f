#pragma once

#include <QAbstractButton>
#include <QColor>

namespace velto::ui {

// One choice chip: a rounded label that is filled with the accent colour and has a white label when
// selected, light grey with dark text otherwise.
class ChoiceChip : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ChoiceChip(const QString& text, QWidget* parent = nullptr);

    void setAccent(const QColor& accent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_accent;
};

} // namespace velto::ui
