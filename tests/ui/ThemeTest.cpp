/*
 * Checks what the theme gives the whole application: its fonts, colours, icons, Arabic standard
 * texts and right-to-left default. The theme is applied once before the first test, and the tests
 * read its effect back from the application, from fonts and from newly made widgets. A few also
 * draw widgets and pass them to keepPicture, which checks nothing and can never fail a test. The
 * last test puts a page, a snack bar, a sheet and a date picker together for such pictures.
 */
#include "ui/Theme.h"

#include "ui/DatePicker.h"
#include "ui/Icons.h"
#include "ui/Navigator.h"
#include "ui/OverlayLayer.h"
#include "ui/Overlays.h"
#include "ui/Page.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace velto::ui;

namespace {

// Pictures for a person to look at: written only when VELTO_UI_GRAB_DIR names a folder.
void keepPicture(QWidget* widget, const char* name)
{
    // An unset variable reads as an empty string, so an ordinary run writes nothing. The folder
    // must already exist, as saving a pixmap does not create it.
    const QString folder = qEnvironmentVariable("VELTO_UI_GRAB_DIR");
    if (!folder.isEmpty())
        widget->grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// Looks for one pixel more than half opaque, so faint edge pixels do not count. It only tells
// something about pictures with a transparent background.
bool hasInk(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                return true;
    return false;
}

} // namespace

class ThemeTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Theme::apply(*qApp); }

    void blendMovesEachChannel_data()
    {
        // Each channel moves on its own. Red goes from 32 to 160, so halfway is 96 (0x60); at -1
        // it would be 32 - 128 = -96 and is held at 0, while blue would be 240 + 112 = 352 and is
        // held at 255.
        QTest::addColumn<qreal>("t");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("at the start") << 0.0 << QColor(0x20, 0x80, 0xF0);
        QTest::newRow("halfway") << 0.5 << QColor(0x60, 0x60, 0xB8);
        QTest::newRow("at the end") << 1.0 << QColor(0xA0, 0x40, 0x80);
        // A pager dragged back past its page: the blend goes on outwards but stays a colour.
        QTest::newRow("before the start, kept in range") << -1.0 << QColor(0x00, 0xC0, 0xFF);
    }
    void blendMovesEachChannel()
    {
        QFETCH(qreal, t);
        QFETCH(QColor, expected);
        const QColor got = Theme::blend(QColor(0x20, 0x80, 0xF0), QColor(0xA0, 0x40, 0x80), t);
        // The names compare the channels as eight-bit hex values, so finer rounding inside QColor
        // does not matter. They leave alpha out, which is why it is checked apart.
        QCOMPARE(got.name(), expected.name());
        QCOMPARE(got.alpha(), 255);
    }

    void fontsComeFromTheProgram()
    {
        const QStringList families = QFontDatabase::families();
        QVERIFY(families.contains(QStringLiteral("Tajawal")));
        QVERIFY(families.contains(QStringLiteral("Material Icons")));
        QLabel label(QStringLiteral("تطبيق فيلتو"));
        // QFontInfo tells which font was really matched, while label.font() only repeats what was
        // asked for and would look right even if the font were absent.
        QCOMPARE(QFontInfo(label.font()).family(), QStringLiteral("Tajawal"));
        QCOMPARE(label.font().families(), (QStringList{"Tajawal", "Noto Sans Arabic", "Noto Color Emoji"}));
        QCOMPARE(QFontInfo(Theme::pixelFont(18, QFont::Bold)).family(), QStringLiteral("Tajawal"));
    }

    // The signs of the texts ("✅ تم") come from the colour emoji font, the last family, and not
    // as empty boxes: the check mark is drawn in colour beside the grey Arabic word.
    void emojiAreDrawnInColour()
    {
        // Families are tried in order, so the emoji font comes last and serves only the characters
        // the text fonts lack.
        QCOMPARE(Theme::fontFamilies().last(), QStringLiteral("Noto Color Emoji"));
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji")));
        QLabel label(QStringLiteral("✅ تم"));
        label.setFont(Theme::pixelFont(28));
        label.adjustSize();
        keepPicture(&label, "emoji");
        const QImage image = label.grab().toImage();
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The condition adds 1 or 0. Grey letters and their soft edges have little
                // saturation, and very dark pixels are left out because their hue means little.
                coloured += c.hsvSaturation() > 120 && c.value() > 80;
            }
        QVERIFY2(coloured > 50, qPrintable(QString::number(coloured)));
    }

    void standardControlsSpeakArabic()
    {
        // Qt takes the texts of these buttons from its translations; with none loaded they would
        // stay English, with or without the mnemonic sign.
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        const QString cancel = box.button(QDialogButtonBox::Cancel)->text();
        QVERIFY2(cancel != QStringLiteral("Cancel") && cancel != QStringLiteral("&Cancel"),
                 qPrintable(cancel));
        // Being different from English is not enough, as a translation into another language would
        // pass the check above.
        QVERIFY(cancel.contains(QChar(0x0644))); // an Arabic letter
    }

    void rightToLeftPutsTheFirstWidgetRight()
    {
        QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);
        // Given no direction of its own, so the order below shows the application's default at
        // work.
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        auto* label = new QLabel(QStringLiteral("الاسم:"));
        auto* field = new QLineEdit;
        auto* save = new QPushButton(QStringLiteral("حفظ"));
        layout->addWidget(label);
        layout->addWidget(field);
        layout->addWidget(save);
        row.resize(500, 60);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        // The layout is mirrored: the widget added first gets the largest x.
        QVERIFY(label->x() > field->x());
        QVERIFY(field->x() > save->x());
        keepPicture(&row, "rtl-row");
    }

    void colours()
    {
        QCOMPARE(Theme::primary.name(), QStringLiteral("#009688"));
        QCOMPARE(qApp->palette().color(QPalette::Window), QColor(Qt::white));
        // The style sheet carries its colours as text, so this catches it drifting away from
        // Theme::primary.
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("#009688")));
    }

    void iconsDrawTheirGlyph_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"home", "receipt_long", "payments", "settings", "visibility_off",
                                 "check_circle", "calendar_today", "wifi_off", "chat", "feedback"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void iconsDrawTheirGlyph()
    {
        QFETCH(QString, name);
        const QImage image = iconPixmap(name, Qt::black, 32, 1).toImage();
        QCOMPARE(image.size(), QSize(32, 32));
        QVERIFY(hasInk(image));
        // One glyph, not the name spelled in letters: the name drawn as text would be far wider.
        QFontMetrics metrics(iconFont(32));
        // The icon font turns a whole name into one glyph by ligature. One glyph advances about
        // the font size of 32, and 40 leaves some slack; the 14 characters of "calendar_today" set
        // one by one would go well beyond it.
        QVERIFY(metrics.horizontalAdvance(name) <= 40);
        // Different names are different pictures.
        QVERIFY(image != iconPixmap(QStringLiteral("add"), Qt::black, 32, 1).toImage());
    }

    void picturesOfTheToolkit()
    {
        // Not a check of pixels: the pictures are for looking at the shaping and the direction.
        QWidget window;
        window.resize(900, 640);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* navigator = new Navigator;
        layout->addWidget(navigator);
        auto* page = new Page;
        auto* column = new QVBoxLayout(page);
        auto* title = new QLabel(QStringLiteral("العملاء المتأخرين عن الدفع"));
        title->setFont(Theme::pixelFont(22, QFont::Bold));
        column->addWidget(title);
        auto* row = new QHBoxLayout;
        row->addWidget(iconLabel(QStringLiteral("person"), Theme::primary, 24));
        row->addWidget(new QLabel(QStringLiteral("محمد عبد الله 123")));
        auto* amount = new QLineEdit(QStringLiteral("1,250,000"));
        row->addWidget(amount);
        auto* save = new QPushButton(QStringLiteral("حفظ"));
        save->setIcon(icon(QStringLiteral("check_circle"), Qt::white, 20));
        row->addWidget(save);
        column->addLayout(row);
        column->addStretch();
        navigator->push(page);
        auto* host = new OverlayHost(&window);
        // Everything is in place before the window is shown, so the first picture has the page
        // already laid out.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        amount->setFocus();
        keepPicture(&window, "page");

        host->showSnackBar({.text = QStringLiteral("تم حفظ الإعدادات بنجاح"),
                            .style = SnackBarOptions::Style::Green,
                            .icon = QStringLiteral("check_circle")});
        auto* sheetContent = new QLabel(QStringLiteral("تحديد فترة البحث"));
        sheetContent->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        host->showBottomSheet(sheetContent, {.initial = 0.4});
        showDatePicker(&window, {.initial = QDate(2025, 3, 14)});
        // The picture is taken only after the topmost layer has finished opening; the short wait
        // after it gives the rest time to settle.
        QTRY_COMPARE(host->topLayer()->progress(), 1.0);
        QTest::qWait(300);
        keepPicture(&window, "overlays");
        // One call for the date picker and one for the sheet under it. The count is awaited
        // because closing may take a moment.
        host->closeTop();
        host->closeTop();
        QTRY_COMPARE(host->modalCount(), 0);
    }
};

QTEST_MAIN(ThemeTest)
#include "ThemeTest.moc"
