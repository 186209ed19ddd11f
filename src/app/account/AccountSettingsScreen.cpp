#include "app/account/AccountSettingsScreen.h"

#include "app/account/NoticeSnackBar.h"
#include "ui/DropDown.h"
#include "ui/Style.h"
#include "ui/LabelledField.h"
#include "ui/TextLabel.h"
#include "ui/CircularPhoto.h"
#include "common/AppContext.h"
#include "common/SignUpRules.h"
#include "common/views/ProgressRing.h"
#include "ui/BusyButton.h"
#include "ui/Icons.h"
#include "ui/Theme.h"

#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velto::app {

namespace {

const QColor kBlueAccent{0x44, 0x8A, 0xFF};

QWidget* loadingView(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->addStretch();
    layout->addWidget(new ProgressRing(36, 3, ui::Theme::primary, box), 0, Qt::AlignCenter);
    layout->addStretch();
    return box;
}

QHBoxLayout* formHeader(const QString& title, const std::function<void()>& close, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    row->addWidget(ui::textLabel(title, 20, QFont::Bold, parent), 1);
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(ui::icon(QStringLiteral("close"), ui::Theme::textColor, 24));
    button->setIconSize(QSize(24, 24));
    QObject::connect(button, &QToolButton::clicked, parent, close);
    row->addWidget(button);
    return row;
}

ui::BusyButton* makeSaveButton(QWidget* parent)
{
    auto* button = new ui::BusyButton(QStringLiteral("حفظ التغييرات"), parent);
    button->setObjectName(QStringLiteral("saveButton"));
    button->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    button->setMinimumHeight(50);
    return button;
}

QComboBox* dropDown(const QStringList& items, const QString& hint, const QString& icon, QWidget* parent)
{
    auto* box = new ui::DropDown(icon, parent);
    box->addItems(items);
    box->setPlaceholderText(hint);
    box->setCurrentIndex(-1);
    return box;
}

// A click anywhere on it closes the open panel.
class Barrier : public QWidget
{
public:
    Barrier(std::function<void()> tapped, QWidget* parent) : QWidget(parent), m_tapped(std::move(tapped)) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 102)); }
    void mousePressEvent(QMouseEvent*) override { m_tapped(); }

private:
    std::function<void()> m_tapped;
};

} // namespace

// --- LoginInfoForm ---

LoginInfoForm::LoginInfoForm(AppContext& context, std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_state(new LoginInfoFormState(context, this))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_loading = loadingView(this);
    outer->addWidget(m_loading);
    m_form = new QWidget(this);
    outer->addWidget(m_form);
    auto* layout = new QVBoxLayout(m_form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addLayout(formHeader(QStringLiteral("تعديل معلومات الدخول"), close, m_form));
    m_email =
        new ui::LabelledField(QStringLiteral("البريد الإلكتروني الافتراضي"), QStringLiteral("email"), m_form);
    m_email->edit()->setReadOnly(true);
    m_email->box()->setStyleSheet(m_email->box()->styleSheet().replace(
        QStringLiteral("background: white"), QStringLiteral("background: #EEEEEE")));
    layout->addWidget(m_email);
    const auto password = [this](const QString& label, QString LoginInfoFormState::*target) {
        auto* field = new ui::LabelledField(label, QStringLiteral("lock"), m_form);
        field->makePassword();
        connect(field->edit(), &QLineEdit::textChanged, m_state,
                [this, target](const QString& t) { m_state->*target = t; });
        m_form->layout()->addWidget(field);
        return field;
    };
    m_current = password(QStringLiteral("كلمة المرور الحالية"), &LoginInfoFormState::currentPassword);
    m_new = password(QStringLiteral("كلمة المرور الجديدة"), &LoginInfoFormState::newPassword);
    m_confirm = password(QStringLiteral("تأكيد كلمة المرور الجديدة"), &LoginInfoFormState::confirmPassword);
    auto* hint =
        ui::textLabel(QStringLiteral("يجب أن تحتوي كلمة المرور على 8 أحرف على الأقل"), 12, QFont::Normal, m_form);
    hint->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
    layout->addWidget(hint);
    m_save = makeSaveButton(m_form);
    m_save->setAction([this]() -> QCoro::Task<> { co_await m_state->saveLoginInfo(); });
    layout->addWidget(m_save);
    layout->addStretch();

    connect(m_state, &LoginInfoFormState::changed, this, &LoginInfoForm::render);
    connect(m_state, &LoginInfoFormState::notice, this, [this](const Notice& n) { showNotice(this, n); });
    connect(m_state, &LoginInfoFormState::closeRequested, this, close);
    render();
    m_state->loadMerchantLoginEmail();
}

void LoginInfoForm::render()
{
    m_loading->setVisible(m_state->loading());
    m_form->setVisible(!m_state->loading());
    m_email->edit()->setText(m_state->email);
}

// --- ProfileForm ---

ProfileForm::ProfileForm(AppContext& context, std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_state(new ProfileFormState(context, this))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_loading = loadingView(this);
    outer->addWidget(m_loading);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_form = scroll;
    outer->addWidget(scroll);
    auto* body = new QWidget;
    scroll->setWidget(body);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addLayout(formHeader(QStringLiteral("تعديل الملف الشخصي"), close, body));

    m_photo = new QToolButton(body);
    m_photo->setObjectName(QStringLiteral("profilePhoto"));
    m_photo->setFixedSize(120, 120);
    m_photo->setIconSize(QSize(120, 120));
    m_photo->setCursor(Qt::PointingHandCursor);
    m_photo->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(m_photo, &QToolButton::clicked, m_state, [this] { m_state->pickPhoto(); });
    layout->addWidget(m_photo, 0, Qt::AlignHCenter);

    m_name = new ui::LabelledField(QStringLiteral("الاسم الكامل"), QStringLiteral("person"), body);
    connect(m_name->edit(), &QLineEdit::textEdited, m_state, [this](const QString& t) { m_state->name = t; });
    layout->addWidget(m_name);
    m_phone = new ui::LabelledField(QStringLiteral("رقم الهاتف"), QString(), body);
    m_phone->box()->setLayoutDirection(Qt::LeftToRight);
    static_cast<QHBoxLayout*>(m_phone->box()->layout())
        ->insertWidget(0, ui::textLabel(QStringLiteral("964+"), 16, QFont::Bold, m_phone->box()));
    m_phone->edit()->setReadOnly(true);
    m_phone->setEnabled(false);
    layout->addWidget(m_phone);
    layout->addWidget(ui::textLabel(QStringLiteral("الجنس"), 14, QFont::DemiBold, body));
    m_gender = dropDown({QStringLiteral("ذكر"), QStringLiteral("أنثى")}, QStringLiteral("اختر الجنس"), QString(), body);
    connect(m_gender, &QComboBox::activated, m_state,
            [this](int i) { m_state->gender = m_gender->itemText(i); });
    layout->addWidget(m_gender);
    layout->addWidget(ui::textLabel(QStringLiteral("المحافظة"), 14, QFont::DemiBold, body));
    m_governorate = dropDown(governorates(), QStringLiteral("المحافظة"), QStringLiteral("place"), body);
    connect(m_governorate, &QComboBox::activated, m_state,
            [this](int i) { m_state->chooseGovernorate(m_governorate->itemText(i)); });
    layout->addWidget(m_governorate);
    m_district = new ui::LabelledField(QStringLiteral("المنطقة"), QStringLiteral("location_city"), body);
    connect(m_district->edit(), &QLineEdit::textEdited, m_state,
            [this](const QString& t) { m_state->district = t; });
    layout->addWidget(m_district);
    m_save = makeSaveButton(body);
    m_save->setAction([this]() -> QCoro::Task<> { co_await m_state->saveProfile(); });
    layout->addWidget(m_save);
    layout->addStretch();

    connect(m_state, &ProfileFormState::changed, this, &ProfileForm::render);
    connect(m_state, &ProfileFormState::notice, this, [this](const Notice& n) { showNotice(this, n); });
    connect(m_state, &ProfileFormState::closeRequested, this, close);
    render();
    m_state->loadMerchantProfile();
}

void ProfileForm::render()
{
    m_loading->setVisible(m_state->loading());
    m_form->setVisible(!m_state->loading());
    if (m_name->edit()->text() != m_state->name)
        m_name->edit()->setText(m_state->name);
    m_phone->edit()->setText(m_state->phoneText);
    if (m_district->edit()->text() != m_state->district)
        m_district->edit()->setText(m_state->district);
    m_gender->setCurrentIndex(m_state->gender ? m_gender->findText(*m_state->gender) : -1);
    m_governorate->setCurrentIndex(m_state->governorate ? m_governorate->findText(*m_state->governorate)
                                                        : -1);
    m_save->setBusy(m_state->saving());

    std::optional<QByteArray> photo;
    if (m_state->photoBase64)
        photo = QByteArray::fromBase64(m_state->photoBase64->toLatin1());
    m_photo->setIcon(QIcon(ui::circularPhoto(photo, 120, 60, kBlueAccent, kBlueAccent)));
}

// --- AccountSettingsScreen ---

namespace {

QPushButton* settingsEntryCard(const QString& icon, const QColor& colour, const QString& title,
                               const QString& subtitle, QWidget* parent)
{
    auto* card = new QPushButton(parent);
    card->setCursor(Qt::PointingHandCursor);
    card->setMinimumHeight(84);
    card->setAccessibleName(title);
    card->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid rgba(%1,%2,%3,51); border-radius: 16px;"
                       " background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                       " stop:0 rgba(%1,%2,%3,26), stop:1 rgba(%1,%2,%3,13)); }")
            .arg(colour.red())
            .arg(colour.green())
            .arg(colour.blue()));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    auto* badge = ui::iconLabel(icon, colour, 26, card);
    badge->setFixedSize(48, 48);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,51); border-radius: 24px;")
                             .arg(colour.red())
                             .arg(colour.green())
                             .arg(colour.blue()));
    row->addWidget(badge);
    auto* texts = new QVBoxLayout;
    texts->addWidget(ui::textLabel(title, 16, QFont::Bold, card));
    auto* sub = ui::textLabel(subtitle, 14, QFont::Normal, card);
    sub->setStyleSheet(QStringLiteral("color: #757575;"));
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    row->addWidget(ui::iconLabel(QStringLiteral("chevron_left"), colour, 24, card));
    for (QWidget* child : card->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    return card;
}

} // namespace

AccountSettingsScreen::AccountSettingsScreen(AppContext& context, QWidget* parent)
    : ui::Page(parent), m_context(context), m_fade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("AccountSettingsScreen"));
    setTitle(QStringLiteral("إدارة الحساب"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#AccountSettingsScreen { background: #F5F5F5; }"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(20, 12, 20, 20);
    auto* column = new QWidget(this);
    page->addLayout(ui::readableColumn(column), 1);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(25);
    auto* bar = new QHBoxLayout;
    auto* back = new QToolButton(this);
    back->setObjectName(QStringLiteral("backButton"));
    back->setAutoRaise(true);
    back->setIcon(ui::icon(QStringLiteral("arrow_forward"), ui::Theme::textColor, 24));
    back->setIconSize(QSize(24, 24));
    connect(back, &QToolButton::clicked, this, [this] { finish(); });
    bar->addWidget(back);
    bar->addWidget(ui::textLabel(QStringLiteral("إدارة الحساب"), 20, QFont::Bold, this), 1);
    layout->addLayout(bar);
    m_loginEntry =
        settingsEntryCard(QStringLiteral("lock"), kBlueAccent, QStringLiteral("تعديل معلومات الدخول"),
                          QStringLiteral("البريد الإلكتروني وكلمة المرور"), this);
    m_profileEntry = settingsEntryCard(QStringLiteral("person"), ui::Theme::primary,
                                       QStringLiteral("تعديل البيانات الشخصية"),
                                       QStringLiteral("الاسم، رقم الهاتف، العنوان، الصورة..."), this);
    connect(m_loginEntry, &QPushButton::clicked, this,
            [this] { toggleSettingsPanel(QStringLiteral("login")); });
    connect(m_profileEntry, &QPushButton::clicked, this,
            [this] { toggleSettingsPanel(QStringLiteral("profile")); });
    layout->addWidget(m_loginEntry);
    layout->addWidget(m_profileEntry);
    layout->addStretch();

    m_barrier = new Barrier([this] { toggleSettingsPanel(m_kind); }, this);
    m_barrier->hide();
    auto* barrierOpacity = new QGraphicsOpacityEffect(m_barrier);
    m_barrier->setGraphicsEffect(barrierOpacity);
    m_fade->setDuration(300);
    m_fade->setEasingCurve(QEasingCurve::InOutCubic);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, barrierOpacity,
            [barrierOpacity](const QVariant& v) { barrierOpacity->setOpacity(v.toDouble()); });
}

QPushButton* AccountSettingsScreen::entry(const QString& kind) const
{
    return kind == QLatin1String("login") ? m_loginEntry : m_profileEntry;
}

void AccountSettingsScreen::toggleSettingsPanel(const QString& kind)
{
    if (kind.isEmpty())
        return;
    if (kind == m_kind) {
        // Fade out, then remove the panel and the barrier.
        m_fade->setDirection(QAbstractAnimation::Backward);
        m_fade->start();
        QPointer<QWidget> panel = m_panel;
        QTimer::singleShot(300, this, [this, panel] {
            if (panel != m_panel)
                return;
            m_kind.clear();
            m_barrier->hide();
            if (m_panel)
                m_panel->deleteLater();
            m_panel = nullptr;
        });
        return;
    }
    if (m_panel)
        m_panel->deleteLater();
    m_kind = kind;
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("settingsPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("#settingsPanel { background: white; border-top-left-radius: 32px;"
                                        " border-top-right-radius: 32px; }"));
    auto* shadow = new QGraphicsDropShadowEffect(panel);
    shadow->setBlurRadius(20);
    shadow->setColor(QColor(0, 0, 0, 51));
    panel->setGraphicsEffect(shadow);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(24, 24, 24, 24);
    const std::function<void()> close = [this, kind] { toggleSettingsPanel(kind); };
    if (kind == QLatin1String("login"))
        layout->addWidget(new LoginInfoForm(m_context, close, panel));
    else
        layout->addWidget(new ProfileForm(m_context, close, panel));
    m_panel = panel;
    placePanel();
    m_barrier->show();
    m_barrier->raise();
    panel->show();
    panel->raise();
    m_fade->setDirection(QAbstractAnimation::Forward);
    m_fade->start();
}

void AccountSettingsScreen::placePanel()
{
    m_barrier->setGeometry(rect());
    if (m_panel) {
        const int h = int(height() * 0.7);
        const int w = std::min(width(), ui::Theme::readableWidth);
        m_panel->setGeometry((width() - w) / 2, height() - h, w, h);
    }
}

void AccountSettingsScreen::resizeEvent(QResizeEvent* event)
{
    ui::Page::resizeEvent(event);
    placePanel();
}

} // namespace velto::app
