/*
 * Builds one card of an installments list, with a face that slides sideways over two panes of
 * action buttons. setRow rebuilds the face's content when the row's data differs and otherwise
 * only moves the selection look. Drags and setReveal both end in setOffset, which limits the
 * shift, and place turns that shift into the geometry of the face and the panes. Taps, ticks and
 * actions leave through onTap, onSelect and onAction; the card's own m_selected changes only when
 * the owner calls setRow again.
 */
#include "home/lists/DailyInstallmentCard.h"

#include "common/views/ListPieces.h"
#include "core/Diagnostics.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/WhatsAppMark.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <optional>

namespace velto::home {

namespace {

// Gaps between the widget's edge and the card's box. place, paneWidth and heightForWidth take them
// off or add them back, so a changed gap has to go through these constants.
constexpr int kSide = 16;
constexpr int kAbove = 10;
constexpr int kBelow = 5;
constexpr int kDragStart = 8;

QColor actionColour(DailyInstallmentCard::Action action)
{
    switch (action) {
    case DailyInstallmentCard::Action::Receive:
        return ui::Theme::amberDeep;
    case DailyInstallmentCard::Action::Message:
        return ui::Theme::primary;
    case DailyInstallmentCard::Action::Call:
        return ui::Theme::blue;
    }
    return ui::Theme::primary;
}

// The mark before an action's label, `size` pixels square: the due message goes out on WhatsApp,
// so it carries WhatsApp's mark in both lists.
QIcon actionIcon(DailyInstallmentCard::Action action, const QColor& colour, int size)
{
    switch (action) {
    case DailyInstallmentCard::Action::Receive:
        return ui::icon(QStringLiteral("payments"), colour, size);
    case DailyInstallmentCard::Action::Message:
        return QIcon(ui::whatsAppMark(size, colour));
    case DailyInstallmentCard::Action::Call:
        return ui::icon(QStringLiteral("call"), colour, size);
    }
    return {};
}

} // namespace

// The card's own surface: its fill and outline move to the selected look over 300 ms.
class CardFace : public QWidget
{
public:
    explicit CardFace(QWidget* parent) : QWidget(parent)
    {
        m_fade = new QVariantAnimation(this);
        m_fade->setDuration(300);
        m_fade->setEasingCurve(QEasingCurve::InOutCubic);
        m_fade->setStartValue(0.0);
        m_fade->setEndValue(1.0);
        // m_level drives both colours in paintEvent: 0 is the plain look, 1 the selected one, and
        // the values between belong to the fade.
        connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_level = v.toReal();
            update();
        });
    }
    void setSelected(bool selected, bool animate)
    {
        if (!animate) {
            m_fade->stop();
            m_level = selected ? 1 : 0;
            update();
            return;
        }
        // A fade already running towards the wanted look is left alone, so that repeated calls do
        // not restart it.
        if (selected == (m_fade->direction() == QAbstractAnimation::Forward) &&
            m_fade->state() == QAbstractAnimation::Running)
            return;
        if ((selected && m_level >= 1) || (!selected && m_level <= 0))
            return;
        m_fade->stop();
        m_fade->setDirection(selected ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
        m_fade->setCurrentTime(int(m_level * 300));
        m_fade->start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor fill =
            ui::Theme::blend(ui::Theme::background,
                             ui::Theme::blend(ui::Theme::background, ui::Theme::primary, 0.05), m_level);
        const QColor border = ui::Theme::blend(
            ui::Theme::divider, ui::Theme::blend(ui::Theme::background, ui::Theme::primary, 0.5), m_level);
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }

private:
    QVariantAnimation* m_fade;
    qreal m_level = 0;
};

DailyInstallmentCard::DailyInstallmentCard(DailyListKind kind, QWidget* parent)
    : QWidget(parent), m_kind(kind)
{
    setObjectName(QStringLiteral("dailyInstallmentCard"));
    m_track = new QWidget(this);
    m_track->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // The panes come before the face because later siblings are stacked on top: the closed face
    // has to cover them. buildActions also needs m_track as the parent.
    m_startPane = buildActions(Reveal::Start);
    m_endPane = buildActions(Reveal::End);
    m_face = new CardFace(m_track);
    m_face->setObjectName(QStringLiteral("cardFace"));
    m_content = new QVBoxLayout(m_face);
    m_content->setContentsMargins(16, 14, 16, 14);
    m_content->setSpacing(8);
    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(180);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setOffset(v.toInt()); });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QList<DailyInstallmentCard::Action> DailyInstallmentCard::actions(Reveal side) const
{
    if (side == Reveal::Start)
        return {Action::Receive};
    if (side == Reveal::End)
        return m_kind == DailyListKind::Late ? QList<Action>{Action::Message, Action::Call}
                                             : QList<Action>{Action::Message};
    return {};
}

QString DailyInstallmentCard::actionText(Action action)
{
    switch (action) {
    case Action::Receive:
        return QStringLiteral("استلام قسط");
    case Action::Message:
        return QStringLiteral("رسالة");
    case Action::Call:
        return QStringLiteral("اتصال");
    }
    return {};
}

// Runs once for each side, from the constructor, as m_kind never changes. A click captures only
// the action and run reads m_row at that moment, so the panes stay valid when the card gets
// another row.
QWidget* DailyInstallmentCard::buildActions(Reveal side)
{
    auto* pane = new QWidget(m_track);
    pane->setObjectName(side == Reveal::Start ? QStringLiteral("startActions")
                                              : QStringLiteral("endActions"));
    auto* layout = new QHBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QList<Action> list = actions(side);
    for (int i = 0; i < list.size(); ++i) {
        const Action action = list.at(i);
        if (i > 0)
            layout->addSpacing(2); // the thin light rule between two actions
        // The due-today list shows the message's mark at 24 pixels, the other marks at 22.
        const int mark = action == Action::Message && m_kind == DailyListKind::DueToday ? 24 : 22;
        auto* button = new QPushButton(actionIcon(action, ui::Theme::white, mark), actionText(action), pane);
        button->setIconSize(QSize(mark, mark));
        button->setObjectName(QStringLiteral("action_") + QString::number(int(action)));
        button->setFont(ui::Theme::pixelFont(14, QFont::Bold));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        ui::makeFilled(button, actionColour(action), 12, {}, 4);
        connect(button, &QPushButton::clicked, this, [this, action] { run(action); });
        layout->addWidget(button);
    }
    pane->hide();
    return pane;
}

// Decides by id and content how much to redo. An equal row changes only the tick and the face; the
// same id with new data rebuilds the content but leaves opened actions open; another id also
// closes them at once.
void DailyInstallmentCard::setRow(const RowMap& row, bool selected, const QDateTime& now)
{
    // An empty m_row means that no row was set yet, so the first one counts as new even when its
    // id text is empty too.
    const bool same = !m_row.isEmpty() && m_row.text(QStringLiteral("id")) == row.text(QStringLiteral("id"));
    const bool selectionChanged = selected != m_selected;
    m_selected = selected;
    if (same && m_row == row) {
        // No rebuild here: the call can come from the box's own callback, and rebuild deletes the
        // box. m_box is set, because an equal row has already been through rebuild.
        if (selectionChanged) {
            m_box->setSelected(selected);
            m_face->setSelected(selected, true);
        }
        return;
    }
    m_row = row;
    if (!same) {
        m_slide->stop();
        m_reveal = Reveal::None;
        setOffset(0);
    }
    rebuild(now);
    m_face->setSelected(selected, false);
}

void DailyInstallmentCard::rebuild(const QDateTime& now)
{
    // takeAt returns only the layout item. Its widget is still a child of the face and must be
    // deleted as well, or old lines would stay visible under the new ones.
    while (QLayoutItem* item = m_content->takeAt(0)) {
        if (QWidget* w = item->widget())
            delete w;
        else if (QLayout* l = item->layout())
            delete l;
        delete item;
    }
    diag::log(QStringLiteral("🔍 installment data: ") +
              QString::fromUtf8(QJsonDocument(m_row.toJson()).toJson(QJsonDocument::Compact)));
    const DailyCardFigures figures = dailyCardFigures(m_row, m_kind, now);

    auto* top = new QWidget(m_face);
    auto* topLine = new QHBoxLayout(top);
    topLine->setContentsMargins(0, 0, 0, 0);
    topLine->setSpacing(10);
    const QString id = this->id();
    // The callback holds this row's id, since the box lives no longer than the content built for
    // that row. onSelect is tested at each tick, so the owner can set it later.
    m_box = new views::SelectionCheckbox(
        m_selected,
        [this, id](bool value) {
            if (onSelect)
                onSelect(id, value);
        },
        top);
    topLine->addWidget(m_box, 0, Qt::AlignVCenter);
    const QString name = m_row.embedded(QStringLiteral("customers")).text(QStringLiteral("cust_name"));
    QLabel* nameText =
        ui::textLabel(name.isEmpty() ? QStringLiteral("غير معروف") : name, 16, QFont::Bold, top);
    nameText->setObjectName(QStringLiteral("customerName"));
    nameText->setWordWrap(false);
    // With its width hint ignored, the name takes what the box and the badge leave, and a long
    // name cannot widen the card.
    nameText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    topLine->addWidget(nameText, 1, Qt::AlignVCenter);
    QLabel* badge = ui::textLabel(figures.badge, 13, QFont::Bold, top);
    badge->setObjectName(QStringLiteral("badge"));
    badge->setWordWrap(false);
    const QColor badgeColour = figures.late ? ui::Theme::errorText : ui::Theme::secondaryText;
    ui::makeChip(badge, ui::Theme::tint(badgeColour, 26), badgeColour, ui::Theme::tint(badgeColour, 0), 12,
                 10);
    topLine->addWidget(badge, 0, Qt::AlignVCenter);
    m_content->addWidget(top);

    auto* itemRow = new QWidget(m_face);
    auto* itemLine = new QHBoxLayout(itemRow);
    itemLine->setContentsMargins(0, 0, 0, 0);
    itemLine->setSpacing(8);
    itemLine->addWidget(ui::iconLabel(QStringLiteral("inventory_2"), ui::Theme::secondaryText, 18, itemRow));
    QLabel* itemLabel = ui::textLabel(QStringLiteral("نوع الصنف:"), 14, QFont::Bold, itemRow);
    itemLabel->setWordWrap(false);
    itemLine->addWidget(itemLabel);
    QLabel* item = ui::textLabel(m_row.text(QStringLiteral("item_type")), 14, QFont::Normal, itemRow);
    item->setObjectName(QStringLiteral("item"));
    item->setWordWrap(false);
    item->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    itemLine->addWidget(item, 1);
    m_content->addWidget(itemRow);

    const QString due = m_row.text(QStringLiteral("due_date"));
    m_content->addWidget(views::iconLabelValueRow(QStringLiteral("event"), QStringLiteral("تاريخ الاستحقاق:"),
                                                  due.isEmpty() ? std::nullopt : std::optional<QString>(due),
                                                  m_face));
    // Without a remaining amount both money lines are left out and the card is shorter. The
    // sheet's cardShape tests the same field to group cards by height, so the two conditions have
    // to change together.
    if (!m_row.value(QStringLiteral("remaining_amount")).isNull()) {
        const QString monthlyLabel = m_kind == DailyListKind::Late ? QStringLiteral("القسط الشهري:")
                                                                   : QStringLiteral("المبلغ المستحق:");
        QWidget* monthly = views::iconLabelValueRow(QStringLiteral("calendar_month"), monthlyLabel,
                                                    figures.monthlyText, m_face);
        monthly->setObjectName(QStringLiteral("monthlyPayment"));
        m_content->addWidget(monthly);
        m_content->addWidget(views::iconLabelValueRow(
            QStringLiteral("account_balance_wallet"), QStringLiteral("المبلغ المتبقي:"),
            views::listMoneyText(m_row.value(QStringLiteral("remaining_amount"))), m_face));
    }
    if (figures.overdueShown) {
        m_content->addWidget(ui::horizontalDivider(m_face));
        auto* months =
            views::iconLabelValueRow(QStringLiteral("schedule"), QStringLiteral("الأشهر المتأخرة:"),
                                     figures.overdueMonthsText, m_face);
        months->setObjectName(QStringLiteral("overdueMonths"));
        m_content->addWidget(months);
        auto* amount = views::iconLabelValueRow(
            QStringLiteral("money_off"), QStringLiteral("المبلغ المستحق:"), figures.overdueDueText, m_face);
        amount->setObjectName(QStringLiteral("overdueAmount"));
        m_content->addWidget(amount);
    }
    place();
    updateGeometry();
}

// Takes the side gaps off, asks the content, then adds the 15 pixels above and below: at width 632
// the content is measured at 600, and 120 comes back as 135.
int DailyInstallmentCard::heightForWidth(int width) const
{
    const int inner = qMax(0, width - 2 * kSide);
    const int content = m_content->hasHeightForWidth() ? m_content->totalHeightForWidth(inner)
                                                       : m_content->totalSizeHint().height();
    return content + kAbove + kBelow;
}

QSize DailyInstallmentCard::sizeHint() const
{
    const int w = width() > 0 ? width() : 600;
    return {w, heightForWidth(w)};
}

// The share of the card's box that a side's buttons get, which is also how far the face can slide
// that way. For a box 600 wide the late list has 180 at the start and 300 at the end; the
// due-today list has 270 and 180.
int DailyInstallmentCard::paneWidth(Reveal side) const
{
    const int inner = qMax(0, width() - 2 * kSide);
    qreal share = 0;
    if (side == Reveal::Start)
        share = m_kind == DailyListKind::Late ? 0.3 : 0.45;
    else if (side == Reveal::End)
        share = m_kind == DailyListKind::Late ? 0.5 : 0.3;
    return int(inner * share);
}

void DailyInstallmentCard::resizeEvent(QResizeEvent*)
{
    place();
}

// Maps the offset to the screen. The start and end sides follow the layout direction, so an offset
// of 100 puts the face 100 pixels to the left in a right-to-left window and to the right
// otherwise.
void DailyInstallmentCard::place()
{
    m_track->setGeometry(kSide, kAbove, qMax(0, width() - 2 * kSide), qMax(0, height() - kAbove - kBelow));
    const QRect box(QPoint(0, 0), m_track->size());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Positive offsets move the face towards the end side (left in a right-to-left window).
    const int dx = rtl ? -m_offset : m_offset;
    m_face->setGeometry(box.translated(dx, 0));
    const int startW = paneWidth(Reveal::Start);
    const int endW = paneWidth(Reveal::End);
    // QRect::right() is the last column inside, one less than left plus width, hence the + 1: in a
    // box 600 wide a pane of 180 starts at 599 - 180 + 1 = 420.
    const QRect startRect = rtl ? QRect(box.right() - startW + 1, box.top(), startW, box.height())
                                : QRect(box.left(), box.top(), startW, box.height());
    const QRect endRect = rtl ? QRect(box.left(), box.top(), endW, box.height())
                              : QRect(box.right() - endW + 1, box.top(), endW, box.height());
    m_startPane->setGeometry(startRect);
    m_endPane->setGeometry(endRect);
    // At most one pane shows, and neither at offset 0, which also keeps covered buttons out of the
    // tab order.
    m_startPane->setVisible(m_offset > 0);
    m_endPane->setVisible(m_offset < 0);
}

void DailyInstallmentCard::setOffset(int offset)
{
    // The face stops where the pane ends: with the late list's 300 and 180 the offset stays within
    // -300 to 180, so a drag of 250 gives 180.
    m_offset = std::clamp(offset, -paneWidth(Reveal::End), paneWidth(Reveal::Start));
    place();
}

void DailyInstallmentCard::setReveal(Reveal reveal)
{
    m_reveal = reveal;
    const int target = reveal == Reveal::Start ? paneWidth(Reveal::Start)
                       : reveal == Reveal::End ? -paneWidth(Reveal::End)
                                               : 0;
    m_slide->stop();
    if (!isVisible()) {
        setOffset(target);
        return;
    }
    // Starts from the present offset, so a card let go halfway moves on from there without a jump.
    m_slide->setStartValue(m_offset);
    m_slide->setEndValue(target);
    m_slide->start();
}

void DailyInstallmentCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_dragging = false;
    m_pressAt = event->position().toPoint();
    // The offset at the press is kept so that moves are measured from it. Stopping the slide lets
    // the mouse catch a moving card.
    m_pressOffset = m_offset;
    m_slide->stop();
    event->accept();
}

void DailyInstallmentCard::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    int dx = event->position().toPoint().x() - m_pressAt.x();
    if (!m_dragging && std::abs(dx) < kDragStart)
        return;
    m_dragging = true;
    if (layoutDirection() == Qt::RightToLeft)
        dx = -dx;
    // Computed from the press each time and not added up, so movement past the limit leaves no
    // error. In a right-to-left window a move of 50 to the left gives +50 and uncovers the start
    // side.
    setOffset(m_pressOffset + dx);
    event->accept();
}

void DailyInstallmentCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    if (m_dragging) {
        m_dragging = false;
        // More than half of a pane has to be uncovered for it to open: with a start pane of 180,
        // an offset of 91 opens it and 90 closes it again.
        if (m_offset > paneWidth(Reveal::Start) / 2)
            setReveal(Reveal::Start);
        else if (-m_offset > paneWidth(Reveal::End) / 2)
            setReveal(Reveal::End);
        else
            setReveal(Reveal::None);
        return;
    }
    // A click on an opened card only closes it and is not passed on as a tap.
    if (m_reveal != Reveal::None) {
        setReveal(Reveal::None);
        return;
    }
    if (m_track->geometry().contains(event->position().toPoint()) && onTap)
        onTap(id());
}

void DailyInstallmentCard::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    for (Reveal side : {Reveal::Start, Reveal::End})
        for (Action action : actions(side))
            menu.addAction(actionIcon(action, actionColour(action), 20), actionText(action), this,
                           [this, action] { run(action); });
    menu.exec(event->globalPos());
}

void DailyInstallmentCard::run(Action action)
{
    // Closes the card before calling out. The owner gets a reference to m_row, which a later
    // setRow can overwrite, so it has to copy what it needs for longer.
    setReveal(Reveal::None);
    if (onAction)
        onAction(m_row, action);
}

} // namespace velto::home
