/*
 * Shows a six-digit code as separate cells while one hidden line edit does the actual typing. Each
 * text change passes through filled(), which decides which cells animate, then triggers a repaint
 * and codeChanged. paintEvent() draws the edit's text and asks cellScale() for the size of each
 * digit.
 */
#include "app/account/OtpCodeInput.h"

#include "ui/Style.h"
#include "ui/Theme.h"

#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QVariantAnimation>

namespace velto::app {

namespace {
constexpr int kCells = 6;
constexpr int kCellWidth = 52;
constexpr int kCellHeight = 60;
constexpr int kGap = 8;
constexpr int kScaleInMs = 180;
} // namespace

OtpCodeInput::OtpCodeInput(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_scaleIn(new QVariantAnimation(this))
{
    setLayoutDirection(Qt::LeftToRight);
    // Focus given to this widget goes to the edit, which is the part that receives the keys.
    setFocusProxy(m_edit);
    setCursor(Qt::IBeamCursor);
    // The field takes the keys; the cells draw what it holds.
    m_edit->setMaxLength(kCells);
    // The pattern also matches the empty text, so the code can be deleted completely.
    m_edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_edit));
    m_edit->setInputMethodHints(Qt::ImhDigitsOnly);
    ui::makeInvisibleInput(m_edit);
    m_edit->setAccessibleName(QStringLiteral("رمز التحقق"));
    m_scaleIn->setDuration(kScaleInMs);
    m_scaleIn->setStartValue(0.0);
    m_scaleIn->setEndValue(1.0);
    m_scaleIn->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scaleIn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_growth = v.toReal();
        update();
    });
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Runs before the signal, so a listener that calls cellScale() gets values for the new
        // text.
        filled(text);
        update();
        Q_EMIT codeChanged(text);
    });
    // The validator accepts a partial code, so Return can emit this with fewer than six digits;
    // the receiver has to check the length.
    connect(m_edit, &QLineEdit::returnPressed, this, &OtpCodeInput::submitted);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString OtpCodeInput::code() const
{
    return m_edit->text();
}

void OtpCodeInput::filled(const QString& text)
{
    const int length = int(text.size());
    // Only growth animates. Going from 2 to 3 digits sets m_growingFrom to 2, so cell 2 scales in
    // alone; pasting six digits into an empty field scales in all of them. A deletion just lowers
    // m_shownLength.
    if (length > m_shownLength) {
        m_growingFrom = m_shownLength;
        m_growth = 0;
        // start() does nothing on a running animation, so a fast second digit needs the stop to
        // begin again from 0.
        m_scaleIn->stop();
        m_scaleIn->start();
    }
    m_shownLength = length;
}

qreal OtpCodeInput::cellScale(int index) const
{
    if (index >= m_shownLength)
        return 0;
    return index >= m_growingFrom ? m_growth : 1.0;
}

QSize OtpCodeInput::sizeHint() const
{
    // 6 * 52 + 5 * 8 = 352 pixels wide, 60 high.
    return QSize(kCells * kCellWidth + (kCells - 1) * kGap, kCellHeight);
}

QRect OtpCodeInput::cell(int index) const
{
    const int total = kCells * kCellWidth + (kCells - 1) * kGap;
    // Centres the row: at a width of 400 the margin is 24, so cell 0 starts at 24 and cell 1 at
    // 84.
    const int left = (width() - total) / 2 + index * (kCellWidth + kGap);
    return QRect(left, (height() - kCellHeight) / 2, kCellWidth, kCellHeight);
}

void OtpCodeInput::resizeEvent(QResizeEvent*)
{
    m_edit->setGeometry(rect());
}

void OtpCodeInput::mousePressEvent(QMouseEvent*)
{
    m_edit->setFocus();
    // The caret goes to the end, so the next digit is appended, matching the cell drawn as active.
    m_edit->setCursorPosition(m_edit->text().size());
}

void OtpCodeInput::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QString text = m_edit->text();
    const bool focused = m_edit->hasFocus();
    p.setFont(ui::Theme::pixelFont(20, QFont::DemiBold));
    for (int i = 0; i < kCells; ++i) {
        const QRect r = cell(i);
        // The active cell is the next empty one, or the last when the code is full: two digits
        // mark cell 2, six mark cell 5.
        const bool active = focused && i == std::min<qsizetype>(text.size(), kCells - 1);
        p.setPen(QPen(active ? ui::Theme::primary : ui::Theme::grey, active ? 2 : 1));
        p.setBrush(ui::Theme::mutedSurface);
        p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        if (const qreal scale = cellScale(i); i < text.size() && scale > 0) {
            p.save();
            // Moves the origin to the cell's centre and back around the scaling, so the digit
            // grows from the middle.
            p.translate(QRectF(r).center());
            p.scale(scale, scale);
            p.translate(-QRectF(r).center());
            p.setPen(ui::Theme::textColor);
            p.drawText(r, Qt::AlignCenter, text.mid(i, 1));
            p.restore();
        }
    }
}

} // namespace velto::app
