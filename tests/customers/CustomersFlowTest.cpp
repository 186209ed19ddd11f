// The customers tab driven as a merchant uses it, over the embedded store and real files: an
// account opened with two photos, found by its name, edited, linked to the portal, its photos
// viewed, and deleted. Each step goes on from where the one before it left the window.
#include "customers/AttachmentCell.h"
#include "customers/AttachmentGrid.h"
#include "customers/CustomerAttachmentsScreen.h"
#include "customers/CustomerAttachmentsSheet.h"
#include "customers/CustomerAttachmentsState.h"
#include "customers/CustomerCard.h"
#include "customers/CustomerDeleteConfirmDialog.h"
#include "customers/CustomerEditScreen.h"
#include "customers/CustomerEditState.h"
#include "customers/CustomerFormBody.h"
#include "customers/CustomerFormScreen.h"
#include "customers/CustomerPortalLinkDialog.h"
#include "customers/CustomerPortalLinkSheet.h"
#include "customers/CustomersScreen.h"
#include "customers/CustomersState.h"
#include "customers/ImageSourceSheet.h"
#include "customers/PortalCodeBoxes.h"
#include "platform/Files.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"
#include "support/TestPhotos.h"
#include "support/TestWindow.h"
#include "ui/BusyButton.h"
#include "ui/LabelledField.h"
#include "ui/Navigator.h"
#include "ui/Overlays.h"
#include "ui/SnackBar.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace velto;
using namespace velto::customers;
using velto::test::shoot;

namespace {

const QString kMerchantPhone = QStringLiteral("7701234567");
const QString kPassword = QStringLiteral("Secret-123");
// The capital K matters: the search step finds this name by "arim" and must not find it by
// "karim".
const QString kName = QStringLiteral("Karim كريم");
const QString kPhone = QStringLiteral("07501234567");
const QString kAddress = QStringLiteral("بغداد - الكرادة");

// The machine's files, with the temporary folder in the test's own folder so that the copies the
// edit screen writes can be counted.
class FolderFiles : public DesktopFiles
{
public:
    // Only the temporary folder is replaced; everything else still goes through DesktopFiles to
    // the real disk.
    explicit FolderFiles(QString folder) : m_folder(std::move(folder)) {}
    QString temporaryDirectory() const override { return m_folder; }

private:
    QString m_folder;
};

// A camera-like photo written to `path` in `format`.
void writePhoto(const QString& path, QSize size, int hue, const char* format)
{
    // QVERIFY returns from the function it stands in, which is why this helper returns void.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(test::photoBytes(hue, size, format)) > 0);
}

// The format and size of a stored slot's photo.
struct StoredPhoto
{
    QByteArray format;
    QSize size;
};

// Decodes a slot's base64 text back into an image. An empty or unreadable slot gives an empty
// format and a 0 x 0 size, which fails the comparisons instead of stopping the test.
StoredPhoto storedPhoto(const QVariant& slot)
{
    QByteArray bytes = QByteArray::fromBase64(slot.toString().toLatin1());
    // The buffer reads from `bytes` in place and the reader from the buffer, so all three must
    // live until the image is read.
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    // Asked before read(): the format is detected from the data still ahead in the device.
    const QByteArray format = reader.format();
    return {format, reader.read().size()};
}

// Sends one key click per character, with the character as the event's text and no real key code,
// so Arabic letters go in the same way as digits. The text lands at the cursor and replaces only a
// selection; a field that already holds text must be cleared or selected first.
void type(QWidget* w, const QString& text)
{
    w->setFocus();
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

void click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// The room a card's action button keeps for its label: its width less the 6 pixels at each side,
// the icon and the 8 pixels between them.
bool labelStandsWhole(const QPushButton* button)
{
    // For example, a button 120 wide with an 18 pixel icon leaves 120 - 12 - 18 - 8 = 82 pixels,
    // so a label measuring 83 would be cut.
    const int room = button->width() - 2 * 6 - button->iconSize().width() - 8;
    return button->fontMetrics().horizontalAdvance(button->text()) <= room;
}

// Matches by the "_image_" in the name, so other files in the same folder don't count.
QStringList photoCopies(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*_image_*")}, QDir::Files);
}

} // namespace

// The tests are one sequence and depend on their order, which Qt Test takes from the order of
// declaration. Store, window and list are built once and shared; each later step first checks that
// the customer's id was recorded, so it stops at once if the account was never opened.
class CustomersFlowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::StoreFixture> m_store;
    std::unique_ptr<test::FakeContext> m_fx;
    // The context keeps a plain pointer to this object, so it must stay alive as long as the
    // screens may ask for files.
    std::unique_ptr<FolderFiles> m_files;
    std::unique_ptr<test::TestWindow> m_window;
    // Holds the source photos the picker hands out. It is kept apart from the temporary folder so
    // the originals are never counted among the edit screen's copies.
    QTemporaryDir m_gallery;
    QTemporaryDir m_temporary;
    QString m_uid;
    // Set by the first test and used by the later ones; the list stays at the bottom of their
    // path, and they return to it.
    CustomersScreen* m_list = nullptr;
    // Empty until the first test has read the saved row; the later tests compare against it.
    QString m_customerId;

    ui::Navigator* navigator() const { return m_window->navigator; }

    // Waits until a widget of type W is shown and its opening animation has run.
    template <typename W> W* shown(int settleMs = 450)
    {
        // Stays null or not yet visible until the poll succeeds; on a timeout the caller gets null
        // and checks it with QVERIFY.
        W* found = nullptr;
        const auto visible = [&] {
            found = m_window->top.findChild<W*>();
            // A closed sheet can still be in the tree and visible while it leaves. Without the
            // last check, opening the same kind of sheet twice could return the old one.
            return found && found->isVisible() && !ui::isInClosedOverlay(found);
        };
        if (!QTest::qWaitFor(visible, 3000))
            return nullptr;
        // Clicks and pictures need the widget at its final place, so the wait is longer for slower
        // openings, such as 700 ms for the delete dialog.
        QTest::qWait(settleMs);
        return found;
    }

    RowList customerRows() const
    {
        return m_store->rows(test::StoreFixture::from(QStringLiteral("customers")).select());
    }

    // A table name can't be bound as a parameter, so it is put into the SQL text within quotes;
    // callers pass fixed names.
    int count(const QString& table) const
    {
        return test::scalar(m_store->db, QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).toInt();
    }

    // Null unless exactly one row is shown, so polling it waits for the list to fill and also
    // catches a duplicate. Fetch it again after a reload instead of keeping the pointer.
    CustomerCard* onlyCard() const
    {
        if (m_list->state()->shownRows().size() != 1)
            return nullptr;
        return m_list->cardAt(0);
    }

    // Gives an empty text while no single card is shown, so it can be polled across a reload
    // without touching a null card.
    QString shownAddress() const
    {
        const CustomerCard* card = onlyCard();
        return card ? card->addressText() : QString();
    }

    // Picks one photo from the gallery through the source sheet, as the merchant does.
    void addFromGallery(CustomerAttachmentsSheet* sheet, int cell, const QString& path)
    {
        // Set before the sheet is opened, because the picker answers with these files as soon as
        // the gallery row is clicked.
        m_fx->picker.nextFiles = {path};
        const qsizetype before = sheet->attachments().size();
        click(sheet->grid()->cell(cell));
        ImageSourceSheet* source = shown<ImageSourceSheet>(350);
        QVERIFY(source);
        click(source->row(ImageSource::Gallery));
        // The photo is added some time after the click, so growth by exactly one is awaited rather
        // than assumed.
        QTRY_COMPARE(sheet->attachments().size(), before + 1);
        // The source sheet must be gone or closing before the next photo is added, or the next
        // lookup could meet this one.
        QTRY_VERIFY(!m_window->top.findChild<ImageSourceSheet*>() ||
                    ui::isInClosedOverlay(m_window->top.findChild<ImageSourceSheet*>()));
        QTest::qWait(350);
    }

private Q_SLOTS:
    // Runs once, not per test, since the steps share one store and window. The order counts: sign
    // in, build the context, replace its files, and only then create the window in which screens
    // are opened.
    void initTestCase()
    {
        ui::Theme::apply(*qApp);
        QVERIFY(m_gallery.isValid() && m_temporary.isValid());
        m_store = std::make_unique<test::StoreFixture>();
        m_uid = m_store->addMerchant(kMerchantPhone, kPassword);
        QVERIFY(m_store->signIn(kMerchantPhone, kPassword));
        QVERIFY(m_store->prefs.setText(QStringLiteral("UserID"), m_uid).ok());
        m_fx = std::make_unique<test::FakeContext>(m_store->client(), m_store->prefs, m_store->clock);
        m_files = std::make_unique<FolderFiles>(m_temporary.path());
        m_fx->context.files = m_files.get();
        // One photo is wider than 800 pixels and the other narrower, in two formats, so the first
        // test covers shrinking, enlarging and conversion to JPEG.
        writePhoto(m_gallery.filePath(QStringLiteral("front.jpg")), QSize(1280, 960), 30, "JPEG");
        writePhoto(m_gallery.filePath(QStringLiteral("id-card.png")), QSize(600, 900), 210, "PNG");
        m_window = std::make_unique<test::TestWindow>();
    }

    // Window first, then context, then store, each before what it was built on. The file object
    // and both folders go later, with the test object itself.
    void cleanupTestCase()
    {
        m_window.reset();
        m_fx.reset();
        m_store.reset();
    }

    void opensAnAccountWithTwoPhotos()
    {
        m_list = new CustomersScreen(m_fx->context);
        navigator()->push(m_list);
        QTRY_VERIFY(!m_list->state()->isLoading());
        // Waiting for loading to end comes first; the empty view is then the answer to a finished
        // query.
        QTRY_COMPARE(m_list->currentBody(), m_list->emptyView());
        QTest::qWait(550);
        shoot(&m_window->top, QStringLiteral("flow-1-empty"));

        click(m_list->newAccountButton());
        auto* form = qobject_cast<CustomerFormScreen*>(navigator()->top());
        QVERIFY(form);
        QTest::qWait(900); // the form's entrance
        CustomerFormBody* body = form->body();
        type(body->field(QStringLiteral("cust_name"))->edit(), kName);
        type(body->field(QStringLiteral("cust_phone"))->edit(), kPhone);

        click(body->attachmentsButton());
        auto* sheet = shown<CustomerAttachmentsSheet>();
        QVERIFY(sheet);
        addFromGallery(sheet, 0, m_gallery.filePath(QStringLiteral("front.jpg")));
        addFromGallery(sheet, 1, m_gallery.filePath(QStringLiteral("id-card.png")));
        // Photos fill the grid from the front, and the cell after the last one offers the next:
        // two photos give Photo, Photo, AddPhoto.
        QCOMPARE(sheet->grid()->cell(0)->look(), AttachmentCell::Look::Photo);
        QCOMPARE(sheet->grid()->cell(1)->look(), AttachmentCell::Look::Photo);
        QCOMPARE(sheet->grid()->cell(2)->look(), AttachmentCell::Look::AddPhoto);
        shoot(&m_window->top, QStringLiteral("flow-1-sheet"));
        click(sheet->findChild<QPushButton*>(QStringLiteral("saveAttachments")));
        QTRY_COMPARE(m_window->host->modalCount(), 0);
        // The attachments go back to the form when the sheet is saved, but the row is written only
        // by the form's own save button below.
        QCOMPARE(body->attachmentsButton()->text(), QStringLiteral("تمت إضافة المرفقات"));
        shoot(&m_window->top, QStringLiteral("flow-1-form"));

        click(body->saveButton());
        QTRY_COMPARE(navigator()->top(), m_list);
        QTRY_VERIFY(onlyCard());
        CustomerCard* card = onlyCard();
        QCOMPARE(card->nameText(), kName);
        // The card wraps the phone in direction marks so it reads correctly among Arabic text; the
        // stored row checked below holds it plain.
        QCOMPARE(card->phoneText(), ui::leftToRightIsolate(kPhone));
        QCOMPARE(card->countText(), QStringLiteral("0"));
        // The wide card's larger labels stand whole on its buttons, beside their icons.
        QVERIFY(card->isWide());
        for (const QPushButton* button :
             {card->linkButton(), card->attachmentsButton(), card->deleteButton()})
            QVERIFY2(labelStandsWhole(button), qPrintable(button->text()));

        const RowList rows = customerRows();
        QCOMPARE(rows.size(), 1);
        const RowMap& row = rows.first();
        m_customerId = row.text(QStringLiteral("id"));
        QCOMPARE(card->customerId(), m_customerId);
        QCOMPARE(row.text(QStringLiteral("user_id")), m_uid);
        QCOMPARE(row.text(QStringLiteral("cust_name")), kName);
        QCOMPARE(row.text(QStringLiteral("cust_phone")), kPhone);
        QCOMPARE(row.text(QStringLiteral("type")), QStringLiteral("حساب عميل"));
        const StoredPhoto first = storedPhoto(row.value(QStringLiteral("image1")));
        const StoredPhoto second = storedPhoto(row.value(QStringLiteral("image2")));
        QCOMPARE(first.format, QByteArray("jpeg"));
        // Stored photos are 800 wide with their proportions kept: 1280 x 960 becomes 800 x 600, as
        // 960 * 800 / 1280 = 600.
        QCOMPARE(first.size, QSize(800, 600));
        QCOMPARE(second.format, QByteArray("jpeg"));
        // The narrower one is enlarged by the same rule: 900 * 800 / 600 = 1200. It was a PNG and
        // is stored as JPEG.
        QCOMPARE(second.size, QSize(800, 1200));
        QVERIFY(row.text(QStringLiteral("image3")).isEmpty());
        QTest::qWait(300);
        shoot(&m_window->top, QStringLiteral("flow-1-list"));
    }

    void findsTheCardByPartOfItsName()
    {
        QVERIFY(!m_customerId.isEmpty());
        QLineEdit* search = m_list->searchEdit();
        // A piece from the middle of the name, so a match on its beginning alone would fail.
        type(search, QStringLiteral("arim"));
        // Waits for the text to reach the state first; otherwise the loading check could be
        // answered by the state from before the search.
        QTRY_COMPARE(m_list->state()->searchText(), QStringLiteral("arim"));
        QTRY_VERIFY(!m_list->state()->isLoading());
        QTRY_VERIFY(onlyCard());
        QCOMPARE(onlyCard()->customerId(), m_customerId);
        shoot(&m_window->top, QStringLiteral("flow-2-found"));

        // The search keeps letter case.
        search->clear();
        type(search, QStringLiteral("karim"));
        QTRY_VERIFY(!m_list->state()->isLoading());
        QTRY_COMPARE(m_list->currentBody(), m_list->emptyView());
        QVERIFY(m_list->state()->shownRows().isEmpty());

        // Clears the filter so that the next test finds the single card again.
        search->clear();
        QTRY_VERIFY(!m_list->state()->isLoading());
        QTRY_VERIFY(onlyCard());
    }

    void editsAddressAndRemovesAPhoto()
    {
        QVERIFY(!m_customerId.isEmpty());
        CustomerCard* card = onlyCard();
        QVERIFY(card);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 20));
        // A guarded pointer, because the screen is destroyed after it closes and the end of this
        // test checks that it was.
        QPointer<CustomerEditScreen> edit;
        QTRY_VERIFY((edit = qobject_cast<CustomerEditScreen*>(navigator()->top())));
        // Set up before anything is saved, so it can prove that saving asks to close exactly once.
        QSignalSpy saved(edit->state(), &CustomerEditState::closeRequested);
        QTRY_VERIFY(!edit->state()->loading());
        QTest::qWait(900);
        CustomerFormBody* body = edit->body();
        QCOMPARE(body->field(QStringLiteral("cust_name"))->edit()->text(), kName);
        QCOMPARE(body->field(QStringLiteral("cust_phone"))->edit()->text(), kPhone);
        QCOMPARE(edit->state()->fields().attachments().size(), 2);
        // On loading, the edit screen writes each stored photo out as a file: two photos, two
        // copies.
        QCOMPARE(photoCopies(m_temporary.path()).size(), 2);
        shoot(&m_window->top, QStringLiteral("flow-3-edit"));

        click(body->attachmentsButton());
        auto* sheet = shown<CustomerAttachmentsSheet>();
        QVERIFY(sheet);
        QCOMPARE(sheet->grid()->cell(0)->look(), AttachmentCell::Look::Photo);
        QCOMPARE(sheet->grid()->cell(1)->look(), AttachmentCell::Look::Photo);
        QCOMPARE(sheet->grid()->cell(2)->look(), AttachmentCell::Look::AddPhoto);
        shoot(&m_window->top, QStringLiteral("flow-3-sheet"));
        // Removing the first photo moves the second into its place, so cell 1 turns from Photo to
        // AddPhoto.
        click(sheet->grid()->cell(0)->removeBadge());
        QCOMPARE(sheet->attachments().size(), 1);
        QCOMPARE(sheet->grid()->cell(1)->look(), AttachmentCell::Look::AddPhoto);
        click(sheet->findChild<QPushButton*>(QStringLiteral("saveAttachments")));
        QTRY_COMPARE(m_window->host->modalCount(), 0);

        QLineEdit* address = body->field(QStringLiteral("cust_address"))->edit();
        // Typing then replaces whatever address the field was loaded with, instead of adding to
        // it.
        address->selectAll();
        type(address, kAddress);
        shoot(&m_window->top, QStringLiteral("flow-3-edited"));
        click(body->saveButton());
        QTRY_COMPARE(navigator()->top(), m_list);
        QCOMPARE(saved.size(), 1);
        // The list reads the accounts again after a saved change.
        QTRY_COMPARE(shownAddress(), kAddress);

        const RowList rows = customerRows();
        QCOMPARE(rows.size(), 1);
        const RowMap& row = rows.first();
        QCOMPARE(row.text(QStringLiteral("cust_address")), kAddress);
        QCOMPARE(row.text(QStringLiteral("cust_name")), kName);
        // The second photo moved up into the first slot; the others are empty.
        const StoredPhoto kept = storedPhoto(row.value(QStringLiteral("image1")));
        QCOMPARE(kept.format, QByteArray("jpeg"));
        QCOMPARE(kept.size.width(), 800);
        // The size tells which photo was kept: 800 x 1200 is the portrait one, the removed one was
        // 800 x 600. It also shows that a stored photo keeps its size when saved again.
        QCOMPARE(kept.size, QSize(800, 1200));
        // Slots are numbered from 1 to 9 in the table, unlike the grid's cells, which count from
        // 0.
        for (int slot = 2; slot <= 9; ++slot)
            QVERIFY2(row.text(QStringLiteral("image%1").arg(slot)).isEmpty(),
                     qPrintable(QString::number(slot)));
        // The edit screen's copies go with it.
        QTRY_VERIFY(edit.isNull());
        QTRY_VERIFY(photoCopies(m_temporary.path()).isEmpty());
        shoot(&m_window->top, QStringLiteral("flow-3-list"));
    }

    void linksThePortalAccount()
    {
        QVERIFY(!m_customerId.isEmpty());
        QVERIFY(onlyCard());
        click(onlyCard()->linkButton());
        auto* sheet = shown<CustomerPortalLinkSheet>();
        QVERIFY(sheet);
        auto* action = qobject_cast<QPushButton*>(sheet->actionButton());
        QVERIFY(action);
        QCOMPARE(action->text(), QStringLiteral("ربط الحساب"));
        shoot(&m_window->top, QStringLiteral("flow-4-sheet"));
        click(action);
        auto* dialog = shown<CustomerPortalLinkDialog>();
        QVERIFY(dialog);
        type(dialog->boxes()->edit(), QStringLiteral("4821"));
        QTest::qWait(250);
        shoot(&m_window->top, QStringLiteral("flow-4-code"));
        click(dialog->confirmButton());
        QTRY_COMPARE(m_window->host->modalCount(), 0);

        QCOMPARE(
            test::scalar(m_store->db,
                         QStringLiteral("SELECT is_active FROM customer_links WHERE customer_table_id = ?"),
                         {m_customerId})
                .toInt(),
            1);
        // Linking writes the portal account as well as the link, and only one of it.
        QCOMPARE(count(QStringLiteral("customer_accounts")), 1);
        // The success message, shown while the sheet still stood, goes down with it.
        const QPointer<ui::SnackBar> bar = m_window->host->currentSnackBar();
        QVERIFY(bar);
        QCOMPARE(bar->text(), QStringLiteral("تم ربط الحساب بنجاح"));
        // QRect::bottom() is the last row inside the rectangle, so in a window 800 high a bar
        // resting on the edge has bottom 799. The guarded pointer is tested again at each poll, as
        // the bar may go meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(bar && bar->geometry().bottom() + 1 == m_window->top.height(), 2000);
        QTest::qWait(200);
        shoot(&m_window->top, QStringLiteral("flow-4-linked"));

        QTest::qWait(600); // the sheet's leaving
        click(onlyCard()->linkButton());
        sheet = shown<CustomerPortalLinkSheet>();
        QVERIFY(sheet);
        // The sheet is opened a second time to show that the link is read back from the store, so
        // its labels are gathered anew.
        QStringList texts;
        for (const QLabel* label : sheet->findChildren<QLabel*>())
            if (label->isVisibleTo(sheet))
                texts << label->text();
        QVERIFY2(texts.contains(QStringLiteral("الحساب مرتبط مسبقًا")), qPrintable(texts.join(u'|')));
        shoot(&m_window->top, QStringLiteral("flow-4-reopened"));
        click(sheet->closeButton());
        QTRY_COMPARE(m_window->host->modalCount(), 0);
    }

    void viewsTheOnePhoto()
    {
        QVERIFY(!m_customerId.isEmpty());
        QVERIFY(onlyCard());
        click(onlyCard()->attachmentsButton());
        CustomerAttachmentsScreen* viewer = nullptr;
        QTRY_VERIFY((viewer = qobject_cast<CustomerAttachmentsScreen*>(navigator()->top())));
        QTRY_VERIFY(!viewer->state()->isLoading());
        QCOMPARE(viewer->grid()->cell(0)->look(), AttachmentCell::Look::Photo);
        // The eight empty cells read NoImage here, where the sheet offered AddPhoto: the viewer
        // shows photos but takes none.
        for (int i = 1; i < 9; ++i)
            QCOMPARE(viewer->grid()->cell(i)->look(), AttachmentCell::Look::NoImage);
        QTest::qWait(200);
        shoot(&m_window->top, QStringLiteral("flow-5-viewer"));
        click(viewer->findChild<QToolButton*>(QStringLiteral("backButton")));
        QTRY_COMPARE(navigator()->top(), m_list);
        // The list must also drop its note that the viewer is open, not just come back to the top.
        QTRY_VERIFY(!m_list->state()->attachmentsOpen());
    }

    void deletesTheAccount()
    {
        QVERIFY(!m_customerId.isEmpty());
        QVERIFY(onlyCard());
        click(onlyCard()->deleteButton());
        auto* dialog = shown<CustomerDeleteConfirmDialog>(700);
        QVERIFY(dialog);
        shoot(&m_window->top, QStringLiteral("flow-6-confirm"));
        click(dialog->confirmButton());
        QTRY_COMPARE(m_window->host->modalCount(), 0);
        QTRY_VERIFY(m_list->state()->shownRows().isEmpty());
        QTRY_COMPARE(m_list->currentBody(), m_list->emptyView());
        QVERIFY(customerRows().isEmpty());
        // Deleting the customer takes its portal link along, so no link is left pointing at a
        // missing row.
        QCOMPARE(count(QStringLiteral("customer_links")), 0);
        QTest::qWait(550);
        shoot(&m_window->top, QStringLiteral("flow-6-deleted"));
    }
};

// Provides main() with a QApplication, which the widgets need before the first of them is created.
QTEST_MAIN(CustomersFlowTest)
#include "CustomersFlowTest.moc"
