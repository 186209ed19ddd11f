#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QVariantAnimation>

class QLabel;

namespace velto {
class ProgressRing;
}

namespace velto::home {

// One report of the print reports sheet: a round badge with the report's icon, its title over its
// description and a trailing arrow. While the report runs the badge grows from 40 to 48 pixels, takes
// a light shade of the report's colour and spins in place of the icon.
class ReportChoiceRow : public QAbstractButton
{
    Q_OBJECT
public:
    ReportChoiceRow(const QString& icon, const QColor& colour, const QString& title,
                    const QString& description, bool mirrorIcon, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // The badge's diameter now (40 idle, 48 running, between while it grows).
    int badgeDiameter() const { return int(m_diameter); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeBadge();
    void drawIcons();

    QString m_iconName;
    QColor m_colour;
    bool m_mirrorIcon = false;
    bool m_busy = false;
    qreal m_diameter = 40;
    QWidget* m_badge = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_arrow = nullptr;
    ProgressRing* m_spinner = nullptr;
    QVariantAnimation m_grow;
};

} // namespace velto::home
