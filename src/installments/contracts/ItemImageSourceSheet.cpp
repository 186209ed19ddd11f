/*
 * Offers three rows and closes its own overlay with the result: a file path after a successful
 * pick, nothing otherwise. The camera and gallery rows both run pick, which waits for the
 * platform's picker while the sheet stays open; the clear row closes at once. The sheet does not
 * touch the form itself, so its opener has to act on the value it closes with.
 */
#include "installments/contracts/ItemImageSourceSheet.h"

#include "core/Diagnostics.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::installments {

namespace {

// One entry of the sheet: an icon, then its text, the whole row one button.
QPushButton* entryRow(const QString& icon, const QString& text, const QColor& colour, QWidget* parent)
{
    auto* row = new QPushButton(parent);
    row->setCursor(Qt::PointingHandCursor);
    // The button has no text of its own, as the words sit in a child label, so assistive tools
    // need the name given here.
    row->setAccessibleName(text);
    row->setMinimumHeight(52);
    ui::makeLightButton(row, colour, 8);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(16);
    layout->addWidget(ui::iconLabel(icon, colour, 24, row));
    auto* label = ui::textLabel(text, 16, QFont::Normal, row);
    ui::setTextColour(label, colour);
    layout->addWidget(label, 1);
    // The icon and the label would otherwise be the widgets under the pointer; letting the mouse
    // through makes the whole row press as one button. This has to follow the adding of the
    // children, since it reaches only those that exist by now.
    for (QWidget* child : row->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

} // namespace

ItemImageSourceSheet::ItemImageSourceSheet(ImagePicker* picker, QWidget* parent)
    : QWidget(parent), m_picker(picker)
{
    setObjectName(QStringLiteral("ItemImageSourceSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 16);
    layout->setSpacing(0);
    m_camera = entryRow(QStringLiteral("photo_camera"), QStringLiteral("التقاط صورة بالكاميرا"),
                        ui::Theme::textColor, this);
    m_gallery = entryRow(QStringLiteral("photo_library"), QStringLiteral("اختيار من الاستوديو"),
                         ui::Theme::textColor, this);
    m_clear =
        entryRow(QStringLiteral("delete"), QStringLiteral("مسح الصورة المختارة"), ui::Theme::cancelRed, this);
    layout->addWidget(m_camera);
    layout->addWidget(ui::horizontalDivider(this));
    layout->addWidget(m_gallery);
    layout->addWidget(ui::horizontalDivider(this));
    layout->addWidget(m_clear);
    connect(m_camera, &QPushButton::clicked, this, [this] { pick(ImageSource::Camera); });
    connect(m_gallery, &QPushButton::clicked, this, [this] { pick(ImageSource::Gallery); });
    connect(m_clear, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
}

QCoro::Task<> ItemImageSourceSheet::pick(ImageSource source)
{
    // One picker at a time: a second tap on either row is dropped while the first is still
    // waiting.
    if (m_picking)
        co_return;
    if (!m_picker) {
        diag::log(QStringLiteral("⚠️ لا توجد أداة لاختيار الصور"));
        ui::closeOverlay(this);
        co_return;
    }
    // Made before the await, so that afterwards the code can tell whether the sheet still exists
    // before it touches a member.
    const ui::PageGuard guard(this);
    m_picking = true;
    const Result<std::optional<QString>> picked = co_await m_picker->pickImageFile(source);
    // Closed meanwhile (a tap outside): it has already closed with no photo.
    if (guard.gone() || ui::isInClosedOverlay(this))
        co_return;
    // Reset only after the check above, because the member may no longer exist when the sheet is
    // gone.
    m_picking = false;
    if (!picked)
        diag::log(QStringLiteral("⚠️ تعذر اختيار الصورة: ") + picked.error().toString());
    // An error and a cancelled picker both close the sheet with nothing; they differ only in the
    // log line above.
    if (picked && picked->has_value())
        ui::closeOverlay(this, **picked);
    else
        ui::closeOverlay(this);
}

} // namespace velto::installments
