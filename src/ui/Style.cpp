/*
 * Gives widgets their look by writing style sheets built from colours, radii and paddings. The
 * sheet builders take their selector from selfSelector(), which marks the widget, and their
 * colours from rgba(). setStyleSheet() replaces a widget's whole sheet, so a second helper on the
 * same widget drops the rules of the first, though not its palette or attributes. Shadows use a
 * graphics effect instead, and line-start alignment uses an event filter that lives with its
 * label.
 */
#include "ui/Style.h"

#include "ui/FadingDivider.h"
#include "ui/MaxWidthBox.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace velto::ui {

namespace {

// A selector naming the widget alone, not its children: a property marks it. Its object name would
// do as well, yet screens and tests name their widgets after the look is given.
QString selfSelector(QWidget* widget)
{
    static const char* const kMark = "veltoStyled";
    // The address in hexadecimal is unique among living widgets and stays the same for one widget,
    // so repeated calls give the same selector. The property is set here, before the caller
    // applies a sheet that matches on it.
    const QString id = QString::number(quintptr(widget), 16);
    widget->setProperty(kMark, id);
    return QStringLiteral("*[%1=\"%2\"]").arg(QLatin1String(kMark), id);
}

QString rgba(const QColor& c)
{
    // Alpha is written as an integer from 0 to 255 like the other channels, so half transparent
    // red comes out as rgba(255, 0, 0, 128).
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

} // namespace

void setTextColour(QWidget* widget, const QColor& colour)
{
    // The colour goes into the palette as well as the sheet, so code that paints from the widget's
    // palette gets the same one. Both the WindowText and Text roles are set because widgets differ
    // in which they read.
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::Text, colour);
    widget->setPalette(pal);
    widget->setStyleSheet(QStringLiteral("%1 { color: %2; }").arg(selfSelector(widget), rgba(colour)));
}

void setSurface(QWidget* widget, const QColor& fill, int radius, const QColor& border)
{
    // A plain QWidget subclass doesn't paint a style sheet background without this attribute.
    widget->setAttribute(Qt::WA_StyledBackground);
    // An invalid colour means no border, written out as none.
    const QString line =
        border.isValid() ? QStringLiteral("1px solid %1").arg(rgba(border)) : QStringLiteral("none");
    widget->setStyleSheet(QStringLiteral("%1 { background: %2; border: %3; border-radius: %4px; }")
                              .arg(selfSelector(widget), rgba(fill), line)
                              .arg(radius));
}

void setTopRoundedSurface(QWidget* widget, const QColor& fill, int radius)
{
    widget->setAttribute(Qt::WA_StyledBackground);
    // The number %3 stands twice in the pattern and one arg() call fills both places. The bottom
    // corners get no radius and stay square.
    widget->setStyleSheet(QStringLiteral("%1 { background: %2; border-top-left-radius: %3px;"
                                         " border-top-right-radius: %3px; }")
                              .arg(selfSelector(widget), rgba(fill))
                              .arg(radius));
}

void setBottomRoundedSurface(QWidget* widget, const QColor& fill, int radius)
{
    widget->setAttribute(Qt::WA_StyledBackground);
    widget->setStyleSheet(QStringLiteral("%1 { background: %2; border-bottom-left-radius: %3px;"
                                         " border-bottom-right-radius: %3px; }")
                              .arg(selfSelector(widget), rgba(fill))
                              .arg(radius));
}

void setTintedSurface(QWidget* widget, const QColor& colour, int radius)
{
    widget->setAttribute(Qt::WA_StyledBackground);
    // The fill runs diagonally from the top left to the bottom right corner. The four texts fill
    // %1 to %4 in one call, which leaves %5 as the next free place for the radius although it
    // stands earlier in the pattern.
    widget->setStyleSheet(QStringLiteral("%1 { border: 1px solid %2; border-radius: %5px;"
                                         " background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                                         " stop:0 %3, stop:1 %4); }")
                              .arg(selfSelector(widget), rgba(Theme::tint(colour, 51)),
                                   rgba(Theme::tint(colour, 26)), rgba(Theme::tint(colour, 13)))
                              .arg(radius));
}

QGraphicsDropShadowEffect* dropShadow(QWidget* widget, int blur, int alpha, int dy)
{
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setBlurRadius(blur);
    shadow->setOffset(0, dy);
    shadow->setColor(Theme::shade(alpha));
    // A widget holds one graphics effect and owns it: setting this one deletes an effect set
    // before, such as a shimmer, and any pointer kept to that effect dangles. The same holds for
    // the returned pointer once another effect replaces it.
    widget->setGraphicsEffect(shadow);
    return shadow;
}

void makeChip(QLabel* label, const QColor& fill, const QColor& text, const QColor& border, int radius,
              int padding)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, text);
    label->setPalette(pal);
    label->setStyleSheet(QStringLiteral("%1 { color: %2; background: %3; border: 1px solid %4;"
                                        " border-radius: %5px; padding: 2px %6px; }")
                             .arg(selfSelector(label), rgba(text), rgba(fill), rgba(border))
                             .arg(radius)
                             .arg(padding));
}

void makePill(QLabel* label, const QColor& colour, int radius)
{
    // One colour serves for text and border, and a tint of it for the fill.
    makeChip(label, Theme::tint(colour, 26), colour, colour, radius, 8);
}

void makeTextBox(QWidget* box, int radius)
{
    box->setStyleSheet(
        QStringLiteral("%1 { background: %2; color: %3; border: 1px solid %4;"
                       " border-radius: %5px; padding: 6px; }")
            .arg(selfSelector(box), rgba(Theme::background), rgba(Theme::textColor), rgba(Theme::outline))
            .arg(radius));
}

void makeInvisibleInput(QLineEdit* edit)
{
    // Text and selection are transparent but the field itself stays visible to Qt, so it still
    // takes focus and typing. Hiding the widget would end that.
    edit->setStyleSheet(QStringLiteral("%1 { background: transparent; border: none; color: transparent;"
                                       " selection-background-color: transparent; }")
                            .arg(selfSelector(edit)));
}

void makeBareInput(QLineEdit* edit)
{
    edit->setStyleSheet(
        QStringLiteral("%1 { background: transparent; border: none; }").arg(selfSelector(edit)));
}

void makeFilled(QAbstractButton* button, const QColor& fill, int radius, const QColor& disabled,
                int sidePadding)
{
    // The disabled rule changes the background alone; text colour, radius and padding still come
    // from the first rule. Without a valid disabled colour the outline colour is used.
    button->setStyleSheet(
        QStringLiteral("%1 { background: %2; color: white; border: none; border-radius: "
                       "%4px; padding: 8px %5px; text-align: center; } %1:disabled { background: %3; }")
            .arg(selfSelector(button), rgba(fill), rgba(disabled.isValid() ? disabled : Theme::outline))
            .arg(radius)
            .arg(sidePadding));
}

void makeGradientFilled(QAbstractButton* button, const QColor& from, const QColor& to, int radius)
{
    // Equal y values make the gradient horizontal, from the left edge to the right.
    button->setStyleSheet(
        QStringLiteral("%1 { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %2, stop:1 %3);"
                       " color: white; border: none; border-radius: %4px; padding: 8px 18px; }")
            .arg(selfSelector(button), rgba(from), rgba(to))
            .arg(radius));
}

void makeLightButton(QAbstractButton* button, const QColor& colour, int radius)
{
    button->setStyleSheet(
        QStringLiteral("%1 { background: %2; color: %3; border-radius: %5px; padding: 0; }"
                       " %1:hover { background: %4; }")
            .arg(selfSelector(button), rgba(Theme::background), rgba(colour), rgba(Theme::mutedSurface))
            .arg(radius));
}

void makeOutlined(QAbstractButton* button, const QColor& colour, int radius)
{
    button->setCursor(Qt::PointingHandCursor);
    // The text takes the border's colour through the repeated %2, and hovering changes just the
    // background.
    button->setStyleSheet(
        QStringLiteral("%1 { border: 1px solid %2; border-radius: %5px; color: %2;"
                       " background: %3; } %1:hover { background: %4; }")
            .arg(selfSelector(button), rgba(colour), rgba(Theme::background), rgba(Theme::mutedSurface))
            .arg(radius));
}

void makeToggle(QAbstractButton* button, const QColor& colour, int radius)
{
    // The :checked rule below needs a checkable button. It swaps the two colours: the accent moves
    // from text and border to the fill, and the background colour becomes the text.
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("%1 { border: 1px solid %2; border-radius: %4px; color: %2;"
                                         " background: %3; } %1:checked { background: %2; color: %3; }")
                              .arg(selfSelector(button), rgba(colour), rgba(Theme::background))
                              .arg(radius));
}

void makeBare(QAbstractButton* button)
{
    // Pressed and focused share one tint, so a button reached by keyboard shows where the focus
    // is.
    button->setStyleSheet(QStringLiteral("%1 { border: none; background: transparent; border-radius: 8px; }"
                                         " %1:pressed, %1:focus { background: %2; }")
                              .arg(selfSelector(button), rgba(Theme::tint(Theme::primary, 30))));
}

void makeTextButton(QPushButton* button, const QColor& colour)
{
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("%1 { color: %2; background: transparent; border: none; }"
                                         " %1:disabled { color: %3; }")
                              .arg(selfSelector(button), rgba(colour), rgba(Theme::outline)));
}

QPushButton* dialogTextButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    makeTextButton(button, Theme::primary);
    // The padding is appended to the existing sheet, since setting it alone would drop the rules
    // from makeTextButton(). Both rules match because the selector is the same for the same
    // button.
    button->setStyleSheet(button->styleSheet() +
                          QStringLiteral(" %1 { padding: 8px 12px; }").arg(selfSelector(button)));
    return button;
}

void makeRoundButton(QAbstractButton* button, const QColor& fill, int diameter)
{
    // The fixed square size is what turns the half-diameter radius below into a circle: 40 gives a
    // radius of 20.
    button->setFixedSize(diameter, diameter);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("%1 { background: %2; border: none; border-radius: %3px; }")
                              .arg(selfSelector(button), rgba(fill))
                              .arg(diameter / 2));
}

QHBoxLayout* readableColumn(QWidget* content)
{
    return MaxWidthBox::centredRow(content, Theme::readableWidth);
}

QFrame* horizontalDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    // The frame is one pixel high, so the surface fill set below is the visible line.
    line->setFixedHeight(1);
    setSurface(line, Theme::divider);
    return line;
}

QFrame* fadingDivider(const QColor& colour, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(2);
    // The ends use the same red, green and blue with alpha 0, so the line fades out without
    // drifting towards another colour, as it could with a transparent black.
    QColor clear = colour;
    clear.setAlpha(0);
    line->setStyleSheet(
        QStringLiteral("%1 { border: none; background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                       " stop:0 %2, stop:0.5 %3, stop:1 %2); }")
            .arg(selfSelector(line), rgba(clear), rgba(colour)));
    return line;
}

namespace {

// Aligns its label to the line's start now and at each change of the label's direction.
class LineStartKeeper : public QObject
{
public:
    // The label is the parent, so the keeper is deleted with it and needs no other owner.
    LineStartKeeper(QLabel* label, Qt::Alignment vertical)
        : QObject(label), m_label(label), m_vertical(vertical)
    {
        label->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_label && event->type() == QEvent::LayoutDirectionChange)
            apply();
        // Returning false lets the label handle the event as usual.
        return false;
    }

private:
    void apply()
    {
        const Qt::Alignment start =
            m_label->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        // Qt mirrors left and right alignment in a right-to-left layout. The side has already been
        // chosen above, so AlignAbsolute stops a second flip that would put right-to-left text
        // back on the left.
        m_label->setAlignment(start | Qt::AlignAbsolute | m_vertical);
    }

    QLabel* m_label;
    Qt::Alignment m_vertical;
};

} // namespace

void alignToLineStart(QLabel* label, Qt::Alignment vertical)
{
    // The pointer isn't kept because the label owns the keeper.
    new LineStartKeeper(label, vertical);
}

} // namespace velto::ui
