/*
 * Shows one debt book as a card: the constructor builds the labels once, and setRow fills them
 * again, so a card can be given another book. setRow takes the totals that withBookTotals stores
 * in the row, falls back to older keys where the newer ones are absent, and derives the paid share
 * from them. The book's stored colour then tints the icon, the share and the bar. The height
 * depends on the width, which heightForWidth works out from the layout.
 */
#include "debtbooks/DebtBookCard.h"

#include "debtbooks/DebtBookRules.h"
#include "debtbooks/DebtShareBar.h"
#include "ui/ClampedLabel.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velto::debtbooks {

namespace {

// Puts a caption over an empty value in a column of stretch 1, so the figures of a row share its
// width evenly. The value label is what comes back, because setRow changes it while the caption
// stays fixed.
QLabel* figure(QBoxLayout* row, QWidget* parent, const QString& label, const QColor& colour)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    QLabel* caption = ui::centredLabel(label, 13, QFont::Normal, parent);
    ui::setTextColour(caption, ui::Theme::secondaryText);
    QLabel* value = ui::centredLabel(QString(), 15, QFont::Bold, parent);
    ui::setTextColour(value, colour);
    column->addWidget(caption);
    column->addWidget(value);
    row->addLayout(column, 1);
    return value;
}

} // namespace

DebtBookCard::DebtBookCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("debtBookCard"));
    // A QWidget subclass does not paint a style sheet background without this attribute, so the
    // card's surface would be missing.
    setAttribute(Qt::WA_StyledBackground);
    ui::setSurface(this, ui::Theme::background, 16, ui::Theme::divider);
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(44, 44);
    m_icon->setAlignment(Qt::AlignCenter);
    top->addWidget(m_icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_name = new ui::ClampedLabel(2, this);
    m_name->setFont(ui::Theme::pixelFont(17, QFont::Bold));
    m_name->setObjectName(QStringLiteral("bookName"));
    m_note = new ui::ClampedLabel(4, this);
    m_note->setFont(ui::Theme::pixelFont(13));
    m_note->setObjectName(QStringLiteral("bookNote"));
    m_note->setColour(ui::Theme::secondaryText);
    texts->addWidget(m_name);
    texts->addWidget(m_note);
    top->addLayout(texts, 1);
    column->addLayout(top);

    auto* progress = new QHBoxLayout;
    m_share = ui::textLabel(QString(), 14, QFont::Bold, this);
    m_share->setObjectName(QStringLiteral("bookShare"));
    m_amounts = ui::textLabel(QString(), 13, QFont::Normal, this);
    ui::setTextColour(m_amounts, ui::Theme::secondaryText);
    // Paid and total stay together on one line, and the stretch before them pushes them to the far
    // end from the share.
    m_amounts->setWordWrap(false);
    progress->addWidget(m_share);
    progress->addStretch();
    progress->addWidget(m_amounts);
    column->addLayout(progress);
    m_bar = new DebtShareBar(this);
    column->addWidget(m_bar);

    auto* figures = new QHBoxLayout;
    m_remaining = figure(figures, this, QStringLiteral("المتبقي"), ui::Theme::red);
    m_paid = figure(figures, this, QStringLiteral("المسدّد"), ui::Theme::green);
    m_pages = figure(figures, this, QStringLiteral("الصفحات"), ui::Theme::textColor);
    column->addLayout(figures);
}

void DebtBookCard::setRow(const RowMap& row)
{
    m_row = row;
    // The figures its pages show, added up: what the pages that still owe owe (a page paid past
    // what it owes settles no other page), all that was paid, and all its items, so that a page
    // paid past its items shows here as more paid than sold, never as a book settled to the dinar.
    const QString owedKey = QStringLiteral("owed_total");
    const QString debtKey = QStringLiteral("debt_total");
    const double paid = debtAmount(row.value(QStringLiteral("paid_total")));
    // owed_total is preferred because it ignores overpaid pages. remaining_total nets them against
    // the others and so can be lower; it serves rows that lack the newer key.
    const double remaining =
        debtAmount(row.value(row.contains(owedKey) ? owedKey : QStringLiteral("remaining_total")));
    // Without debt_total the items are rebuilt from the other two figures: 40 remaining and 60
    // paid give 100.
    const double total = row.contains(debtKey) ? debtAmount(row.value(debtKey)) : remaining + paid;
    // The share is not capped: 150 paid on 100 gives 1.5 and reads "150.0%". With no items the
    // division is skipped, and the share is 1 if something was paid and 0 if not.
    const double share = total > 0 ? paid / total : (paid > 0 ? 1.0 : 0.0);
    bool isInt = false;
    int pages = row.value(QStringLiteral("pages_count")).toInt(&isInt);
    // A count that does not convert directly is tried again as text; if that fails too, it is 0.
    if (!isInt)
        pages = row.text(QStringLiteral("pages_count")).toInt();
    const QColor colour = parseBookColor(row.text(QStringLiteral("color")));

    m_icon->setPixmap(ui::icon(QStringLiteral("menu_book"), colour, 28).pixmap(28, 28));
    ui::setSurface(m_icon, ui::Theme::tint(colour, 30), 12);
    m_name->setText(row.text(QStringLiteral("name")));
    // The trimmed copy just decides whether the note is blank. A note with content is shown as
    // stored, outer spaces included.
    const QString note = row.text(QStringLiteral("note")).trimmed();
    m_note->setText(note.isEmpty() ? QStringLiteral("لا توجد ملاحظات") : row.text(QStringLiteral("note")));
    m_share->setText(QString::number(share * 100, 'f', 1) + QLatin1Char('%'));
    ui::setTextColour(m_share, colour);
    // The pair is isolated as left-to-right so that it reads paid, then total; inside Arabic text
    // the two numbers could otherwise change sides.
    m_amounts->setText(leftToRight(formatDebtAmount(paid) + QStringLiteral(" / ") + formatDebtAmount(total)) +
                       QStringLiteral(" د.ع"));
    m_bar->setShare(share, colour);
    m_remaining->setText(formatDebtAmount(remaining) + QStringLiteral(" د.ع"));
    m_paid->setText(formatDebtAmount(paid) + QStringLiteral(" د.ع"));
    m_pages->setText(QString::number(pages));
    // New texts can wrap to a different number of lines, so the parent layout is told to ask for
    // the height again.
    updateGeometry();
}

int DebtBookCard::heightForWidth(int width) const
{
    return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                         : layout()->totalSizeHint().height();
}

} // namespace velto::debtbooks
