#pragma once

// What the hostile-text tests share: the values every input is tried with, pasting them as the
// merchant does, and a merchant's store behind a main window with the overlays it opens.
#include "support/MerchantStore.h"
#include "support/TestWindow.h"
#include "ui/Overlays.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

#include <memory>

class QLineEdit;

namespace velto::test::hostile {

// The one table every input is tried with: a `text` column.
void addHostileValues();

// What UTF-8 (the store's text) holds of a text: a lone surrogate becomes U+FFFD.
QString asStored(const QString& text);
// Pastes `text` over what the field holds, as the merchant does with text from elsewhere (typing
// goes through the same insertion, but a keyboard cannot send NUL or a lone surrogate).
void paste(QWidget* field, const QString& text);
QString fieldText(const QWidget* field);
bool hasArabic(const QString& text);
// Digits, group commas and a point: what an amount field may hold.
bool isNumberText(const QString& text);
void clear(const QList<QLineEdit*>& edits);
// The window still answers: a timer posted now runs within a moment.
bool answers();

// A debt book with one page ("صفحة رقم 1", due 2025-08-01) of the customer "زبون الدفتر".
struct DebtPageSeed
{
    QString customer;
    QString book;
    QString page;
};
DebtPageSeed seedDebtPage(BackendClient& client, const QString& merchant);

// The merchant's store and the window the screens open in, made once for a whole test.
class Screens
{
protected:
    std::unique_ptr<MerchantStore> m_shop;
    std::unique_ptr<TestWindow> m_window;

    void start();
    // Closes every overlay and page the last case left open; false when the window stopped
    // answering.
    bool tidy();
    void stop();

    AppContext& context() { return m_shop->fx.context; }
    QString snackText() const;
    // Takes the snack bar away, if one shows; false when it stays.
    bool dismissSnack();

    // Waits until `page` has left the navigator; a message shown instead ends the wait.
    bool closes(QWidget* page);

    // The open dialog or sheet of type T, if any.
    template <typename T> T* overlay() const
    {
        for (T* w : m_window->top.findChildren<T*>())
            if (!ui::isInClosedOverlay(w))
                return w;
        return nullptr;
    }

    // The Arabic message of a refusal: the snack bar's, or the text of the refusal dialog that
    // opened (closed again).
    template <typename Dialog> QString refusalText()
    {
        QString text;
        (void)QTest::qWaitFor(
            [&] {
                if (Dialog* d = overlay<Dialog>()) {
                    for (const QLabel* label : d->template findChildren<QLabel*>())
                        text += label->text();
                } else {
                    text = snackText();
                }
                return !text.isEmpty();
            },
            5000);
        if (Dialog* d = overlay<Dialog>()) {
            ui::closeOverlay(d);
            (void)QTest::qWaitFor([&] { return !overlay<Dialog>(); }, 3000);
        }
        return text;
    }

    QString addAccount(const QString& name);
    RowMap rowById(const QString& table, const QString& id);
    RowMap newestRow(const QString& table);
    int count(const QString& table);
};

} // namespace velto::test::hostile
