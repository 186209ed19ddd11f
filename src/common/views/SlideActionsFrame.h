#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;
class QVariantAnimation;

namespace velto::views {

// A card whose actions wait at its sides: dragging the card sideways reveals them as on a touch
// screen, and a right click opens them as a menu. Each side holds its actions over a share of the
// card's width; pressing one closes the slide and runs it. A plain click on the card reports a tap.
class SlideActionsFrame : public QWidget
{
    Q_OBJECT
public:
    struct Action
    {
        QString text;
        QString icon; // a Material icon name
        QColor colour;
        std::function<void()> run;
    };
    enum class Side
    {
        None,
        Start,
        End,
    };

    // `face` is the card itself; the frame takes it.
    explicit SlideActionsFrame(QWidget* face, QWidget* parent = nullptr);

    void setActions(Side side, QList<Action> actions, qreal widthShare);
    Side reveal() const { return m_reveal; }
    void setReveal(Side side);
    QWidget* face() const { return m_face; }
    // The button of an action (for tests), null when there is none.
    QPushButton* actionButton(Side side, int index) const;
    // Closes the slide and runs the action.
    void runAction(Side side, int index);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void tapped();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Pane
    {
        QWidget* widget = nullptr;
        QList<Action> actions;
        QList<QPushButton*> buttons;
        qreal share = 0;
    };
    Pane& pane(Side side) { return side == Side::Start ? m_start : m_end; }
    const Pane& pane(Side side) const { return side == Side::Start ? m_start : m_end; }
    int paneWidth(Side side) const;
    void setOffset(int offset);
    void place();

    QWidget* m_face;
    Pane m_start;
    Pane m_end;
    Side m_reveal = Side::None;
    int m_offset = 0; // positive: the start side's actions show
    QVariantAnimation* m_slide;
    bool m_pressed = false;
    bool m_dragging = false;
    QPoint m_pressAt;
    int m_pressOffset = 0;
};

} // namespace velto::views
