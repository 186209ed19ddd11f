/*
 * Shows one report image on a stack of two pages: an outlined box filled by the add button, and
 * the zoomable picture with the edit button floating above it. Both buttons only emit
 * `pickRequested`; the picture changes when the owner calls `setPicture`. Each newly decoded
 * picture gets a fresh view, and a null `m_view` is what marks the card as empty.
 */
#include "settings/print/ReportImageCard.h"

#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/Theme.h"
#include "ui/ZoomableImageView.h"

#include <QPixmap>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velto::settings {

namespace {

constexpr int editDiameter = 34;

} // namespace

// The header declares `m_shown` before `m_edit`, so it already exists when the edit button takes
// it as parent.
ReportImageCard::ReportImageCard(QColor border, QWidget* parent)
    : QWidget(parent), m_border(border), m_pages(new QStackedLayout(this)), m_empty(new QPushButton(this)),
      m_shown(new QWidget(this)), m_edit(new QPushButton(m_shown))
{
    setObjectName(QStringLiteral("ReportImageCard"));
    setFixedHeight(height);
    setMinimumWidth(220);
    m_empty->setObjectName(QStringLiteral("addPicture"));
    m_empty->setIcon(ui::icon(QStringLiteral("add_photo_alternate"), border, 56));
    m_empty->setIconSize(QSize(56, 56));
    m_empty->setCursor(Qt::PointingHandCursor);
    ui::makeBare(m_empty);
    // The box's outline is its colour at 35 %.
    auto* emptyBox = new QWidget(this);
    ui::setSurface(emptyBox, ui::Theme::background, 14, ui::Theme::tint(border, 89));
    auto* emptyColumn = new QVBoxLayout(emptyBox);
    emptyColumn->setContentsMargins(2, 2, 2, 2);
    emptyColumn->addWidget(m_empty);
    m_empty->setParent(emptyBox);
    m_empty->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Must be added first: `setPicture` returns to the empty box by index 0.
    m_pages->addWidget(emptyBox);
    ui::setSurface(m_shown, ui::Theme::background, 14, ui::Theme::tint(border, 89));
    auto* shownColumn = new QVBoxLayout(m_shown);
    shownColumn->setContentsMargins(4, 4, 4, 4);
    m_pages->addWidget(m_shown);
    m_edit->setObjectName(QStringLiteral("editPicture"));
    m_edit->setIcon(ui::icon(QStringLiteral("edit"), ui::Theme::white, 18));
    m_edit->setIconSize(QSize(18, 18));
    ui::makeRoundButton(m_edit, border, editDiameter);
    m_edit->setCursor(Qt::PointingHandCursor);
    connect(m_empty, &QPushButton::clicked, this, &ReportImageCard::pickRequested);
    connect(m_edit, &QPushButton::clicked, this, &ReportImageCard::pickRequested);
}

QPushButton* ReportImageCard::pickButton() const
{
    return m_view ? m_edit : m_empty;
}

void ReportImageCard::setPicture(const QByteArray& png)
{
    // The same bytes keep the present view. Bytes that failed to decode left no view, so passing
    // them again makes another attempt.
    if (png == m_png && (m_view != nullptr) == !png.isEmpty())
        return;
    m_png = png;
    // The view is dropped before decoding, so an unreadable picture also ends on the empty page.
    delete m_view;
    m_view = nullptr;
    QPixmap picture;
    if (png.isEmpty() || !picture.loadFromData(png)) {
        m_pages->setCurrentIndex(0);
        return;
    }
    m_view = new ui::ZoomableImageView(picture, 12, m_shown);
    m_view->setObjectName(QStringLiteral("picture"));
    m_shown->layout()->addWidget(m_view);
    m_pages->setCurrentWidget(m_shown);
    m_edit->raise();
    // The edit button is in no layout and has to be placed by hand; the handler ignores its event,
    // so null will do.
    resizeEvent(nullptr);
}

void ReportImageCard::resizeEvent(QResizeEvent*)
{
    // The edit button stands in the top corner at the reading end.
    const int margin = 8;
    // On a card 300 wide, left to right gives x = 300 - 34 - 8 = 258; right to left gives 8.
    const int x = layoutDirection() == Qt::RightToLeft ? margin : width() - editDiameter - margin;
    m_edit->move(x, margin);
    m_edit->raise();
}

} // namespace velto::settings
