#pragma once

#include "settings/SettingsTiles.h"

#include <QAbstractButton>

class QLabel;
class QStackedLayout;

namespace velto::ui {
class BusyIndicator;
}

namespace velto::settings {

// One tile of the settings tab: a card with the icon in a circle of the tile's accent colour, the
// title in bold, the subtitle in smaller grey text and a forward arrow. While its window is being
// opened the card holds only a small progress ring and takes no taps.
class SettingsTileCard : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SettingsTileCard(const SettingsTileEntry& entry, QWidget* parent = nullptr);

    const SettingsTileEntry& entry() const { return m_entry; }
    void setOpening(bool opening);
    bool isOpening() const { return m_opening; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    SettingsTileEntry m_entry;
    bool m_opening = false;
    QStackedLayout* m_faces;
    QWidget* m_content;
    QWidget* m_progress;
    QLabel* m_title;
    QLabel* m_subtitle;
};

} // namespace velto::settings
