#include "common/views/PresentationPieces.h"

#include "common/views/DropdownField.h"
#include "ui/SnackBar.h"

#include <QLabel>

// Placeholder bodies: each piece is drawn properly by its own file.
namespace velto::views {

DropdownField* dropdownField(const QString& text, const QString& icon, const QString& label,
                             std::function<void()> onTap, QWidget* parent)
{
    auto* field = new DropdownField(icon, label, parent);
    field->setText(text);
    if (onTap)
        QObject::connect(field, &DropdownField::tapped, field, onTap);
    return field;
}

QWidget* statCard(const QString& value, const QColor&, const QString&, const QString& title, QWidget* parent)
{
    return new QLabel(title + QLatin1Char('\n') + value, parent);
}

QWidget* labelValueRow(const QString& label, const std::optional<QString>& value, const QString&,
                       QWidget* parent)
{
    return new QLabel(label + QStringLiteral(": ") + value.value_or(QStringLiteral("غير محدد")), parent);
}

QWidget* staggeredSlideIn(QWidget*, QWidget* child, int)
{
    return child;
}

void showQuickErrorSnack(QWidget* on, const QString& message)
{
    ui::SnackBarOptions options;
    options.text = message;
    ui::showSnackBar(on, options);
}

QWidget* detailsLoadingShimmer(QWidget* parent)
{
    return new QWidget(parent);
}

QWidget* detailLine(const QString& label, const QString& value, const QColor&, int, QWidget* parent)
{
    return new QLabel(label + QLatin1Char(' ') + value, parent);
}

} // namespace velto::views
