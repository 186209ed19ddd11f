#pragma once

#include "ui/PushButton.h"

#include <QIcon>

namespace velto {
class ProgressRing;
}

namespace velto::views {

// A button whose label and icon give way, while its work runs, to a working text with a small
// turning ring in the icon's place ("جاري الحفظ..."). Whether it takes clicks meanwhile is the
// caller's to say (setEnabled).
class WorkingButton : public ui::PushButton
{
    Q_OBJECT
public:
    WorkingButton(const QString& text, const QString& workingText, const QIcon& icon,
                  const QColor& ringColour, QWidget* parent = nullptr);

    bool isWorking() const { return m_working; }
    void setWorking(bool working);
    // The label of the idle button.
    void setIdleText(const QString& text);
    QWidget* ring() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeRing();

    QString m_text;
    QString m_workingText;
    QIcon m_icon;
    ProgressRing* m_ring;
    bool m_working = false;
};

} // namespace velto::views
