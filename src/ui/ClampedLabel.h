#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

namespace velto::ui {

// Text wrapped over at most a number of lines; when it needs more, the last line shown ends in an
// ellipsis. It takes the height of the lines it shows at its width. The full text is kept and
// returned by text().
class ClampedLabel : public QWidget
{
    Q_OBJECT
public:
    explicit ClampedLabel(int maximumLines, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setColour(const QColor& colour);
    // Horizontal alignment of every line (Qt::AlignLeading, Qt::AlignHCenter …).
    void setAlignment(Qt::Alignment alignment);
    // The lines as shown at the current width, the last one cut when the text did not fit.
    QStringList shownLines() const { return linesAt(width()); }
    // True when the text needs more lines than it may take at the current width.
    bool isElided() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    QStringList linesAt(int width, bool* elided = nullptr) const;

    int m_maximumLines;
    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignLeading;
};

} // namespace velto::ui
