#pragma once

#include "core/RowMap.h"
#include "home/lists/DailyInstallmentsState.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class QLabel;
class QVariantAnimation;
class QVBoxLayout;

namespace velto::views {
class SelectionCheckbox;
}

namespace velto::home {

// The card of one contract in the late or the due-today list: the selection box, the name and the
// lateness badge, the item, the due date, the amounts and, in the late list, the overdue months
// and what they add up to.
//
// Its row actions ("استلام قسط" at the start side; "رسالة" and, in the late list, "اتصال" at the
// end side) are reached with the mouse in two ways: dragging the card sideways reveals them as on
// a touch screen, and a right click opens them as a menu.
class DailyInstallmentCard : public QWidget
{
    Q_OBJECT
public:
    enum class Action
    {
        Receive,
        Message,
        Call,
    };
    // Which side's actions are revealed.
    enum class Reveal
    {
        None,
        Start,
        End,
    };

    DailyInstallmentCard(DailyListKind kind, QWidget* parent = nullptr);

    // Shows `row`; a new row closes revealed actions and sets the box without animation.
    void setRow(const RowMap& row, bool selected, const QDateTime& now);
    const RowMap& row() const { return m_row; }
    QString id() const { return m_row.text(QStringLiteral("id")); }

    // Called with the card's id on a tap (toggle), on the box (new value) and on an action.
    std::function<void(const QString& id)> onTap;
    std::function<void(const QString& id, bool selected)> onSelect;
    std::function<void(const RowMap& row, Action action)> onAction;

    Reveal reveal() const { return m_reveal; }
    void setReveal(Reveal reveal);
    // The actions each side holds, in reading order.
    QList<Action> actions(Reveal side) const;
    static QString actionText(Action action);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void rebuild(const QDateTime& now);
    QWidget* buildActions(Reveal side);
    int paneWidth(Reveal side) const;
    // The face's shift towards the end side (positive: start actions show), in pixels.
    void setOffset(int offset);
    void place();
    void run(Action action);

    const DailyListKind m_kind;
    RowMap m_row;
    bool m_selected = false;
    QWidget* m_track; // clips the sliding face and the actions to the card's box
    QWidget* m_startPane;
    QWidget* m_endPane;
    class CardFace* m_face;
    QVBoxLayout* m_content = nullptr;
    views::SelectionCheckbox* m_box = nullptr;
    Reveal m_reveal = Reveal::None;
    int m_offset = 0;
    QVariantAnimation* m_slide;
    QPoint m_pressAt;
    int m_pressOffset = 0;
    bool m_pressed = false;
    bool m_dragging = false;
};

// The late list's card.
class LateInstallmentCard : public DailyInstallmentCard
{
    Q_OBJECT
public:
    explicit LateInstallmentCard(QWidget* parent = nullptr)
        : DailyInstallmentCard(DailyListKind::Late, parent)
    {}
};

// The due-today list's card.
class DueTodayInstallmentCard : public DailyInstallmentCard
{
    Q_OBJECT
public:
    explicit DueTodayInstallmentCard(QWidget* parent = nullptr)
        : DailyInstallmentCard(DailyListKind::DueToday, parent)
    {}
};

} // namespace velto::home
