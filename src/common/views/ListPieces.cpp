#include "common/views/ListPieces.h"

#include "core/Money.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace velto::views {

SelectionCheckbox::SelectionCheckbox(bool selected, std::function<void(bool)> toggled, QWidget* parent)
    : QWidget(parent), m_selected(selected), m_toggled(std::move(toggled))
{
    setFixedSize(24, 24);
    setCursor(Qt::PointingHandCursor);
}

void SelectionCheckbox::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void SelectionCheckbox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
    if (m_selected)
        painter.fillRect(rect().adjusted(5, 5, -5, -5), palette().highlight());
}

void SelectionCheckbox::mouseReleaseEvent(QMouseEvent* event)
{
    if (rect().contains(event->position().toPoint()) && m_toggled)
        m_toggled(!m_selected);
}

QWidget* shimmerCard(QWidget* parent)
{
    auto* card = new QWidget(parent);
    card->setFixedHeight(110);
    return card;
}

QString listMoneyText(const QVariant& value)
{
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    return formatAmount(ok ? number : 0);
}

QWidget* iconLabelValueRow(const QString& icon, const QString& label, const std::optional<QString>& value,
                           QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->addWidget(new QLabel(icon));
    line->addWidget(new QLabel(label));
    line->addWidget(new QLabel(value.value_or(QStringLiteral("غير محدد"))), 1);
    return row;
}

} // namespace velto::views
