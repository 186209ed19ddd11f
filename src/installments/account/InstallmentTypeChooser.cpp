/*
 * Builds a card with three tiles for the daily, weekly and monthly types and reports the tapped
 * one through chosen(). A tap changes nothing here by itself: the owner answers by calling show()
 * with the type now in force and whether a save is running.
 */
#include "installments/account/InstallmentTypeChooser.h"

#include "installments/account/InstallmentTypeTile.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace velto::installments {

InstallmentTypeChooser::InstallmentTypeChooser(QWidget* parent)
    : QWidget(parent), m_progress(new QProgressBar(this))
{
    setObjectName(QStringLiteral("InstallmentTypeChooser"));
    setAttribute(Qt::WA_StyledBackground);
    ui::setSurface(this, ui::Theme::white, 16, ui::Theme::divider);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(8);
    column->addWidget(ui::textLabel(QStringLiteral("نوع القسط"), 17, QFont::Bold, this));
    QLabel* hint =
        ui::textLabel(QStringLiteral("اختر هل القسط يومي، أسبوعي، أو شهري"), 13, QFont::Normal, this);
    ui::setTextColour(hint, ui::Theme::secondaryText);
    column->addWidget(hint);
    // An equal minimum and maximum of 0 makes Qt draw a busy bar without a percentage, as the
    // length of a save is unknown.
    m_progress->setRange(0, 0);
    m_progress->setFixedHeight(2);
    m_progress->setTextVisible(false);
    m_progress->setVisible(false);
    column->addWidget(m_progress);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    struct Choice
    {
        const char* value;
        QString label;
        const char* icon;
    };
    const Choice choices[] = {{"daily", QStringLiteral("يومي"), "today"},
                              {"weekly", QStringLiteral("أسبوعي"), "date_range"},
                              {"monthly", QStringLiteral("شهري"), "calendar_month"}};
    for (const Choice& c : choices) {
        auto* tile = new InstallmentTypeTile(QLatin1String(c.value), c.label, QLatin1String(c.icon), this);
        m_tiles.append(tile);
        // Equal stretch keeps the three tiles the same width whatever their label lengths.
        row->addWidget(tile, 1);
        connect(tile, &QAbstractButton::clicked, this, [this, tile] { emit chosen(tile->value()); });
    }
    column->addLayout(row);
}

// Hides the name of QWidget::show() for callers using this type and does not make the widget
// visible; it only updates the tiles and the bar. A type that matches no tile leaves none
// highlighted.
void InstallmentTypeChooser::show(const QString& currentType, bool saving)
{
    for (InstallmentTypeTile* tile : m_tiles)
        tile->setHighlighted(tile->value() == currentType);
    m_progress->setVisible(saving);
}

} // namespace velto::installments
