/*
 * Builds an 800 by 600 window, shown and exposed by the end of the constructor, with pointers to
 * the parts that tests drive.
 */
#pragma once

#include "ui/Navigator.h"
#include "ui/Overlays.h"
#include "ui/Page.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace velto::ui::test {

// The main window's arrangement: the navigator with one page, the overlay host over both.
struct TestWindow
{
    QWidget root;
    Navigator* navigator;
    OverlayHost* host;
    QPushButton* pageButton;

    TestWindow()
    {
        root.resize(800, 600);
        auto* layout = new QVBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator;
        layout->addWidget(navigator);
        auto* page = new Page;
        pageButton = new QPushButton(QStringLiteral("زر الصفحة"), page);
        pageButton->setGeometry(10, 10, 200, 40);
        navigator->push(page);
        host = new OverlayHost(&root);
        root.show();
        // On failure QVERIFY2 marks the test as failed and returns from this constructor only, so
        // the calling test carries on.
        QVERIFY2(QTest::qWaitForWindowExposed(&root), "window not shown");
    }
};

} // namespace velto::ui::test
