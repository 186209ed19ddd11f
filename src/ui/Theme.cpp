/*
 * Gives the application its look: it registers the compiled-in fonts, builds fonts and the style
 * sheet from the theme's colours, and sets all of it on the QApplication. apply is the entry point
 * and loads the text fonts before it sets the application font. The icon font is left to a
 * separate call, and repeated install calls cost nothing.
 */
#include "ui/Theme.h"

#include "ui/InputDirection.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QTranslator>

#include <algorithm>

namespace velto::ui::Theme {

QColor blend(const QColor& from, const QColor& to, qreal t)
{
    // The clamp matters when `t` leaves 0–1: a channel going from 0.2 to 0.8 at t = 1.5 would
    // reach 1.1 and is held at 1.0.
    const auto mix = [t](float a, float b) { return std::clamp(a + (b - a) * float(t), 0.0f, 1.0f); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

QStringList fontFamilies()
{
    // The texts' signs ("✅", "⚠️", "❌", "⏳" …) are in neither text font: the emoji font comes
    // last so it only fills what the others lack.
    return {QStringLiteral("Tajawal"), QStringLiteral("Noto Sans Arabic"),
            QStringLiteral("Noto Color Emoji")};
}

namespace {

// Works on its own copy and leaves the size alone, so the callers set points or pixels first and
// share the family list and weight.
QFont themed(QFont f, QFont::Weight weight)
{
    f.setFamilies(fontFamilies());
    f.setWeight(weight);
    return f;
}

} // namespace

QFont font(qreal pointSize, QFont::Weight weight)
{
    QFont f;
    f.setPointSizeF(pointSize);
    return themed(f, weight);
}

QFont pixelFont(int pixelSize, QFont::Weight weight)
{
    // Qt keeps either a point size or a pixel size, and setting one drops the other, so this
    // cannot be built on top of font().
    QFont f;
    f.setPixelSize(pixelSize);
    return themed(f, weight);
}

namespace {

void addFont(const char* file)
{
    // Qt returns -1 for a font it cannot load. That is only logged: text still shows, in the next
    // family that has the characters.
    if (QFontDatabase::addApplicationFont(QString::fromLatin1(file)) < 0)
        qWarning("Theme: could not load the font %s", file);
}

} // namespace

void installTextFonts()
{
    // The static's initialiser runs on the first call and never again, even when a font failed to
    // load, so there is one attempt per run.
    static const bool installed = [] {
        addFont(":/fonts/Tajawal-Regular.ttf");
        addFont(":/fonts/Tajawal-Bold.ttf");
        return true;
    }();
    Q_UNUSED(installed);
}

void installIconFont()
{
    static const bool installed = [] {
        addFont(":/fonts/MaterialIcons-Regular.ttf");
        return true;
    }();
    Q_UNUSED(installed);
}

void installFonts()
{
    installTextFonts();
    installIconFont();
}

// Fills the numbered places from the theme's colours. A focused field's border grows from 1 to 2
// pixels while its padding shrinks from 8/12 to 7/11, so the sum stays 9/13 and the text does not
// jump on focus.
QString styleSheet()
{
    const QString p = primary.name();
    const QString pd = primaryDark.name();
    const QString g = grey.name();
    const QString muted = mutedSurface.name();
    const QString line = outline.name();
    // This is `primary` (0x00, 0x96, 0x88) in decimal, written out because name() gives no alpha.
    // The flat button's hover colour below repeats it, so a new primary has to be changed in both
    // places.
    const QString shadeOfPrimary = QStringLiteral("rgba(0, 150, 136, 0.12)");
    return QStringLiteral(R"(
QPushButton {
    background: %1; color: white; border: none; border-radius: 10px;
    padding: 10px 20px; font-weight: bold;
}
QPushButton:hover { background: %2; }
QPushButton:pressed { background: %2; }
QPushButton:disabled { background: %5; color: %4; }
QPushButton[flat="true"] { background: transparent; color: %1; }
QPushButton[flat="true"]:hover { background: rgba(0, 150, 136, 0.08); }
QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QDateEdit, QSpinBox {
    background: white; color: #212121; border: 1px solid %3; border-radius: 12px;
    padding: 8px 12px; selection-background-color: %1;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus, QDateEdit:focus, QSpinBox:focus {
    border: 2px solid %1; padding: 7px 11px;
}
QLineEdit:disabled { background: %4; color: %3; }
QLineEdit { lineedit-password-character: 9679; }
QToolButton[autoRaise="true"] { border: none; background: transparent; border-radius: 8px; }
QToolButton[autoRaise="true"]:pressed, QToolButton[autoRaise="true"]:focus { background: %6; }
QCheckBox::indicator:checked, QRadioButton::indicator:checked { background: %1; border: 2px solid %1; }
QCheckBox::indicator { width: 18px; height: 18px; border: 2px solid %3; border-radius: 3px; background: white; }
QCheckBox::indicator:checked { image: url(:/ui/check.svg); }
QRadioButton::indicator { width: 16px; height: 16px; border: 2px solid %3; border-radius: 10px; background: white; }
QToolTip { background: #616161; color: white; border: none; border-radius: 4px; padding: 4px 8px; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }
QScrollBar::handle:vertical { background: #BDBDBD; border-radius: 4px; min-height: 24px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; }
QScrollBar::handle:horizontal { background: #BDBDBD; border-radius: 4px; min-width: 24px; }
QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }
)")
        .arg(p, pd, g, muted, line, shadeOfPrimary);
}

void apply(QApplication& app)
{
    // The icon font follows with the first icon (iconFont): the first screen shows none.
    installTextFonts();

    // QLocale objects made without a locale take this one from here on, so it is set before the
    // rest of the setup.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Iraq));
    app.setLayoutDirection(Qt::RightToLeft);
    app.setFont(font());

    // The application owns the translator, which has to outlive this function because
    // installTranslator only keeps a pointer to it.
    auto* qtTranslator = new QTranslator(&app);
    if (qtTranslator->load(QLocale(QLocale::Arabic), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qtTranslator);
    else
        qWarning("Theme: Qt's Arabic translations (qtbase_ar.qm) were not found");

    // The palette starts from the current one, so roles not named here keep their colours.
    QPalette pal = app.palette();
    pal.setColor(QPalette::Window, background);
    pal.setColor(QPalette::Base, background);
    pal.setColor(QPalette::WindowText, textColor);
    pal.setColor(QPalette::Text, textColor);
    pal.setColor(QPalette::Highlight, primary);
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::Button, primary);
    pal.setColor(QPalette::ButtonText, Qt::white);
    app.setPalette(pal);
    app.setStyleSheet(styleSheet());
    // Looks among the application's direct children first, so that a filter already there is not
    // joined by a second one handling the same events.
    if (!app.findChild<InputDirection*>(QString(), Qt::FindDirectChildrenOnly))
        app.installEventFilter(new InputDirection(&app));
}

} // namespace velto::ui::Theme
