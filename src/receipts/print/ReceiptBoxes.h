#pragma once

#include <QImage>
#include <QWidget>

class QLabel;

namespace velto::receipts {

// A full-width box around one centred text of the receipt, in black on white paper.
class ReceiptBox : public QWidget
{
public:
    enum class Look
    {
        Framed,  // white, framed on all four sides
        Filled,  // filled black and framed: the text inside is white
        Hanging, // framed on its sides and bottom only, hanging from the box above it
    };

    // `text` goes inside, `verticalPadding` above and below it, within a frame `border` wide.
    ReceiptBox(Look look, int border, int verticalPadding, QLabel* text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Look m_look;
    int m_border;
};

// A black horizontal rule across the column, `thickness` high (a fraction prints at the capture's
// resolution).
class ReceiptRule : public QWidget
{
public:
    explicit ReceiptRule(qreal thickness, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal m_thickness;
};

// The store's logo: either stretched to a fixed size, or as wide as `width` (or the column, when
// narrower) with its height following its proportions. Drawn from the decoded image at paint time,
// so a capture at three times the size keeps its detail.
class ReceiptLogo : public QWidget
{
public:
    ReceiptLogo(QImage image, QSize stretchedTo, QWidget* parent = nullptr);
    ReceiptLogo(QImage image, int width, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return !m_stretched; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage m_image;
    bool m_stretched;
    int m_width;
};

} // namespace velto::receipts
