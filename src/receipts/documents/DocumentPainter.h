#pragma once

#include "core/Result.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QPainter>
#include <QPainterPath>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>

class QPagedPaintDevice;
class QPageLayout;
class QTextOption;

namespace velto::receipts {

// How texts reach the device: as text (a PDF keeps it searchable) or as glyph outlines laid out
// beforehand (for a device that replays the painting without the texts' direction, as the print
// preview does).
enum class TextForm
{
    Text,
    Outlines
};

// A document's page in points: the paper and the margins the content keeps inside it.
struct DocumentPage
{
    QSizeF size;
    QMarginsF margins;

    // A4 portrait (595.28 × 841.89) with 2 cm (56.69) on every side.
    static DocumentPage a4Portrait();
    // A5 landscape (595.28 × 419.53) with the given margins.
    static DocumentPage a5Landscape(const QMarginsF& margins);

    qreal contentWidth() const { return size.width() - margins.left() - margins.right(); }
    // The paper with these margins, as a printer or a PDF writer is given it.
    QPageLayout pageLayout() const;
};

// The family list of a document's text; the fonts must be known to the font database.
struct DocumentFont
{
    QStringList families;
};

// Registers a TrueType file (a path or a resource) once per process and gives its family first,
// then "Noto Sans Arabic" for the signs it may lack. Fails when the file cannot be read as a font.
Result<DocumentFont> loadDocumentFont(const QString& ttfFile);

// The lines at the foot of every page, `gapAbove` points under the content, `spacing` apart.
struct DocumentFooter
{
    struct Line
    {
        QString text;
        // Where the line stands: Qt::AlignLeft or Qt::AlignRight (absolute).
        Qt::Alignment alignment = Qt::AlignLeft;
    };
    QList<Line> lines;
    qreal size = 10;
    qreal spacing = 5;
    qreal gapAbove = 10;
    QColor colour;
};

// How a text sits in its box.
struct TextStyle
{
    qreal size = 12;
    bool bold = false;
    // Horizontal: Qt::AlignLeft, Qt::AlignRight (absolute, whatever the direction) or
    // Qt::AlignHCenter; vertically centred in a cell, at the top of a line.
    Qt::Alignment alignment = Qt::AlignRight;
    QColor colour;
    // Lines at most; 0 for as many as the text needs. Text beyond the limit is not painted.
    int maxLines = 0;
};

// A bordered table cell: its text, the space inside its border, its fill and border.
struct CellStyle
{
    TextStyle text{.alignment = Qt::AlignHCenter};
    QMarginsF padding{6, 6, 6, 6};
    qreal minHeight = 0;
    QColor fill;
    QColor border;
    qreal borderWidth = 1;
};

struct TableCell
{
    QString text;
    CellStyle style;
};

// Paints a document on a paged device in points, right to left: the page's layout fitted to the
// device's page (an A4 PDF, or the printer's paper in the preview), texts in one family list,
// bordered cells with fills, page breaks where the content reaches the footer, and the footer on
// every page.
class DocumentPainter
{
public:
    DocumentPainter(QPagedPaintDevice& device, DocumentPage page, DocumentFont font, TextForm form,
                    DocumentFooter footer = {});
    ~DocumentPainter();
    DocumentPainter(const DocumentPainter&) = delete;
    DocumentPainter& operator=(const DocumentPainter&) = delete;

    int pages() const { return m_pages; }
    const DocumentPage& page() const { return m_page; }
    qreal left() const { return m_page.margins.left(); }
    qreal width() const { return m_page.contentWidth(); }
    // Where the content ends: above the footer.
    qreal bottom() const;
    qreal y() const { return m_y; }
    void skip(qreal points) { m_y += points; }

    // Starts the first page, or the next one.
    void newPage();
    // Starts the next page unless `height` points still fit above the footer (or the page is
    // still empty, where nothing taller would fit either).
    void room(qreal height);

    QFont font(qreal size, bool bold) const;
    // The height of `text` set in `style` in a box `width` wide (wrapped, at most its lines).
    qreal textHeight(const QString& text, const TextStyle& style, qreal width) const;
    // The width of `text` on one line.
    qreal textWidth(const QString& text, const TextStyle& style) const;

    // A text across the content width at the current height, wrapped when long; moves down by its
    // height and starts a new page first when it does not fit.
    void line(const QString& text, const TextStyle& style);
    // A text in its box, laid out right to left and wrapped to the box; vertically centred when
    // `centred`, else from the box's top.
    void text(const QRectF& box, const QString& text, const TextStyle& style, bool centred);
    // One table row at the current height, its cells from the left edge in the order given,
    // `widths` apart; as high as its tallest cell. Starts a new page first when it does not fit.
    void row(const QList<TableCell>& cells, const QList<qreal>& widths);
    // The height `row` would take.
    qreal rowHeight(const QList<TableCell>& cells, const QList<qreal>& widths) const;

    // A box with rounded corners: filled when `fill` is valid, outlined when `border` is.
    void box(const QRectF& rect, qreal radius, const QColor& fill, const QColor& border = {},
             qreal borderWidth = 1);
    // A line across the content width at height `y`.
    void rule(qreal y, qreal thickness, const QColor& colour);
    // What every page shows besides its content and footer (a frame around the content), painted
    // as the page starts; set before the first page.
    void setPageDecoration(std::function<void(DocumentPainter&)> decoration)
    {
        m_decoration = std::move(decoration);
    }

private:
    void footer();
    // A text's key among those measured or laid out: its content, style and box width.
    static QString layoutKey(const QString& text, const TextStyle& style, qreal width);
    qreal naturalWidth(const QString& text, const TextStyle& style) const;
    // The outline of `content` laid out in a box `width` wide from (0, 0), and its height; a table
    // repeats its amounts, dates and items on row after row, and each is shaped once.
    struct Outline
    {
        QPainterPath path;
        qreal height = 0;
    };
    const Outline& outline(const QString& content, const TextStyle& style, qreal width);

    QPagedPaintDevice& m_device;
    DocumentPage m_page;
    DocumentFont m_font;
    TextForm m_form;
    DocumentFooter m_footer;
    std::function<void(DocumentPainter&)> m_decoration;
    QPainter m_painter;
    qreal m_y = 0;
    int m_pages = 0;
    bool m_pageEmpty = true;
    // What was measured and shaped so far, by layoutKey; glyph outlines by font and glyph.
    mutable QHash<QString, qreal> m_heights;
    mutable QHash<QString, qreal> m_widths;
    QHash<QString, Outline> m_outlines;
    QHash<QString, QHash<quint32, QPainterPath>> m_glyphs;
};

// Paints a document on a device with a text form: what a preview and a print are given.
using DocumentPaint = std::function<void(QPagedPaintDevice& device, TextForm form)>;

// The document as PDF bytes on `page`'s paper, its fonts embedded.
QByteArray documentPdf(const DocumentPage& page, const DocumentPaint& paint, const QString& title = {});

} // namespace velto::receipts
