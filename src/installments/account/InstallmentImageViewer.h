#pragma once

#include "ui/Page.h"

#include <QPixmap>

namespace velto::ui {
class ZoomableImageView;
}

namespace velto::installments {

// The item's photo on a black page of its own, fitted whole, zoomable from half to four times its
// fitted size and movable while enlarged; the white back arrow returns to the contract.
class InstallmentImageViewer : public ui::Page
{
    Q_OBJECT
public:
    static constexpr qreal minZoom = 0.5;
    static constexpr qreal maxZoom = 4.0;

    // `contractId` names the photo's place ("installment-image-" and the id).
    InstallmentImageViewer(const QPixmap& photo, const QString& contractId, QWidget* parent = nullptr);

    ui::ZoomableImageView* view() const { return m_view; }

private:
    ui::ZoomableImageView* m_view;
};

} // namespace velto::installments
