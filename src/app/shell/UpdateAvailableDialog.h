#pragma once

#include "ui/Page.h"

class QToolButton;

namespace velto {
struct AppContext;
}

namespace velto::ui {
class MaxWidthBox;
}

namespace velto::app {

// The full page that offers the newer version: the release notes, the button that opens the
// update link outside, and "لاحقًا". Closing it (the close button or "لاحقًا") gives true.
class UpdateAvailableDialog : public ui::Page
{
    Q_OBJECT
public:
    // Windows at least this wide show the notes beside the title; narrower ones one column.
    static constexpr int twoColumnMinWidth = 1000;
    // The page's content stands centred in the window, at most this wide. Beside the title the
    // notes and the update button need the card's whole width: in 600 pixels the button's label
    // was cut, so the two-column page takes the card's own limit.
    static constexpr int contentMaxWidth = 600;
    static constexpr int cardMaxWidth = 880;

    UpdateAvailableDialog(AppContext& context, QString notes, QString link, QWidget* parent = nullptr);

    bool twoColumns() const { return m_twoColumns; }
    QString link() const { return m_link; }

    // Going back is the close button's "later".
    bool goBack() override { return finish(true); }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void build(bool twoColumns);
    void openLink();
    void placeCloseButton();
    QWidget* notesView(bool scrolling, QWidget* parent) const;

    AppContext& m_context;
    QString m_notes;
    QString m_link;
    bool m_twoColumns = false;
    bool m_built = false;
    ui::MaxWidthBox* m_box = nullptr;
    QToolButton* m_close = nullptr;
};

} // namespace velto::app
