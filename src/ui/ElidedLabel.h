#pragma once

#include <QString>
#include <QWidget>

namespace velto::ui {

// One line of text that ends in an ellipsis when it does not fit (at its end in the reading
// direction); its full text is kept and returned by text().
class ElidedLabel : public QWidget
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setColour(const QColor& colour);
    // True when the last paint had to cut the text.
    bool isElided() const { return m_elided; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_text;
    bool m_elided = false;
};

} // namespace velto::ui
