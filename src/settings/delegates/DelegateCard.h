#pragma once

#include "core/RowMap.h"

#include <QColor>
#include <QWidget>

class QLabel;
class QVariantAnimation;

namespace velto::ui {
class ToggleSwitch;
}

namespace velto::settings {

// One delegate in the manager's list: "@" and the name, its state in words and a switch. The card
// follows a sideways drag: from the reading start towards the end it uncovers a red "حذف" and asks
// for the delete, the other way a blue "تعديل" and asks for the edit; it then slides back (a
// deleted delegate leaves the list when it is read again).
class DelegateCard : public QWidget
{
    Q_OBJECT
public:
    DelegateCard(const RowMap& row, QColor accent, QWidget* parent = nullptr);

    QString delegateId() const { return m_id; }
    QString username() const { return m_username; }
    ui::ToggleSwitch* activeSwitch() const { return m_switch; }
    QLabel* statusLabel() const { return m_status; }
    // How far the face is dragged, in pixels (positive: towards the end of the reading direction).
    int offset() const { return m_offset; }

    // "@" before a name that has none.
    static QString shownName(const QString& username);
    // A drag past this share of the card's width asks for its action.
    static constexpr qreal actionShare = 0.35;

    // The drag's end as a finished swipe of `distance` pixels towards the reading end.
    void swipe(int distance);

Q_SIGNALS:
    void activeToggled(bool active);
    void deleteRequested();
    void editRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setOffset(int offset);
    void slideBack();

    QString m_id;
    QString m_username;
    QWidget* m_face;
    QLabel* m_status;
    ui::ToggleSwitch* m_switch;
    int m_offset = 0;
    std::optional<int> m_pressX;
    QVariantAnimation* m_back;
};

} // namespace velto::settings
