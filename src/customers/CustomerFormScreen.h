#pragma once

#include "ui/Page.h"

namespace velto {
struct AppContext;
}

namespace velto::customers {

class CustomerFormBody;
class CustomerFormState;

// The page "فتح حساب جديد": a back button and the new-account form. It closes without a result,
// after a save or by the back button.
class CustomerFormScreen : public ui::Page
{
    Q_OBJECT
public:
    explicit CustomerFormScreen(AppContext& context, QWidget* parent = nullptr);

    CustomerFormState* state() const { return m_state; }
    CustomerFormBody* body() const { return m_body; }

private:
    void render();
    void openAttachments();

    AppContext& m_context;
    CustomerFormState* m_state;
    CustomerFormBody* m_body;
};

} // namespace velto::customers
