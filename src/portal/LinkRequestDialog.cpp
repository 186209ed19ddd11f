/*
 * Shows one link request as a modal dialog and hands back the customer's answer. ask() opens the
 * dialog and waits; the buttons call the LinkRequestState, whose `changed` signal redraws
 * everything through render() and whose closeRequested signal closes the overlay with the answer
 * ask() is waiting for. The dialog keeps no outcome of its own, only the last face drawn, which
 * decides when to fade.
 */
#include "portal/LinkRequestDialog.h"

#include "portal/LinkRequestState.h"
#include "ui/Animations.h"
#include "ui/BusyButton.h"
#include "ui/FilledButton.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/WriteHold.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velto::portal {

namespace {

constexpr int kWidth = 440;

struct FaceLook
{
    QColor colour;
    QString icon;
    QString bigIcon;
    QString title;
};

// Question leaves the switch and shares the final return, so every path returns a look. Without a
// default label a compiler can warn when a new Face has no case.
FaceLook lookOf(LinkRequestState::Face face)
{
    switch (face) {
    case LinkRequestState::Face::Success:
        return {ui::Theme::green, QStringLiteral("check_circle"), QStringLiteral("verified"),
                QStringLiteral("تم الربط بنجاح!")};
    case LinkRequestState::Face::Failure:
        return {ui::Theme::orange, QStringLiteral("error"), QStringLiteral("warning_amber"),
                QStringLiteral("حدث خطأ")};
    case LinkRequestState::Face::Question:
        break;
    }
    return {ui::Theme::blue, QStringLiteral("link"), QStringLiteral("storefront"),
            QStringLiteral("طلب ربط حساب")};
}

QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

// The state is a child of the dialog and is destroyed with it. The widgets are created once here,
// with the face still empty; render() fills it and picks the visible buttons.
LinkRequestDialog::LinkRequestDialog(BackendClient& backend, const QString& linkId,
                                     const QString& merchantName, QWidget* parent)
    : ui::DialogContent(kWidth, parent), m_state(new LinkRequestState(backend, linkId, merchantName, this))
{
    setObjectName(QStringLiteral("LinkRequestDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(14);

    // Icons and texts get a box of their own so that the fade covers them and leaves the buttons
    // alone.
    m_faceBox = new QWidget(this);
    auto* face = new QVBoxLayout(m_faceBox);
    face->setContentsMargins(0, 0, 0, 0);
    face->setSpacing(12);
    m_icon = new QLabel(m_faceBox);
    m_icon->setFixedSize(72, 72);
    m_icon->setAlignment(Qt::AlignCenter);
    face->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_title = ui::centredLabel(QString(), 20, QFont::Bold, m_faceBox);
    m_title->setObjectName(QStringLiteral("linkRequestTitle"));
    face->addWidget(m_title);
    m_bigIcon = new QLabel(m_faceBox);
    m_bigIcon->setAlignment(Qt::AlignCenter);
    face->addWidget(m_bigIcon, 0, Qt::AlignHCenter);
    m_lines = ui::centredLabel(QString(), 16, QFont::Normal, m_faceBox);
    m_lines->setObjectName(QStringLiteral("linkRequestBody"));
    // The merchant's name is shown in here, and plain text keeps a name with tags from being read
    // as rich text.
    m_lines->setTextFormat(Qt::PlainText);
    face->addWidget(m_lines);
    layout->addWidget(m_faceBox);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_refuse = new ui::FilledButton(QStringLiteral("رفض"), ui::Theme::cancelRed, QString(), this);
    m_refuse->setObjectName(QStringLiteral("refuseLinkButton"));
    m_approve = new ui::BusyButton(QStringLiteral("موافقة"), this);
    m_approve->setObjectName(QStringLiteral("approveLinkButton"));
    m_approve->setMinimumHeight(44);
    m_approve->setFont(ui::Theme::pixelFont(15, QFont::Bold));
    m_done = new ui::FilledButton(QStringLiteral("تم"), ui::Theme::green, QString(), this);
    m_done->setObjectName(QStringLiteral("doneLinkButton"));
    for (QPushButton* b : {static_cast<QPushButton*>(m_refuse), static_cast<QPushButton*>(m_done)})
        b->setMinimumHeight(44);
    buttons->addWidget(m_refuse, 1);
    buttons->addWidget(m_approve, 1);
    buttons->addWidget(m_done, 1);
    layout->addLayout(buttons);

    connect(m_refuse, &QPushButton::clicked, m_state, &LinkRequestState::refuse);
    // The task of the write goes to ui::holdOpenWhile together with the dialog; refuse and finish
    // wait for nothing and are connected directly.
    connect(m_approve, &QPushButton::clicked, m_state,
            [this] { ui::holdOpenWhile(this, m_state->approveLinkRequest()); });
    connect(m_done, &QPushButton::clicked, m_state, &LinkRequestState::finish);
    connect(m_state, &LinkRequestState::changed, this, &LinkRequestDialog::render);
    connect(m_state, &LinkRequestState::closeRequested, this,
            [this](bool approved) { ui::closeOverlay(this, approved); });
    render();
}

// The strings are taken by value because a coroutine keeps its own copies across the wait, whereas
// a reference could dangle once the caller has moved on.
QCoro::Task<bool> LinkRequestDialog::ask(const QWidget* anchor, BackendClient& backend, QString linkId,
                                         QString merchantName)
{
    ui::DialogOptions options;
    options.barrierDismissible = false;
    options.barrierColor = ui::defaultBarrierColor;
    auto* dialog = new LinkRequestDialog(backend, linkId, merchantName);
    const QVariant result = co_await ui::showDialog(anchor, dialog, options);
    // An empty QVariant converts to false, so a close that carries no answer counts as not
    // approved.
    co_return result.toBool();
}

// Redraws everything from the state, so it may run at any time; the start of a first approval runs
// it with the face unchanged and only the busy flag new.
void LinkRequestDialog::render()
{
    const LinkRequestState::Face face = m_state->face();
    const FaceLook look = lookOf(face);
    const QString& name = m_state->merchantName();
    QString lines;
    switch (face) {
    case LinkRequestState::Face::Question:
        lines = QStringLiteral("هل توافق على ربط حسابك مع التاجر\n") + quoted(name) + QStringLiteral(" ؟");
        break;
    case LinkRequestState::Face::Success:
        lines = QStringLiteral("تم ربط حسابك بنجاح مع\n") + quoted(name) +
                QStringLiteral("\nسيتم تحديث البيانات تلقائياً");
        break;
    case LinkRequestState::Face::Failure:
        lines = m_state->failureText().value_or(QString()) + QStringLiteral("\nيرجى المحاولة مرة أخرى");
        break;
    }
    m_title->setText(look.title);
    m_lines->setText(lines);
    m_icon->setPixmap(ui::iconPixmap(look.icon, look.colour, 40));
    ui::setSurface(m_icon, ui::Theme::tint(look.colour, 36), 36);
    m_bigIcon->setPixmap(ui::iconPixmap(look.bigIcon, look.colour, 56));

    const bool busy = m_state->busy();
    const bool success = face == LinkRequestState::Face::Success;
    m_refuse->setVisible(!success);
    m_approve->setVisible(!success);
    m_done->setVisible(success);
    // This matches LinkRequestState::refuse(), which ignores a refusal while the write is running.
    m_refuse->setEnabled(!busy);
    m_approve->setText(face == LinkRequestState::Face::Failure ? QStringLiteral("إعادة المحاولة")
                                                               : QStringLiteral("موافقة"));
    ui::makeFilled(m_approve, look.colour == ui::Theme::orange ? ui::Theme::orange : ui::Theme::blue, 12,
                   ui::Theme::grey);
    m_approve->setBusy(busy);

    // A new face fades in.
    if (int(face) != m_shownFace) {
        // m_shownFace is -1 until the first render, so the opening face appears without a fade. A
        // retry clears the failure text, so the faces go Failure, Question, then Success or
        // Failure, with a fade at each change.
        const bool first = m_shownFace < 0;
        m_shownFace = int(face);
        if (!first) {
            auto* effect = new ui::TransformEffect(m_faceBox);
            m_faceBox->setGraphicsEffect(effect);
            auto* fade = new QVariantAnimation(m_faceBox);
            fade->setStartValue(0.0);
            fade->setEndValue(1.0);
            fade->setDuration(500);
            // The effect is the connection's context, so the handler is disconnected if the effect
            // is deleted before the fade ends.
            connect(fade, &QVariantAnimation::valueChanged, effect,
                    [effect](const QVariant& v) { effect->setOpacity(v.toReal()); });
            // Removing the effect also deletes it, since the box owns it, and lets the box paint
            // directly again.
            connect(fade, &QVariantAnimation::finished, m_faceBox,
                    [box = m_faceBox] { box->setGraphicsEffect(nullptr); });
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }
    adjustSize();
}

} // namespace velto::portal
