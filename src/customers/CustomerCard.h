#pragma once

#include "core/RowMap.h"

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

class QLabel;
class QPushButton;

namespace velto::ui {
class ElidedLabel;
class TransformEffect;
} // namespace velto::ui

namespace velto::customers {

// One account of the list: the name, phone and address, the number of its contracts ("الفواتير")
// over its kind, and the actions "ربط الحساب", "المرفقات" and "حذف الحساب". A tap elsewhere on the
// card asks to edit the account. Pressed, the card shrinks slightly and grows back when let go.
class CustomerCard : public QWidget
{
    Q_OBJECT
public:
    explicit CustomerCard(QWidget* parent = nullptr);

    // Fills the card with `row` and its contract count. `animate` lets the background move to its
    // new colour (the same account's count changed); a card handed another row takes it at once.
    void setRow(const RowMap& row, int installmentCount, bool animate = false);
    const RowMap& row() const { return m_row; }
    QString customerId() const;
    int installmentCount() const { return m_count; }

    // The larger type of a card wider than 1200 pixels.
    void setWide(bool wide);
    bool isWide() const { return m_wide; }
    static bool wideFor(int width) { return width > 1200; }

    QColor background() const { return m_fill; }
    qreal pressScale() const { return m_scale; }
    QPushButton* linkButton() const { return m_link; }
    QPushButton* attachmentsButton() const { return m_attachments; }
    QPushButton* deleteButton() const { return m_delete; }
    QString nameText() const;
    QString phoneText() const;
    QString addressText() const;
    QString countText() const;
    QString typeText() const;

signals:
    void editRequested();
    void linkRequested();
    void attachmentsRequested();
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void applySizes();
    void pressTo(qreal target);
    void setScale(qreal scale);

    RowMap m_row;
    int m_count = 0;
    bool m_wide = false;
    bool m_pressed = false;
    QColor m_fill;
    qreal m_scale = 1;
    QVariantAnimation m_colour;
    QVariantAnimation m_press;
    ui::TransformEffect* m_effect = nullptr;
    QList<QLabel*> m_icons;
    ui::ElidedLabel* m_name;
    ui::ElidedLabel* m_phone;
    ui::ElidedLabel* m_address;
    QLabel* m_badgeCaption;
    QLabel* m_countLabel;
    QLabel* m_type;
    QPushButton* m_link;
    QPushButton* m_attachments;
    QPushButton* m_delete;
};

} // namespace velto::customers
