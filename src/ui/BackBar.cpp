#include "ui/BackBar.h"

#include "ui/Icons.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace velto::ui {

QToolButton* backButton(Page* page, const QColor& colour, QWidget* parent)
{
    auto* back = new QToolButton(parent);
    back->setObjectName(QStringLiteral("backButton"));
    back->setAccessibleName(QStringLiteral("رجوع"));
    back->setCursor(Qt::PointingHandCursor);
    back->setAutoRaise(true);
    // The arrow points to the reading start: right in a right-to-left window, where it stands.
    back->setIcon(icon(back->isRightToLeft() ? QStringLiteral("arrow_forward") : QStringLiteral("arrow_back"),
                       colour, 24));
    back->setIconSize(QSize(24, 24));
    back->setFixedSize(40, 40);
    QObject::connect(back, &QToolButton::clicked, page, [page] { page->goBack(); });
    return back;
}

QWidget* backBar(Page* page, const QString& title, QLabel** titleLabel)
{
    auto* bar = new QWidget(page);
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setFixedHeight(56);
    setSurface(bar, Theme::primary);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    QToolButton* back = backButton(page, Theme::white, bar);
    QLabel* shown = centredLabel(title, 20, QFont::Bold, bar);
    shown->setObjectName(QStringLiteral("title"));
    setTextColour(shown, Theme::white);
    row->addWidget(back);
    row->addWidget(shown, 1);
    // As wide as the button, so that the title stands in the bar's middle.
    row->addSpacing(40);
    if (titleLabel)
        *titleLabel = shown;
    return bar;
}

} // namespace velto::ui
