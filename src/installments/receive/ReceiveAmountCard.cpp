/*
 * Shows an editable amount on a tinted card with a faint money mark behind it. The line edit is
 * the only holder of the amount: text() reads it, and each change is passed on as the card's own
 * signal. The first show starts a delayed shake of the card or of the holder set with shakeAlong,
 * and each resize puts the mark back in its corner, as no layout manages it.
 */
#include "installments/receive/ReceiveAmountCard.h"

#include "ui/Animations.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <numbers>

namespace velto::installments {

ReceiveAmountCard::ReceiveAmountCard(const QString& amount, QWidget* parent, const QString& titleText)
    : QWidget(parent), m_edit(new QLineEdit(amount, this)),
      m_watermark(ui::iconLabel(QStringLiteral("payments"), ui::Theme::tint(ui::Theme::blue, 40), 72, this))
{
    setObjectName(QStringLiteral("receiveAmountCard"));
    ui::setTintedSurface(this, ui::Theme::blue, 16);
    // Clicks on the mark pass through it, so it never takes one meant for the amount.
    m_watermark->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(6);
    QLabel* title = ui::textLabel(titleText, 16, QFont::Bold, this);
    ui::setTextColour(title, ui::Theme::blueDark);
    layout->addWidget(title);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(ui::iconLabel(QStringLiteral("payments"), ui::Theme::blueDark, 28, this));
    m_edit->setObjectName(QStringLiteral("amountEdit"));
    m_edit->setFont(ui::Theme::pixelFont(26, QFont::Bold));
    m_edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The digits stand right after the money icon, at the start of the right-to-left row.
    m_edit->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    ui::makeBareInput(m_edit);
    row->addWidget(m_edit, 1);
    layout->addLayout(row);
    // The mark was created after the line edit and would be painted over it; lowering puts it
    // behind all the card's other children.
    m_watermark->lower();

    connect(m_edit, &QLineEdit::textChanged, this, &ReceiveAmountCard::textChanged);
}

QString ReceiveAmountCard::text() const
{
    return m_edit->text();
}

void ReceiveAmountCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it reappears, so the flag keeps the shake to the first
    // one.
    if (m_shaken)
        return;
    m_shaken = true;
    // Two full swings in half a second: four a second, at most 5 degrees.
    QTimer::singleShot(300, this, [this] {
        // The holder is looked up when the timer fires, so shakeAlong may still be called after
        // the card is shown. A holder deleted by then falls back to the card, and a deleted card
        // cancels the timer.
        ui::shake(m_shakeTarget ? m_shakeTarget.data() : this, 500, 4, std::numbers::pi / 36);
    });
}

void ReceiveAmountCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The faint money mark sits in the card's far top corner, away from the amount.
    const QSize mark = m_watermark->sizeHint();
    // On a card 300 wide, a mark 72 wide starts at 220 in a left-to-right layout and at 8 in a
    // right-to-left one.
    const int x = layoutDirection() == Qt::RightToLeft ? 8 : width() - mark.width() - 8;
    m_watermark->setGeometry(QRect(QPoint(x, 4), mark));
}

} // namespace velto::installments
