/*
 * Builds ready-made widgets for list and details screens: a dropdown, a figure card, label and
 * value rows, a loading placeholder and an error bar. The functions share no state; each puts its
 * parts together and hands the result to the caller to place. Most give it the parent passed in,
 * whereas staggeredSlideIn returns a wrapper without a parent that takes over the child.
 */
#include "common/views/PresentationPieces.h"

#include "common/views/DropdownField.h"
#include "ui/Animations.h"
#include "ui/ClampedLabel.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/PlaceholderBlock.h"
#include "ui/ShimmerEffect.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velto::views {

DropdownField* dropdownField(const QString& text, const QString& icon, const QString& label,
                             std::function<void()> onTap, QWidget* parent)
{
    auto* field = new DropdownField(icon, label, parent);
    field->setText(text);
    // An empty function is left unconnected, since calling one would throw. The field is also the
    // connection's context, so the connection ends with it.
    if (onTap)
        QObject::connect(field, &DropdownField::tapped, field, onTap);
    return field;
}

// One colour serves icon, title, value, surface and outline. The tints are alphas out of 255: 26 /
// 255 is about 0.10 and 77 / 255 about 0.30.
QWidget* statCard(const QString& value, const QColor& colour, const QString& icon, const QString& title,
                  QWidget* parent)
{
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("statCard"));
    // 10 % of the colour inside, 30 % for the outline.
    ui::setSurface(card, ui::Theme::tint(colour, 26), 16, ui::Theme::tint(colour, 77));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(ui::iconLabel(icon, colour, 20, card));
    QLabel* titleLabel = ui::textLabel(title, 14, QFont::DemiBold, card);
    ui::setTextColour(titleLabel, colour);
    head->addWidget(titleLabel, 1);
    layout->addLayout(head);
    QLabel* valueLabel = ui::textLabel(value, 18, QFont::Bold, card);
    valueLabel->setObjectName(QStringLiteral("statValue"));
    ui::setTextColour(valueLabel, colour);
    layout->addWidget(valueLabel);
    ui::fadeIn(card, 200);
    return card;
}

QWidget* labelValueRow(const QString& label, const std::optional<QString>& value, const QString& icon,
                       QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (!icon.isEmpty())
        layout->addWidget(ui::iconLabel(icon, ui::Theme::grey, 20, row), 0, Qt::AlignTop);
    // One flowing text: the label grey and medium, the value near-black and bold.
    const QString shown = value.value_or(QStringLiteral("غير محدد"));
    // One label holds both parts so that a long value wraps under its label text like a sentence,
    // which two labels side by side could not do.
    auto* text = new QLabel(row);
    text->setObjectName(QStringLiteral("labelValueText"));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setFont(ui::Theme::pixelFont(14));
    // Both texts are escaped because the label reads rich text: an ampersand or angle bracket in a
    // name would otherwise be taken as markup. The four values go into one arg() call, which fills
    // all places in a single pass, so a "%3" inside a label is not replaced by a colour.
    text->setText(QStringLiteral("<span style=\"color:%1; font-weight:500\">%2: </span>"
                                 "<span style=\"color:%3; font-weight:700\">%4</span>")
                      .arg(ui::Theme::secondaryText.name(), label.toHtmlEscaped(),
                           ui::Theme::textColor.name(), shown.toHtmlEscaped()));
    layout->addWidget(text, 1);
    return row;
}

QWidget* staggeredSlideIn(QWidget* screen, QWidget* child, int index)
{
    // The wrapper carries the movement, so the child keeps any effect of its own.
    auto* wrapper = new QWidget;
    auto* layout = new QVBoxLayout(wrapper);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the wrapper the child's parent, so the caller places the wrapper and not
    // the child.
    layout->addWidget(child);
    // The index is held to 0 to 9, so a long list does not stagger without end: row 25 is treated
    // as row 9, and a negative index as 0.
    ui::staggeredSlideIn(wrapper, std::clamp(index, 0, 9), 300, screen);
    return wrapper;
}

void showQuickErrorSnack(QWidget* on, const QString& message)
{
    ui::SnackBarOptions options;
    options.text = message;
    // The colour is given directly as a background instead of through one of the named styles.
    options.background = ui::Theme::cancelRed;
    options.icon = QStringLiteral("error");
    options.cornerRadius = 10;
    options.durationSeconds = 3;
    ui::showSnackBar(on, options);
}

QWidget* detailsLoadingShimmer(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("detailsLoadingShimmer"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);
    layout->addWidget(new ui::PlaceholderBlock(QSize(0, 220), 16, box));
    layout->addSpacing(24);
    // Each of the eight lines brings its own 12 px gap. With the margins (32) and the large block
    // and its gap (220 + 24), the heights add up to 32 + 244 + 8 * 72 = 852 px.
    for (int i = 0; i < 8; ++i) {
        layout->addWidget(new ui::PlaceholderBlock(QSize(0, 60), 8, box));
        layout->addSpacing(12);
    }
    // Keeps the blocks at the top when the box is taller than they are.
    layout->addStretch();
    ui::applyShimmer(box, ui::Theme::divider, ui::Theme::mutedSurface);
    return box;
}

QWidget* detailLine(const QString& label, const QString& value, const QColor& labelColour, int maxLines,
                    QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    // The 22 px at the foot separate this line from the next, so lines can be stacked without
    // spacing of their own.
    layout->setContentsMargins(0, 0, 0, 22);
    layout->setSpacing(8);
    QLabel* labelText = ui::textLabel(label, 14, QFont::DemiBold, row);
    labelText->setObjectName(QStringLiteral("detailLabel"));
    labelText->setWordWrap(false);
    // The label keeps the width of its text on one line, and the value, which expands, gets the
    // rest and is cut after `maxLines` lines.
    labelText->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    ui::setTextColour(labelText, labelColour);
    // Aligned to the top so that the label stands beside the first line of a value that takes
    // several.
    layout->addWidget(labelText, 0, Qt::AlignTop);
    auto* valueText = new ui::ClampedLabel(maxLines, row);
    valueText->setText(value);
    valueText->setFont(ui::Theme::pixelFont(14));
    valueText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    valueText->setObjectName(QStringLiteral("detailValue"));
    layout->addWidget(valueText, 1, Qt::AlignTop);
    return row;
}

} // namespace velto::views
