/*
 * Lays out a full page for one photo: a bar with the back button on top and the zoomable view
 * below it.
 */
#include "installments/account/InstallmentImageViewer.h"

#include "ui/BackBar.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/Theme.h"
#include "ui/ZoomableImageView.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace velto::installments {

InstallmentImageViewer::InstallmentImageViewer(const QPixmap& photo, const QString& contractId,
                                               QWidget* parent)
    : ui::Page(parent), m_view(new ui::ZoomableImageView(photo, 0, this))
{
    setObjectName(QStringLiteral("installment-image-") + contractId);
    setTitle(QStringLiteral("صورة الصنف"));
    ui::setSurface(this, ui::Theme::black);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // No bottom margin, so the photo area begins directly under the button.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 0);
    QToolButton* back = ui::backButton(this, ui::Theme::white, this);
    back->setFixedSize(44, 44);
    ui::makeBare(back);
    bar->addWidget(back);
    bar->addStretch();
    column->addLayout(bar);
    m_view->setObjectName(QStringLiteral("zoomView"));
    m_view->setScaleRange(minZoom, maxZoom);
    // The stretch of 1 gives the view all the height the bar leaves, so it grows and shrinks with
    // the page.
    column->addWidget(m_view, 1);
}

} // namespace velto::installments
