#include "settings/delegates/DelegatesManager.h"

#include "common/AppContext.h"
#include "common/views/NoticeSnackBar.h"
#include "common/views/ProgressRing.h"
#include "settings/delegates/DelegateCard.h"
#include "settings/delegates/DelegatesState.h"
#include "settings/delegates/EditDelegateDialog.h"
#include "ui/FilledButton.h"
#include "ui/FittedScrollArea.h"
#include "ui/LabelledField.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/WriteHold.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velto::settings {

namespace {

enum ListPage
{
    Loading,
    Empty,
    Rows
};

QLineEdit* latinField(ui::LabelledField* field, const char* name)
{
    QLineEdit* edit = field->edit();
    edit->setObjectName(QLatin1String(name));
    edit->setLayoutDirection(Qt::LeftToRight);
    return edit;
}

} // namespace

DelegatesManager::DelegatesManager(AppContext& context, QColor accent, QWidget* parent)
    : QWidget(parent), m_context(context), m_accent(accent), m_state(new DelegatesState(context, this))
{
    setObjectName(QStringLiteral("DelegatesManager"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new ui::FittedScrollArea(this);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 8, 24, 24);
    column->setSpacing(12);
    QLabel* title = ui::centredLabel(QStringLiteral("إدارة المندوبين"), 20, QFont::Bold, this);
    title->setObjectName(QStringLiteral("title"));
    ui::setTextColour(title, accent);
    column->addWidget(title);

    auto* username = new ui::LabelledField(QStringLiteral("اسم المستخدم"), QStringLiteral("person"), this);
    m_username = latinField(username, "username");
    column->addWidget(username);
    auto* password = new ui::LabelledField(QStringLiteral("كلمة المرور"), QStringLiteral("lock"), this);
    password->makePassword();
    m_password = latinField(password, "password");
    column->addWidget(password);
    m_add = new ui::FilledButton(QStringLiteral("إضافة مندوب"), accent, QStringLiteral("person_add"), this);
    m_add->setObjectName(QStringLiteral("add"));
    m_add->setMinimumHeight(48);
    column->addWidget(m_add);

    m_list = new QStackedWidget(this);
    m_list->setFixedHeight(300);
    auto* loading = new QWidget(m_list);
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(new ProgressRing(36, 3, accent, loading), 0, Qt::AlignCenter);
    m_list->addWidget(loading);
    m_empty = ui::centredLabel(QStringLiteral("لا يوجد مندوبون مسجلون"), 16, QFont::Medium, m_list);
    ui::setTextColour(m_empty, ui::Theme::secondaryText);
    m_list->addWidget(m_empty);
    auto* scroll = new QScrollArea(m_list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_rows = new QWidget;
    m_rowsColumn = new QVBoxLayout(m_rows);
    m_rowsColumn->setContentsMargins(0, 0, 0, 0);
    m_rowsColumn->setSpacing(8);
    m_rowsColumn->addStretch();
    scroll->setWidget(m_rows);
    m_list->addWidget(scroll);
    column->addWidget(m_list);
    page->setContent(content);
    outer->addWidget(page);

    connect(m_username, &QLineEdit::returnPressed, m_password, qOverload<>(&QWidget::setFocus));
    connect(m_password, &QLineEdit::returnPressed, m_password, &QWidget::clearFocus);
    connect(m_add, &QPushButton::clicked, this, [this] { add(); });
    connect(m_state, &DelegatesState::changed, this, &DelegatesManager::renderList);
    connect(m_state, &DelegatesState::notice, this,
            [this](const Notice& notice) { showNotice(this, notice); });
    connect(m_state, &DelegatesState::switchNotice, this, [this](const Notice& notice) {
        ui::SnackBarOptions options;
        options.text = notice.text();
        options.durationSeconds = 2;
        ui::showSnackBar(this, options);
    });
    renderList();
    m_state->loadDelegates();
}

void DelegatesManager::renderList()
{
    m_add->setEnabled(!m_state->busy());
    const std::optional<RowList>& rows = m_state->delegates();
    // A card may be the one whose swipe asked for this (its handler is still running).
    for (DelegateCard* card : std::as_const(m_cards)) {
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
    if (!rows) {
        m_list->setCurrentIndex(Loading);
        return;
    }
    if (rows->isEmpty()) {
        m_list->setCurrentIndex(Empty);
        return;
    }
    for (const RowMap& row : *rows) {
        auto* card = new DelegateCard(row, m_accent, m_rows);
        m_rowsColumn->insertWidget(m_rowsColumn->count() - 1, card);
        const QString id = card->delegateId();
        const QString name = card->username();
        connect(card, &DelegateCard::activeToggled, this,
                [this, id](bool on) { ui::holdOpenWhile(this, m_state->setDelegateActive(id, on)); });
        connect(card, &DelegateCard::deleteRequested, this,
                [this, id] { ui::holdOpenWhile(this, m_state->deleteDelegate(id)); });
        connect(card, &DelegateCard::editRequested, this, [this, id, name] { edit(id, name); });
        m_cards.append(card);
    }
    m_list->setCurrentIndex(Rows);
}

QCoro::Task<> DelegatesManager::add()
{
    const ui::PageGuard guard(this);
    const ui::WriteHold hold(this);
    const DelegatesState::Outcome outcome =
        co_await m_state->addDelegate(m_username->text(), m_password->text());
    if (guard.gone() || outcome != DelegatesState::Outcome::Done)
        co_return;
    m_username->clear();
    m_password->clear();
}

QCoro::Task<> DelegatesManager::edit(QString id, QString username)
{
    auto* dialog = new EditDelegateDialog(m_state, id, username, m_accent);
    co_await ui::showDialog(this, dialog);
}

QCoro::Task<> openDelegatesManager(QWidget* anchor, AppContext& context, QColor accent)
{
    ui::SheetOptions options;
    options.draggable = false;
    options.max = 1.0;
    co_await ui::showBottomSheet(anchor, new DelegatesManager(context, accent), options);
}

} // namespace velto::settings
