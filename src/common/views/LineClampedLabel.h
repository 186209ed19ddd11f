#pragma once

#include <QString>
#include <QWidget>

namespace velto::views {

// A wrapping text cut after `maxLines` lines: the last line shown ends in an ellipsis when more
// text follows. Its height is that of the lines it shows.
class LineClampedLabel : public QWidget
{
    Q_OBJECT
public:
    LineClampedLabel(const QString& text, int maxLines, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // Where the lines stand across the width: at the reading side (the default) or centred.
    void setCentred(bool centred);
    // True when the text, at the current width, needs more lines than it may show.
    bool isClamped() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // The lines shown at `width`, the last one elided when the text goes on.
    QStringList shownLines(int width, bool* clamped = nullptr) const;

    QString m_text;
    int m_maxLines;
    bool m_centred = false;
};

} // namespace velto::views
