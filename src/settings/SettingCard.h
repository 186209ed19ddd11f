#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace velto::settings {

class OnOffToggle;

// One card of the general settings sheet: the bold title, a grey description where it has one,
// and its switch below them; a card may hold more under the switch (the days field).
class SettingCard : public QWidget
{
    Q_OBJECT
public:
    SettingCard(const QString& title, const QString& description, bool on, const QString& knobIcon = {},
                QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* descriptionLabel() const { return m_description; }
    OnOffToggle* toggle() const { return m_toggle; }
    // Where a card's further content goes, under its switch.
    QVBoxLayout* body() const { return m_body; }

    void setTitle(const QString& title);
    void setDescription(const QString& description);

private:
    QLabel* m_title;
    QLabel* m_description;
    OnOffToggle* m_toggle;
    QVBoxLayout* m_body;
};

} // namespace velto::settings
