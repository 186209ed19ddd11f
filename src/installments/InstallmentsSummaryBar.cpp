/*
 * Builds a rounded bar holding an eye button and a row of title-over-value chips, and moves its
 * fixed height as the chips come and go. The constructor makes one value label per title, in title
 * order, and the text setters later address those labels by position. A click on the eye changes
 * nothing here: it only goes out as eyeClicked, and the bar switches when setSumsVisible is
 * called.
 */
#include "installments/InstallmentsSummaryBar.h"

#include "core/Money.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::installments {

namespace {

// The 44 given to the round eye button plus the row's margins of 8 above and below come to 60.
constexpr int kClosedHeight = 60;
constexpr int kOpenHeight = 84;
const QString kDinars = QStringLiteral(" د.ع");

} // namespace

InstallmentsSummaryBar::InstallmentsSummaryBar(QWidget* parent)
    : InstallmentsSummaryBar({{QStringLiteral("💵 المتبقي الكلي"), 2},
                              {QStringLiteral("الفواتير"), 1},
                              {QStringLiteral("🧾 الأقساط الشهرية"), 2}},
                             parent)
{}

InstallmentsSummaryBar::InstallmentsSummaryBar(const QList<std::pair<QString, int>>& titles, QWidget* parent)
    : QWidget(parent), m_eye(new QPushButton(this)), m_chips(new QWidget(this))
{
    setObjectName(QStringLiteral("InstallmentsSummaryBar"));
    ui::setSurface(this, ui::Theme::white, 14, ui::Theme::divider);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);

    m_eye->setObjectName(QStringLiteral("summaryEye"));
    m_eye->setCursor(Qt::PointingHandCursor);
    m_eye->setIconSize(QSize(22, 22));
    ui::makeRoundButton(m_eye, ui::Theme::primary, 44);
    // At the start of the line, also while the sums are hidden.
    row->addWidget(m_eye, 0, Qt::AlignVCenter | Qt::AlignLeading);

    auto* chips = new QHBoxLayout(m_chips);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    // The second member of a pair is the chip's stretch. With 2, 1 and 2, a chip row 516 wide
    // loses two gaps of 8 and shares the remaining 500 as 200, 100 and 200, as long as no text
    // needs more.
    for (const auto& [title, stretch] : titles) {
        auto* chip = new QWidget(m_chips);
        ui::setSurface(chip, ui::Theme::tealMist, 10);
        auto* column = new QVBoxLayout(chip);
        column->setContentsMargins(8, 4, 8, 4);
        column->setSpacing(0);
        QLabel* caption = ui::centredLabel(title, 12, QFont::Normal, chip);
        caption->setWordWrap(false);
        ui::setTextColour(caption, ui::Theme::captionText);
        QLabel* value = ui::centredLabel(QString(), 15, QFont::Bold, chip);
        value->setWordWrap(false);
        ui::setTextColour(value, ui::Theme::primaryDark);
        column->addWidget(caption);
        column->addWidget(value);
        m_values.append(value);
        chips->addWidget(chip, stretch);
    }
    row->addWidget(m_chips, 1);

    connect(m_eye, &QPushButton::clicked, this, &InstallmentsSummaryBar::eyeClicked);
    m_height.setDuration(300);
    m_height.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&m_height, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setFixedHeight(v.toInt()); });
    setSumsVisible(true, false);
}

// Writes to positions 0 to 2, so the bar must have been built with at least three titles. Hidden
// labels take the text too and show it when the chips return.
void InstallmentsSummaryBar::setSums(double remaining, int contracts, double periodic)
{
    m_values[0]->setText(formatAmount(remaining) + kDinars);
    m_values[1]->setText(formatAmount(contracts));
    m_values[2]->setText(formatAmount(periodic) + kDinars);
}

void InstallmentsSummaryBar::setValueTexts(const QStringList& texts)
{
    // The shorter of the two lists decides: surplus texts are ignored, and labels without a text
    // keep what they had.
    for (int i = 0; i < m_values.size() && i < texts.size(); ++i)
        m_values[i]->setText(texts.at(i));
}

void InstallmentsSummaryBar::setSumsVisible(bool visible, bool animate)
{
    m_visible = visible;
    m_eye->setIcon(ui::icon(visible ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                            ui::Theme::white, 22));
    m_chips->setVisible(visible);
    // A running move must end before the height is set, or its next step would overwrite the new
    // height on the way to the old target.
    m_height.stop();
    if (!animate || !isVisible()) {
        setFixedHeight(targetHeight());
        return;
    }
    // Starts from the height of the moment, so a reversal midway does not jump: closing
    // interrupted at 72 goes from 72 back to 84.
    m_height.setStartValue(height());
    m_height.setEndValue(targetHeight());
    m_height.start();
}

QStringList InstallmentsSummaryBar::valueTexts() const
{
    QStringList texts;
    for (const QLabel* value : m_values)
        texts << value->text();
    return texts;
}

int InstallmentsSummaryBar::targetHeight() const
{
    return m_visible ? kOpenHeight : kClosedHeight;
}

} // namespace velto::installments
