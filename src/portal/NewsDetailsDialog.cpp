/*
 * Builds the detail view of one news row as a scrolling column and shows it, or its picture alone,
 * as an overlay. show() constructs the dialog from the row and awaits the overlay; the constructor
 * reads the row once, so later changes to it do not reach an open dialog. Only the trimmed link
 * and the ExternalLinks pointer are kept, because openLink() needs them when the button is
 * pressed. A tap on a loaded picture starts showNewsImageViewer(), whose task the dialog does not
 * wait for.
 */
#include "portal/NewsDetailsDialog.h"

#include "common/ExternalUrl.h"
#include "portal/NewsPicture.h"
#include "ui/FilledButton.h"
#include "ui/FittedScrollArea.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/ZoomableImageView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

namespace velto::portal {

namespace {

constexpr int kWidth = 560;

// A plain push button with the theme's outline (the dialog's "إغلاق").
QPushButton* outlinedButton(const QString& text, QWidget* parent)
{
    auto* button = new ui::PushButton(text, parent);
    ui::makeOutlined(button, ui::Theme::primary, 12);
    button->setMinimumHeight(44);
    button->setFont(ui::Theme::pixelFont(15, QFont::Bold));
    return button;
}

} // namespace

// `links` is stored as a bare pointer and used at the press of a button, so it must outlive the
// dialog. A missing picture or an unreadable time is left out of the column, while an empty title
// or content gets a placeholder text.
NewsDetailsDialog::NewsDetailsDialog(const RowMap& news, ExternalLinks* links, QWidget* parent)
    : QWidget(parent), m_link(news.text(QStringLiteral("link_url")).trimmed()), m_links(links)
{
    setObjectName(QStringLiteral("NewsDetailsDialog"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new ui::FittedScrollArea(this);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 16);
    layout->setSpacing(10);

    const QString image = news.text(QStringLiteral("image_url")).trimmed();
    if (!image.isEmpty()) {
        // The radius of 16 matches the cornerRadius that show() gives the overlay; the lower
        // corners stay square because the text continues below them.
        auto* picture = new NewsPicture(image, 16, NewsPicture::Corners::Top, false, content);
        picture->setObjectName(QStringLiteral("newsDetailsPicture"));
        picture->setFixedHeight(200);
        layout->addWidget(picture);
        connect(picture, &NewsPicture::tapped, this, [this, picture] {
            // Before the pixmap has arrived, or after a failed load, there is nothing to enlarge
            // and the tap is ignored.
            if (picture->loaded())
                showNewsImageViewer(this, picture->picture());
        });
    }
    // The text has its own inset column so that the picture above can reach both side edges.
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 6, 16, 0);
    body->setSpacing(10);
    layout->addLayout(body);

    const QString title = news.text(QStringLiteral("title"));
    auto* titleLabel =
        ui::textLabel(title.isEmpty() ? QStringLiteral("بدون عنوان") : title, 18, QFont::Bold, content);
    titleLabel->setObjectName(QStringLiteral("newsTitle"));
    body->addWidget(titleLabel);

    const QString when = createdAtText(news.text(QStringLiteral("created_at")));
    if (!when.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(ui::iconLabel(QStringLiteral("schedule"), ui::Theme::grey, 14, content));
        auto* time = ui::textLabel(ui::leftToRightIsolate(when), 12, QFont::Normal, content);
        time->setObjectName(QStringLiteral("newsTime"));
        ui::setTextColour(time, ui::Theme::grey);
        row->addWidget(time, 1);
        body->addLayout(row);
    }

    const QString text = news.text(QStringLiteral("content"));
    auto* contentLabel =
        ui::textLabel(text.isEmpty() ? QStringLiteral("بدون وصف") : text, 15, QFont::Normal, content);
    contentLabel->setObjectName(QStringLiteral("newsContent"));
    // Left to itself QLabel guesses the format and would render markup found in the row; as plain
    // text, tags appear as they were typed.
    contentLabel->setTextFormat(Qt::PlainText);
    body->addWidget(contentLabel);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto* open = new ui::FilledButton(QStringLiteral("فتح الخبر"), ui::Theme::primary,
                                      QStringLiteral("open_in_new"), content);
    open->setObjectName(QStringLiteral("openNewsButton"));
    auto* close = outlinedButton(QStringLiteral("إغلاق"), content);
    close->setObjectName(QStringLiteral("closeNewsButton"));
    buttons->addWidget(open, 1);
    buttons->addWidget(close, 1);
    body->addSpacing(6);
    body->addLayout(buttons);
    scroll->setContent(content);

    connect(open, &QPushButton::clicked, this, &NewsDetailsDialog::openLink);
    connect(close, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
    // qMin(560, 320) gives 320. show() then fixes the width at 560, so this minimum matters only
    // to a dialog built directly.
    setMinimumWidth(qMin(kWidth, 320));
}

QCoro::Task<> NewsDetailsDialog::show(const QWidget* anchor, RowMap news, ExternalLinks* links)
{
    ui::DialogOptions options;
    options.barrierDismissible = true;
    options.durationMs = 700;
    options.horizontalInset = 16;
    options.verticalInset = 24;
    options.cornerRadius = 16;
    auto* dialog = new NewsDetailsDialog(news, links);
    dialog->setFixedWidth(kWidth);
    co_await ui::showDialog(anchor, dialog, options);
}

QString NewsDetailsDialog::createdAtText(const QString& createdAt)
{
    if (createdAt.isEmpty())
        return {};
    // As written: the zone it carries is not turned into local time.
    QString local = createdAt;
    // The pattern is anchored at the end, and a match counts only past the ten characters of the
    // date, so the cut never reaches into the date. "2024-05-01T15:07:09.250+03:00" matches at
    // index 23, is read as 15:07:09.250 and comes out as "2024-05-01 - 03:07 م".
    const qsizetype zone = local.indexOf(QRegularExpression(QStringLiteral("(Z|[+-]\\d\\d:?\\d\\d)$")));
    if (zone > 10)
        local.truncate(zone);
    QDateTime moment = QDateTime::fromString(local, Qt::ISODateWithMs);
    if (!moment.isValid())
        moment = QDateTime::fromString(local, Qt::ISODate);
    if (!moment.isValid())
        return {};
    // Latin digits, as every pattern of the "ar" locale here writes them, and its ص / م.
    const QLocale arabic(QLocale::Arabic);
    const QString half = moment.time().hour() < 12 ? arabic.amText() : arabic.pmText();
    // On the twelve-hour clock 0 and 12 both become 12, and 15 becomes 3, which the padding below
    // writes as 03.
    const int hour = moment.time().hour() % 12 == 0 ? 12 : moment.time().hour() % 12;
    return QStringLiteral("%1 - %2:%3 %4")
        .arg(moment.date().toString(Qt::ISODate))
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(moment.time().minute(), 2, 10, QLatin1Char('0'))
        .arg(half);
}

bool NewsDetailsDialog::openable(const QString& link)
{
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void NewsDetailsDialog::openLink()
{
    // An empty link does nothing; one that does not open says nothing either.
    if (m_link.isEmpty() || !openable(m_link))
        return;
    (void)openExternalUrl(m_links, m_link);
}

QCoro::Task<> showNewsImageViewer(const QWidget* anchor, const QPixmap& picture)
{
    ui::DialogOptions options;
    options.barrierDismissible = true;
    options.surface = false;
    options.horizontalInset = 24;
    options.verticalInset = 24;
    // `picture` is a reference, which the coroutine does not copy, so it is read only before the
    // co_await; by the time the viewer closes, the caller's pixmap may be gone.
    auto* view = new ui::ZoomableImageView(picture, 20);
    view->setObjectName(QStringLiteral("NewsImageViewer"));
    view->setScaleRange(0.5, ui::ZoomableImageView::maxScale);
    // At its own size, as far as the window leaves room.
    const QWidget* window = anchor ? anchor->window() : nullptr;
    QSize size = picture.size();
    if (window)
        size = size.boundedTo(window->size() - QSize(48, 48));
    // The bounded size can have other proportions than the picture, so the picture is fitted into
    // it. In a window of 1048 x 748, a 1600 x 900 picture is bounded to 1000 x 700 and shown at
    // 1000 x 562; the 48 taken off is the inset of 24 on both sides. A picture that already fits
    // keeps its size.
    view->setFixedSize(picture.size().scaled(size, Qt::KeepAspectRatio));
    co_await ui::showDialog(anchor, view, options);
}

} // namespace velto::portal
