/*
 * Builds the card of one earlier feedback row: an icon badge, the type above the content, and the
 * verdict as a coloured pill. The row is read only in the constructor, so a changed row needs a
 * new card. feedbackStatus() turns the stored verdict into a text and a tone, and toneColour()
 * maps the tone to a theme colour.
 */
#include "app/account/FeedbackEntryCard.h"

#include "app/account/FeedbackState.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velto::app {

namespace {

QColor toneColour(FeedbackStatus::Tone tone)
{
    // There is no default case, so a compiler can warn when a tone is added but not handled.
    // Rejected breaks out to the shared return at the end, which also covers values outside the
    // enum.
    switch (tone) {
    case FeedbackStatus::Tone::Pending:
        return ui::Theme::orange;
    case FeedbackStatus::Tone::Accepted:
        return ui::Theme::green;
    case FeedbackStatus::Tone::Rejected:
        break;
    }
    return ui::Theme::red;
}

} // namespace

FeedbackEntryCard::FeedbackEntryCard(const RowMap& row, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("feedbackCard"));
    ui::setSurface(this, ui::Theme::background, 12);
    ui::dropShadow(this, 8, 25);
    // Only an exact match with the complaint word gives the red warning icon; any other type text
    // gets the blue light bulb.
    const bool complaint = row.text(QStringLiteral("type")) == kFeedbackComplaint;
    const QColor tint = complaint ? ui::Theme::red : ui::Theme::blue;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    auto* badge = ui::iconLabel(complaint ? QStringLiteral("report_problem") : QStringLiteral("lightbulb"),
                                tint, 22, this);
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    // The radius of 20 is half of the 40-pixel side, which makes the badge a circle.
    ui::setSurface(badge, ui::Theme::tint(tint, 40), 20);
    layout->addWidget(badge, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(ui::textLabel(row.text(QStringLiteral("type")), 14, QFont::Bold, this));
    texts->addWidget(ui::textLabel(row.text(QStringLiteral("content")), 13, QFont::Normal, this));
    layout->addLayout(texts, 1);
    // Passed on as the raw value and not as text, because feedbackStatus() has to tell null from
    // false.
    const FeedbackStatus status = feedbackStatus(row.value(QStringLiteral("isgood")));
    m_status = ui::textLabel(status.text, 12, QFont::Bold, this);
    m_status->setWordWrap(false);
    ui::makePill(m_status, toneColour(status.tone), 8);
    layout->addWidget(m_status, 0, Qt::AlignTop);
}

QString FeedbackEntryCard::statusText() const
{
    return m_status->text();
}

} // namespace velto::app
