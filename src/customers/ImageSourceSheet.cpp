/*
 * Builds a three-row sheet and turns a click on a source row into a single sourceChosen signal.
 * Both source rows go through choose(), which lets the first click out and drops later ones, while
 * the cancel row closes the overlay directly and emits nothing. The sheet does not close itself
 * after a choice, so the receiver of the signal has to do it.
 */
#include "customers/ImageSourceSheet.h"

#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::customers {

namespace {

// One row of the sheet: an icon, then its text, the whole row one button.
QPushButton* sourceRow(const QString& icon, const QString& text, QWidget* parent)
{
    auto* row = new QPushButton(parent);
    row->setCursor(Qt::PointingHandCursor);
    // The button's own text stays empty because the words sit in a child label, so the name is set
    // here for assistive tools.
    row->setAccessibleName(text);
    row->setMinimumHeight(52);
    ui::makeLightButton(row, ui::Theme::textColor, 8);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(16);
    layout->addWidget(ui::iconLabel(icon, ui::Theme::captionText, 24, row));
    auto* label = ui::textLabel(text, 16, QFont::Normal, row);
    ui::setTextColour(label, ui::Theme::textColor);
    layout->addWidget(label, 1);
    // Runs after both labels exist, since findChildren() sees only what is there already. Presses
    // and hover then land on the button and not on a label; a child added after this loop would
    // not be covered.
    for (QWidget* child : row->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

} // namespace

ImageSourceSheet::ImageSourceSheet(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImageSourceSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 16);
    layout->setSpacing(0);
    m_camera = sourceRow(QStringLiteral("photo_camera"), QStringLiteral("التقاط صورة"), this);
    m_gallery = sourceRow(QStringLiteral("photo_library"), QStringLiteral("اختيار من المعرض"), this);
    m_cancel = sourceRow(QStringLiteral("close"), QStringLiteral("إلغاء"), this);
    layout->addWidget(m_camera);
    layout->addWidget(m_gallery);
    layout->addWidget(m_cancel);
    connect(m_camera, &QPushButton::clicked, this, [this] { choose(ImageSource::Camera); });
    connect(m_gallery, &QPushButton::clicked, this, [this] { choose(ImageSource::Gallery); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
}

QPushButton* ImageSourceSheet::row(ImageSource source) const
{
    return source == ImageSource::Camera ? m_camera : m_gallery;
}

void ImageSourceSheet::choose(ImageSource source)
{
    if (m_chosen)
        return;
    // Set before the signal, so a slot that leads back into choose() finds the choice already
    // made. Nothing resets it: a double click on the camera row emits once.
    m_chosen = true;
    Q_EMIT sourceChosen(source);
}

ui::SheetOptions ImageSourceSheet::sheetOptions()
{
    ui::SheetOptions options;
    options.draggable = false;
    options.max = 0.9;
    options.cornerRadius = 20;
    return options;
}

} // namespace velto::customers
