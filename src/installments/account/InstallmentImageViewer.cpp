#include "installments/account/InstallmentImageViewer.h"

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
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 0);
    auto* back = new QToolButton(this);
    back->setObjectName(QStringLiteral("backButton"));
    back->setIcon(ui::icon(QStringLiteral("arrow_forward"), ui::Theme::white, 26));
    back->setIconSize(QSize(26, 26));
    back->setFixedSize(44, 44);
    ui::makeBare(back);
    connect(back, &QToolButton::clicked, this, [this] { finish(); });
    bar->addWidget(back);
    bar->addStretch();
    column->addLayout(bar);
    m_view->setObjectName(QStringLiteral("zoomView"));
    m_view->setScaleRange(minZoom, maxZoom);
    column->addWidget(m_view, 1);
}

} // namespace velto::installments
