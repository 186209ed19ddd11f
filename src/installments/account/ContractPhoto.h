#pragma once

#include <QPixmap>
#include <QWidget>

namespace velto::installments {

// The item's photo on a contract page: the full width, a fixed height, cropped to fill, with
// rounded corners; a shimmering block while it loads. A tap on a shown photo emits `tapped`.
class ContractPhoto : public QWidget
{
    Q_OBJECT
public:
    explicit ContractPhoto(int height, QWidget* parent = nullptr);

    void showLoading();
    // Decodes the stored base64 text; text that is no picture shows nothing.
    void showPhoto(const QString& base64);
    const QPixmap& picture() const { return m_picture; }

    static QPixmap decoded(const QString& base64);

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap m_picture;
    bool m_loading = false;
};

} // namespace velto::installments
