/*
 * Builds the widgets the customer forms are assembled from, and opens their attachments sheet and
 * message bar. The functions keep no state of their own: they work on the parent or anchor they
 * are given and report back through the callbacks passed in. Fields and section titles go into a
 * form's body, and customerFormScroll then wraps the finished body.
 */
#include "customers/CustomerFormParts.h"

#include "common/views/NoticeSnackBar.h"
#include "customers/CustomerRecord.h"
#include "ui/BackBar.h"
#include "ui/Icons.h"
#include "ui/LabelledField.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velto::customers {

ui::LabelledField* customerTextField(const QString& column, const QString& icon, QWidget* parent)
{
    auto* field = new ui::LabelledField(customerFieldLabel(column), icon, parent);
    field->setObjectName(column);
    // The column name doubles as the object name: for cust_phone the field is named cust_phone and
    // its line edit cust_phoneEdit.
    field->edit()->setObjectName(column + QStringLiteral("Edit"));
    // Phone and age ask an on-screen keyboard for digits; nothing typed or pasted is refused or
    // reformatted (a pasted "+964 770-…" stays as it is, the record keeps what the merchant wrote).
    if (isNumericCustomerField(column))
        field->edit()->setInputMethodHints(Qt::ImhPreferNumbers);
    return field;
}

QWidget* customerFormSectionTitle(const QString& title, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* bar = new QWidget(row);
    bar->setFixedSize(4, 24);
    ui::setSurface(bar, ui::Theme::primary, 2);
    layout->addWidget(bar);
    auto* label = ui::textLabel(title, 16, QFont::Bold, row);
    label->setWordWrap(false);
    layout->addWidget(label, 1);
    return row;
}

QWidget* customerFormTitleBar(const QString& title, bool centredTitle, ui::Page* page, QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("formTitleBar"));
    ui::setSurface(bar, ui::Theme::mutedSurface);
    bar->setMinimumHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    QToolButton* arrow = ui::backButton(page, ui::Theme::black, bar);
    // The size has to be fixed before the centred branch reads arrow->width(): a widget that has
    // not been laid out yet would report a default width instead of 44.
    arrow->setFixedSize(44, 44);
    ui::makeBare(arrow);
    auto* label = ui::textLabel(title, 18, QFont::Bold, bar);
    label->setWordWrap(false);
    row->addWidget(arrow);
    if (centredTitle) {
        label->setAlignment(Qt::AlignCenter);
        row->addWidget(label, 1, Qt::AlignCenter);
        // As wide as the arrow, so the title stands in the middle.
        row->addSpacing(arrow->width());
    } else {
        row->addWidget(label, 1);
    }
    return bar;
}

QScrollArea* customerFormScroll(QWidget* body, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent, since setWidget() below hands it to the scroll area, which then
    // owns and deletes it.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("formContent"));
    ui::setSurface(content, ui::Theme::mutedSurface);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = ui::readableColumn(body);
    row->setContentsMargins(20, 20, 20, 20);
    column->addLayout(row);
    // Takes up the spare height, so a form shorter than the viewport stays at the top instead of
    // being spread out.
    column->addStretch();
    scroll->setWidget(content);
    return scroll;
}

void openCustomerAttachmentsSheet(QWidget* anchor, AppContext& context, const QStringList& attachments,
                                  SourceSheetClosing closing, std::function<void(const QStringList&)> take)
{
    auto* sheet = new CustomerAttachmentsSheet(context, attachments, closing);
    // The anchor is the connection's context object: once it is destroyed the connection is
    // dropped, so take is not called on behalf of a screen that is gone. Connecting before the
    // sheet is shown means no report is missed.
    QObject::connect(sheet, &CustomerAttachmentsSheet::attachmentsChanged, anchor, std::move(take));
    ui::showBottomSheet(anchor, sheet, CustomerAttachmentsSheet::sheetOptions());
}

void showCustomerNotice(const QWidget* anchor, const Notice& notice, const QString& actionText,
                        std::function<void()> action)
{
    // The customers screens' bars are docked, red for a failure.
    ui::SnackBarOptions options = noticeSnackOptions(notice);
    // Set after noticeSnackOptions() has filled the options, so it overrides whatever that chose
    // for floating.
    options.floating = false;
    options.actionText = actionText;
    options.action = std::move(action);
    ui::showSnackBar(anchor, options);
}

} // namespace velto::customers
