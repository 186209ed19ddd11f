#pragma once

#include <QGraphicsView>

class QGraphicsProxyWidget;

namespace velto::receipts {

// Shows `boundary` (the receipt's capture boundary) at its own size or, where the space given is
// narrower, scaled down to fit it (never up). The boundary itself keeps its real size and lays
// itself out at it, so what is captured from it is the receipt as the printer gets it.
class ReceiptStage : public QGraphicsView
{
    Q_OBJECT
public:
    explicit ReceiptStage(QWidget* boundary, QWidget* parent = nullptr);

    // The width the stage may take; the receipt is scaled down to it when wider.
    void setAvailableWidth(int width);
    qreal scaleFactor() const { return m_scale; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sizes the boundary to its content, then the stage to the boundary at the scale that fits.
    void fit();

    QWidget* m_boundary;
    QGraphicsProxyWidget* m_proxy;
    int m_available = 0;
    qreal m_scale = 1;
    bool m_fitting = false;
};

} // namespace velto::receipts
