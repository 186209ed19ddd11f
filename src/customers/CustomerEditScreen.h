#pragma once

#include "ui/Page.h"

class QStackedLayout;

namespace velto {
struct AppContext;
}

namespace velto::customers {

class CustomerEditSkeleton;
class CustomerEditState;
class CustomerFormBody;

// Changes one account: closes with true after a saved update, with nothing by its arrow button.
class CustomerEditScreen : public ui::Page
{
    Q_OBJECT
public:
    CustomerEditScreen(AppContext& context, QString customerId, QWidget* parent = nullptr);

    CustomerEditState* state() const { return m_state; }
    CustomerFormBody* body() const { return m_body; }

private:
    void render();
    void openAttachments();

    AppContext& m_context;
    CustomerEditState* m_state;
    CustomerFormBody* m_body;
    CustomerEditSkeleton* m_skeleton;
    QWidget* m_loadingView;
    QWidget* m_form;
    QStackedLayout* m_pages;
};

} // namespace velto::customers
