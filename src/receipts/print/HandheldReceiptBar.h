#pragma once

#include <QWidget>

class QAction;
class QMenu;
class QPushButton;
class QToolButton;

namespace velto::ui {
class Page;
class ToggleSwitch;
} // namespace velto::ui

namespace velto::receipts {

// The white bar of the handheld receipt screen: at its start the built-in printer switch with its
// label "طابعة داخلية" (a tap on the label toggles too), at its end "واتساب", "مشاركة" and the
// printer icon with the width menu. It reports what the merchant asks for and shows what it is
// told: a switch moved or a width chosen stays as it was until `showChoices` says otherwise.
class HandheldReceiptBar : public QWidget
{
    Q_OBJECT
public:
    explicit HandheldReceiptBar(QWidget* parent = nullptr);

    ui::ToggleSwitch* builtInSwitch() const { return m_switch; }
    QPushButton* builtInLabel() const { return m_label; }
    QPushButton* whatsAppButton() const { return m_whatsApp; }
    QPushButton* shareButton() const { return m_share; }
    QToolButton* widthButton() const { return m_widthButton; }
    QMenu* widthMenu() const { return m_menu; }
    // The menu's entries: "طباعة 58 ملم" (384 dots) and "طباعة 80 ملم" (576 dots).
    QAction* narrowEntry() const { return m_narrow; }
    QAction* wideEntry() const { return m_wide; }

    void showChoices(bool builtInPrinter, int receiptWidth);
    // Puts the back arrow of `page` before everything else.
    void addBackButton(ui::Page* page);

signals:
    void builtInPrinterAsked(bool on);
    void widthAsked(int width);
    void whatsAppAsked();
    void shareAsked();

private:
    ui::ToggleSwitch* m_switch;
    QPushButton* m_label;
    QPushButton* m_whatsApp;
    QPushButton* m_share;
    QToolButton* m_widthButton;
    QMenu* m_menu;
    QAction* m_narrow;
    QAction* m_wide;
};

} // namespace velto::receipts
