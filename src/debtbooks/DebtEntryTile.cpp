/*
 * Builds the widget for one item: a line that stays in view and a details part that a left click
 * shows or hides. The constructor creates both parts once; after that setExpanded only switches
 * visibility and background. The tile deletes nothing itself: its button emits deleteRequested
 * with the id from the tile's own row, and the receiver acts on it.
 */
#include "debtbooks/DebtEntryTile.h"

#include "debtbooks/DebtBookRules.h"
#include "debtbooks/DebtPageRules.h"
#include "ui/ClampedLabel.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace velto::debtbooks {

DebtEntryTile::DebtEntryTile(int position, const RowMap& item, QWidget* parent)
    : QWidget(parent), m_item(item), m_name(new ui::ClampedLabel(2, this)), m_details(new QWidget(this)),
      m_delete(new QToolButton(this))
{
    setObjectName(QStringLiteral("DebtEntryTile"));
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);

    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    // `position` counts from zero and the shown number from one, so position 0 reads 1.
    QLabel* number = ui::centredLabel(QString::number(position + 1), 13, QFont::Bold, this);
    number->setObjectName(QStringLiteral("entryNumber"));
    number->setFixedSize(30, 30);
    ui::makeChip(number, ui::Theme::blue, ui::Theme::white, ui::Theme::blue, 15, 0);
    line->addWidget(number, 0, Qt::AlignVCenter);
    const QString name = item.text(QStringLiteral("item_name"));
    // Only this label gets the shortened name; the details part below shows `name` in full.
    m_name->setText(shortenedName(name, 30));
    m_name->setAlignment(Qt::AlignLeading);
    line->addWidget(m_name, 1, Qt::AlignVCenter);
    QLabel* amount =
        ui::centredLabel(leftToRight(formatPageAmount(debtAmount(item.value(QStringLiteral("amount"))))), 15,
                         QFont::Bold, this);
    amount->setObjectName(QStringLiteral("entryAmount"));
    // The price keeps between 60 and 75 pixels, and the name, the one widget with a stretch, takes
    // the width that is left.
    amount->setMinimumWidth(60);
    amount->setMaximumWidth(75);
    ui::setTextColour(amount, ui::Theme::doneGreen);
    line->addWidget(amount, 0, Qt::AlignVCenter);
    column->addLayout(line);

    auto* details = new QVBoxLayout(m_details);
    details->setContentsMargins(40, 0, 0, 0);
    details->setSpacing(6);
    // An item without a name gets no full-name label, so its details hold just the date row.
    if (!name.isEmpty()) {
        QLabel* full = ui::textLabel(name, 14, QFont::Normal, m_details);
        full->setObjectName(QStringLiteral("entryFullName"));
        full->setWordWrap(true);
        full->setContentsMargins(10, 6, 10, 6);
        ui::setSurface(full, ui::Theme::mutedSurface, 8);
        details->addWidget(full);
    }
    auto* dateRow = new QHBoxLayout;
    dateRow->setSpacing(6);
    dateRow->addWidget(ui::iconLabel(QStringLiteral("schedule"), ui::Theme::grey, 16, m_details));
    // The moment reads left to right as one run inside the Arabic line.
    QLabel* date = ui::textLabel(QStringLiteral("تاريخ الإدخال: ") + QChar(0x202A) +
                                     entryMomentText(item.text(QStringLiteral("entry_date"))) + QChar(0x202C),
                                 13, QFont::Normal, m_details);
    ui::alignToLineStart(date);
    ui::setTextColour(date, ui::Theme::secondaryText);
    dateRow->addWidget(date, 1);
    m_delete->setObjectName(QStringLiteral("deleteEntry"));
    m_delete->setToolTip(QStringLiteral("حذف المادة"));
    m_delete->setIcon(ui::icon(QStringLiteral("delete"), ui::Theme::red, 22));
    m_delete->setIconSize(QSize(22, 22));
    m_delete->setAutoRaise(true);
    m_delete->setCursor(Qt::PointingHandCursor);
    // At the left edge of a right-to-left row: its end.
    dateRow->addWidget(m_delete);
    details->addLayout(dateRow);
    column->addWidget(m_details);
    // With `this` as the context the connection ends with the tile.
    connect(m_delete, &QToolButton::clicked, this,
            [this] { emit deleteRequested(m_item.text(QStringLiteral("id"))); });
    // m_expanded is already false, but the call is still needed: it hides the details and gives
    // the tile its closed background.
    setExpanded(false);
}

QString DebtEntryTile::shownName() const
{
    return m_name->text();
}

// Sets the flag, the visibility and the surface together, so isExpanded agrees with what is on
// screen. It emits nothing, so an owner that wants one open tile at a time has to close the others
// itself.
void DebtEntryTile::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_details->setVisible(expanded);
    if (expanded)
        ui::setSurface(this, ui::Theme::skyMist, 10, ui::Theme::blue);
    else
        ui::setSurface(this, ui::Theme::background, 0);
}

void DebtEntryTile::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that was pressed, even when the pointer has left it, so
    // the rect test lets a user cancel by dragging off the tile. A click on the delete button is
    // taken by the button and does not toggle the tile.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        setExpanded(!m_expanded);
    QWidget::mouseReleaseEvent(event);
}

} // namespace velto::debtbooks
