#pragma once

#include "ui/Page.h"

#include <QPointer>

class QPushButton;
class QVariantAnimation;

namespace velto {
struct AppContext;
}

namespace velto::app {

// The account settings page: two entries, each opening its form in a panel over the lower part.
class AccountSettingsScreen : public ui::Page
{
    Q_OBJECT
public:
    explicit AccountSettingsScreen(AppContext& context, QWidget* parent = nullptr);

    // "login", "profile" or empty.
    QString openKind() const { return m_kind; }
    void toggleSettingsPanel(const QString& kind);
    QWidget* panel() const { return m_panel; }
    QPushButton* entry(const QString& kind) const;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void placePanel();

    AppContext& m_context;
    QString m_kind;
    QWidget* m_barrier;
    QPointer<QWidget> m_panel;
    QVariantAnimation* m_fade;
    QPushButton* m_loginEntry;
    QPushButton* m_profileEntry;
};

} // namespace velto::app
