/*
 * Shows a contract's details in two columns whose widgets are built once, in the constructor.
 * `setRow` afterwards only changes texts and shows or hides the notes, so the same panel can be
 * given another row at any time. `m_labels` and `m_values` run in parallel: the same index is the
 * same grid line. The reading methods take their answers from the widgets, not from a stored row.
 */
#include "installments/InstallmentDetailsPanel.h"

#include "installments/InstallmentCardTexts.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velto::installments {

namespace {

// Has to equal the number of entries `installmentDetailLines` returns, since the grid is built
// before any row is known. Further entries would be cut off; with fewer, the last lines would keep
// their earlier texts.
constexpr int kLines = 7;

QLabel* columnTitle(const QString& text, QWidget* parent)
{
    QLabel* title = ui::textLabel(text, 14, QFont::Bold, parent);
    ui::setTextColour(title, ui::Theme::primaryDark);
    return title;
}

// A label's text starts where the line starts, also when it holds only digits (a date, "25%"),
// which would otherwise stand at the far side of a right-to-left column.
void alignToLineStart(QLabel* label)
{
    // Without `AlignAbsolute` Qt mirrors left and right in a right-to-left widget, and
    // `AlignRight` would end up on the left. The direction is read once, at the call, so a later
    // change of direction does not move the text.
    const Qt::Alignment start = label->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    label->setAlignment(start | Qt::AlignAbsolute | Qt::AlignTop);
}

} // namespace

InstallmentDetailsPanel::InstallmentDetailsPanel(QWidget* parent)
    : QWidget(parent), m_notesColumn(new QWidget(this)),
      m_notes(ui::textLabel(QString(), 13, QFont::Normal, this))
{
    setObjectName(QStringLiteral("InstallmentDetailsPanel"));
    // The panel only shows: a tap on it closes the card like a tap anywhere else on it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);

    auto* info = new QWidget(this);
    ui::setSurface(info, ui::Theme::mutedSurface, 10);
    auto* infoColumn = new QVBoxLayout(info);
    infoColumn->setContentsMargins(12, 10, 12, 10);
    infoColumn->setSpacing(6);
    infoColumn->addWidget(columnTitle(QStringLiteral("معلومات الإضافة"), info));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    for (int i = 0; i < kLines; ++i) {
        QLabel* label = ui::textLabel(QString(), 13, QFont::Normal, info);
        ui::setTextColour(label, ui::Theme::secondaryText);
        QLabel* value = ui::textLabel(QString(), 13, QFont::Bold, info);
        ui::setTextColour(value, ui::Theme::textColor);
        value->setWordWrap(true);
        alignToLineStart(value);
        grid->addWidget(label, i, 0, Qt::AlignTop);
        grid->addWidget(value, i, 1, Qt::AlignTop);
        m_labels.append(label);
        m_values.append(value);
    }
    // The value column takes all spare width, so labels stay as narrow as their text and long
    // values have room before they wrap.
    grid->setColumnStretch(1, 1);
    infoColumn->addLayout(grid);
    row->addWidget(info, 1);

    ui::setSurface(m_notesColumn, ui::Theme::mutedSurface, 10);
    auto* notesColumn = new QVBoxLayout(m_notesColumn);
    notesColumn->setContentsMargins(12, 10, 12, 10);
    notesColumn->setSpacing(6);
    notesColumn->addWidget(columnTitle(QStringLiteral("الملاحظات"), m_notesColumn));
    // Moved into its column before it is aligned, because the alignment depends on the direction a
    // label inherits from its parent.
    m_notes->setParent(m_notesColumn);
    m_notes->setWordWrap(true);
    alignToLineStart(m_notes);
    ui::setTextColour(m_notes, ui::Theme::captionText);
    notesColumn->addWidget(m_notes);
    // Keeps the notes at the top when the information column is the taller one.
    notesColumn->addStretch();
    // Equal stretch shares the width evenly. A box layout skips hidden widgets, so without notes
    // the information column fills the whole row.
    row->addWidget(m_notesColumn, 1);
}

void InstallmentDetailsPanel::setRow(const RowMap& row)
{
    const QList<InstallmentDetailLine> lines = installmentDetailLines(row);
    // Bounded by both sizes, so a mismatch between the grid and the list cannot index past either.
    for (int i = 0; i < kLines && i < lines.size(); ++i) {
        m_labels[i]->setText(lines[i].label);
        m_values[i]->setText(lines[i].value);
    }
    const QString notes = installmentNotesText(row);
    m_notes->setText(notes);
    m_notesColumn->setVisible(!notes.isEmpty());
}

QStringList InstallmentDetailsPanel::valueTexts() const
{
    QStringList texts;
    for (const QLabel* value : m_values)
        texts << value->text();
    return texts;
}

QString InstallmentDetailsPanel::notesText() const
{
    return hasNotesColumn() ? m_notes->text() : QString();
}

bool InstallmentDetailsPanel::hasNotesColumn() const
{
    // `isVisible` would also be false while the panel or a parent is hidden. `isHidden` reports
    // the column's own state, so the answer holds for a closed card too.
    return !m_notesColumn->isHidden();
}

} // namespace velto::installments
