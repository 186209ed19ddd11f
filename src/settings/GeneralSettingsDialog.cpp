/*
 * Lays out the settings sheet as a column of cards and keeps it in step with two state objects. A
 * click changes GeneralSettingsState or the tab's SettingsState, their changed signals call
 * render(), and render() copies the values back into the cards. Most choices wait in the state
 * until save() writes them together, while the one-payment rule is written on its own click.
 * loadUserSettings() must finish reading before the sheet is constructed, because the cards are
 * created from the loaded values.
 */
#include "settings/GeneralSettingsDialog.h"

#include "common/views/NoticeSnackBar.h"
#include "settings/GeneralSettingsState.h"
#include "settings/OnOffToggle.h"
#include "settings/SettingCard.h"
#include "settings/SettingsState.h"
#include "ui/FilledButton.h"
#include "ui/FittedScrollArea.h"
#include "ui/Icons.h"
#include "ui/LabelledField.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/WriteHold.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace velto::settings {

namespace {

ui::SheetOptions sheetOptions()
{
    ui::SheetOptions options;
    options.initial = 0.8;
    options.min = 0.5;
    options.max = 0.95;
    return options;
}

} // namespace

GeneralSettingsDialog::GeneralSettingsDialog(GeneralSettingsState* state, QColor accent, QWidget* tab,
                                             std::function<void()> restart, QWidget* parent)
    : QWidget(parent), m_state(state), m_accent(std::move(accent)), m_tab(tab), m_restart(std::move(restart))
{
    setObjectName(QStringLiteral("GeneralSettingsDialog"));
    // The state arrives without a parent; from here it is deleted with the sheet, which keeps the
    // raw m_state pointer valid for the sheet's whole life.
    m_state->setParent(this);
    // Can be null, so each use of the tab's state below is guarded. Without it the biometric and
    // text-size cards stay, but their toggles are not connected.
    SettingsState* tabState = m_state->tab();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 16);
    layout->setSpacing(12);
    m_title = ui::centredLabel(QStringLiteral("الإعدادات العامة"), 20, QFont::Bold, this);
    m_title->setObjectName(QStringLiteral("title"));
    ui::setTextColour(m_title, m_accent);
    layout->addWidget(m_title);

    auto* scroll = new ui::FittedScrollArea(this);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 4, 20, 8);
    column->setSpacing(12);

    m_keepDueDays = new SettingCard(
        QStringLiteral("تاريخ استحقاق مخصص"),
        QStringLiteral(
            "إذا فعّلت هذا الخيار، سيتم تجاهل نوع القسط اذا كان يومي او شهري او اسبوعي وسيتم الاعتماد "
            "على عدد الايام التي سيتم كتابتها."),
        m_state->keepDueDaysEnabled(), QString(), content);
    m_keepDueDays->setObjectName(QStringLiteral("keepDueDaysCard"));
    // The box is created as a child of the card, so the card has to exist first; the box also sets
    // m_days, which save() reads.
    m_daysBox = buildDaysBox(m_keepDueDays);
    m_keepDueDays->body()->addWidget(m_daysBox);
    column->addWidget(m_keepDueDays);

    // Title, description and position are left blank here because they come from the tab's state,
    // and render() fills them in.
    m_biometric = new SettingCard(QString(), QString(), false, QStringLiteral("fingerprint"), content);
    m_biometric->setObjectName(QStringLiteral("biometricCard"));
    column->addWidget(m_biometric);

    m_fontSize =
        new SettingCard(QStringLiteral("اعتماد حجم الخط"),
                        QStringLiteral("عند التفعيل سيتم استخدام حجم الخط الخاص بالتطبيق، وعند الإيقاف "
                                       "سيتم استخدام إعدادات الخط من هاتفك."),
                        tabState && tabState->appFontSizeOn(), QStringLiteral("text_fields"), content);
    m_fontSize->setObjectName(QStringLiteral("fontSizeCard"));
    column->addWidget(m_fontSize);

    m_limitOne = new SettingCard(
        QStringLiteral("منع استلام أكثر من دفعة لنفس الزبون في نفس اليوم"),
        QStringLiteral(
            "عند التفعيل يسمح باستلام دفعة واحدة فقط لكل زبون في اليوم. أي محاولة تسجيل دفعة ثانية "
            "لنفس الزبون في نفس اليوم سيتم رفضها."),
        m_state->limitOnePaymentPerDay(), QStringLiteral("event_busy"), content);
    m_limitOne->setObjectName(QStringLiteral("limitOneCard"));
    column->addWidget(m_limitOne);

    // Cards are appended in the order of switchValues(). render() pairs card and value by index,
    // so the two lists must keep the same order.
    for (const GeneralSettingsState::Switch& entry : m_state->switchValues()) {
        auto* card = new SettingCard(GeneralSettingsState::switchTitle(entry.column), QString(), entry.on,
                                     QString(), content);
        card->setObjectName(entry.column);
        // The column name is copied into the lambda, since entry is a reference that ends with the
        // loop. Flipping by name rather than by index also keeps the click independent of the
        // card's position.
        connect(card->toggle(), &QAbstractButton::clicked, m_state,
                [state = m_state, column = entry.column] { state->flipSwitch(column); });
        m_switches.append(card);
        column->addWidget(card);
    }
    column->addStretch();
    scroll->setContent(content);
    layout->addWidget(scroll, 1);

    m_save = new ui::FilledButton(QStringLiteral("حفظ التغييرات"), m_accent, QStringLiteral("save"), this);
    m_save->setObjectName(QStringLiteral("saveSettings"));
    m_save->setMinimumHeight(48);
    m_save->setMinimumWidth(m_save->sizeHint().width() + 48);
    layout->addWidget(m_save, 0, Qt::AlignHCenter);

    connect(m_keepDueDays->toggle(), &QAbstractButton::clicked, m_state,
            [state = m_state] { state->setKeepDueDaysEnabled(!state->keepDueDaysEnabled()); });
    // Unlike the due-date and switch cards, this one starts its own write at once, so "حفظ
    // التغييرات" is not needed for it.
    connect(m_limitOne->toggle(), &QAbstractButton::clicked, m_state,
            [this] { ui::holdOpenWhile(this, m_state->saveLimitOnePaymentPerDay()); });
    if (tabState) {
        connect(m_biometric->toggle(), &QAbstractButton::clicked, tabState,
                [tabState] { tabState->toggleBiometricLock(); });
        // The restart runs only when the new setting was stored and a callback was given; a failed
        // toggle leaves the application running as it is.
        connect(m_fontSize->toggle(), &QAbstractButton::clicked, this, [this, tabState] {
            if (tabState->toggleAppFontSize().ok() && m_restart)
                m_restart();
        });
        connect(tabState, &SettingsState::changed, this, &GeneralSettingsDialog::render);
    }
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_state, &GeneralSettingsState::changed, this, &GeneralSettingsDialog::render);
    // m_tab is a QPointer, so a tab that has been destroyed reads as null and the notice falls
    // back to the sheet. The tab comes first because a successful save emits its notice just
    // before save() closes the sheet.
    connect(m_state, &GeneralSettingsState::notice, this, [this](const Notice& notice) {
        showNotice(m_tab ? m_tab.data() : static_cast<QWidget*>(this), notice);
    });
    // The first call fills in what the constructor left open: the biometric texts, the days box's
    // visibility and the busy marks.
    render();
}

QWidget* GeneralSettingsDialog::buildDaysBox(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(6);
    auto* field = new ui::LabelledField(QStringLiteral("عدد أيام الاستحقاق"), QStringLiteral("event"), box);
    field->errorLabel()->hide();
    m_days = field->edit();
    m_days->setObjectName(QStringLiteral("daysField"));
    m_days->setPlaceholderText(QStringLiteral("مثلاً: 30 أو 15"));
    m_days->setInputMethodHints(Qt::ImhDigitsOnly);
    // Accepts ASCII, Arabic-Indic and Persian digits, so "30" and "٣٠" can both be typed while
    // "-5" and "1.5" cannot. Empty text and numbers of any length pass too; saveUserSettings()
    // checks for those.
    m_days->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9٠-٩۰-۹]*")), m_days));
    m_days->setText(m_state->initialDaysText());
    // The keyboard's done key and the button at the field's end both leave the field.
    auto* done = new QToolButton(field->box());
    done->setObjectName(QStringLiteral("daysDone"));
    done->setIcon(ui::icon(QStringLiteral("keyboard_hide"), ui::Theme::secondaryText, 20));
    done->setToolTip(QStringLiteral("إخفاء لوحة المفاتيح"));
    done->setCursor(Qt::PointingHandCursor);
    ui::makeBare(done);
    field->box()->layout()->addWidget(done);
    // Giving up focus saves nothing; the typed text stays in the field until save() reads it.
    connect(done, &QToolButton::clicked, m_days, [edit = m_days] { edit->clearFocus(); });
    connect(m_days, &QLineEdit::returnPressed, m_days, [edit = m_days] { edit->clearFocus(); });
    column->addWidget(field);
    QLabel* note =
        ui::textLabel(QStringLiteral("لا يمكن ترك حقل عدد الايام فارغ لانه سيسبب مشكله في احتساب عدد ايام "
                                     "الاستحقاق ."),
                      12, QFont::Medium, box);
    ui::setTextColour(note, ui::Theme::errorText);
    column->addWidget(note);
    return box;
}

// Runs after a change in either state object and sets every value again from scratch, so it does
// not matter which signal came or how often.
void GeneralSettingsDialog::render()
{
    m_keepDueDays->toggle()->setOn(m_state->keepDueDaysEnabled());
    // Hiding the box keeps its text, so switching the option off and on again brings back the
    // number typed before.
    m_daysBox->setVisible(m_state->keepDueDaysEnabled());
    m_limitOne->toggle()->setOn(m_state->limitOnePaymentPerDay());
    const QList<GeneralSettingsState::Switch>& values = m_state->switchValues();
    // Stops at the shorter list: with 7 cards and 5 values, the last two cards keep their old
    // position instead of reading past the end.
    for (int i = 0; i < m_switches.size() && i < values.size(); ++i)
        m_switches.at(i)->toggle()->setOn(values.at(i).on);
    if (SettingsState* tab = m_state->tab()) {
        m_biometric->setTitle(tab->biometricLabel());
        m_biometric->setDescription(tab->biometricDescription());
        m_biometric->toggle()->setOn(tab->biometricEnabled());
        m_fontSize->toggle()->setOn(tab->appFontSizeOn());
        // The busy mark is read from the tab's state, not the sheet's own, so a sheet opened while
        // an earlier one's write is still running shows it as well.
        m_limitOne->toggle()->setBusy(tab->limitOneSaving());
    }
    m_save->setEnabled(!m_state->isSaving());
}

QCoro::Task<> GeneralSettingsDialog::save()
{
    const ui::PageGuard guard(this);
    const ui::WriteHold hold(this);
    const bool saved = co_await m_state->saveUserSettings(m_days->text());
    // gone() is tested first because the sheet may have been destroyed during the write. When
    // saving was refused or failed, the sheet stays open with its values.
    if (guard.gone() || !saved)
        co_return;
    ui::closeOverlay(this, true);
}

QCoro::Task<GeneralSettingsDialog*> loadUserSettings(QWidget* tab, AppContext& context,
                                                     SettingsState& tabState, QColor accent,
                                                     std::function<void()> restart)
{
    // Both objects can disappear while the settings are being read. The QPointers turn null in
    // that case, where plain pointers would dangle.
    const QPointer<QWidget> on(tab);
    auto* state = new GeneralSettingsState(context, tabState);
    const QPointer<GeneralSettingsState> held(state);
    const bool loaded = co_await state->loadUserSettings();
    if (!on || !held || !loaded) {
        // One branch serves all three failures: deleting a null pointer does nothing, and a state
        // that is still alive has no parent yet to delete it.
        delete held.data();
        co_return nullptr;
    }
    auto* sheet = new GeneralSettingsDialog(held, accent, on, std::move(restart));
    const ui::SheetOptions options = sheetOptions();
    // Completes once the sheet is open; the sheet's own task runs until it closes.
    ui::showBottomSheet(on, sheet, options);
    co_return sheet;
}

} // namespace velto::settings
