#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QWidget>

class QBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace velto {
struct AppContext;
}

namespace velto::settings {

class ReceiptInfoState;
class ReportImageCard;
enum class ReportImageSlot;

// The receipt data's way in (`loadPrintSettings`): reads the merchant's row and shows the editor
// over `anchor`'s window; completes when the editor closes. Nothing opens without a signed-in
// merchant or when the row cannot be read.
QCoro::Task<> loadPrintSettings(QWidget* anchor, AppContext& context, QColor accent);

// The receipt data editor: the two report images, the store's name, phones and note, and the
// buttons to go back or save. The images stand side by side when their card is 560 pixels wide or
// more, one above the other below that.
class ReceiptInfoEditor : public QWidget
{
    Q_OBJECT
public:
    // Takes `state` over (already loaded).
    ReceiptInfoEditor(ReceiptInfoState* state, QColor accent, QWidget* parent = nullptr);

    static constexpr int sideBySideWidth = 560;
    static bool imagesSideBySide(int availableWidth) { return availableWidth >= sideBySideWidth; }

    ReceiptInfoState* state() const { return m_state; }
    ReportImageCard* imageCard(ReportImageSlot slot) const;
    QLineEdit* storeNameField() const { return m_storeName; }
    QLineEdit* phone1Field() const { return m_phone1; }
    QLineEdit* phone2Field() const { return m_phone2; }
    QPlainTextEdit* notesField() const { return m_notes; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* backButton() const { return m_back; }
    QWidget* imagesBox() const { return m_imagesBox; }

    QCoro::Task<> save();
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showImages();
    void arrangeImages();

    ReceiptInfoState* m_state;
    QWidget* m_imagesBox;
    QBoxLayout* m_imagesRow;
    ReportImageCard* m_receiptCard;
    ReportImageCard* m_documentCard;
    QLineEdit* m_storeName;
    QLineEdit* m_phone1;
    QLineEdit* m_phone2;
    QPlainTextEdit* m_notes;
    QPushButton* m_back;
    QPushButton* m_save;
};

} // namespace velto::settings
