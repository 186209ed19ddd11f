#pragma once

#include <QColor>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

namespace velto::ui {

// The moving picture of a dialog, drawn by us: an icon on a tinted disc inside a square of `size`
// pixels. `Once` grows it into place when it is first shown; `Repeat` lets it breathe, the disc
// swelling and a ring spreading from it, for as long as it is shown.
class IconFigure : public QWidget
{
    Q_OBJECT
public:
    enum class Motion
    {
        Still,
        Once,
        Repeat
    };

    IconFigure(const QString& icon, const QColor& colour, int size, Motion motion, QWidget* parent = nullptr);

    Motion motion() const { return m_motion; }
    bool isMoving() const { return m_animation.state() == QAbstractAnimation::Running; }

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    QString m_icon;
    QColor m_colour;
    Motion m_motion;
    bool m_played = false;
    qreal m_phase = 1;
    QVariantAnimation m_animation;
};

} // namespace velto::ui
