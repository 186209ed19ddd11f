/*
 * Supplies the about screen with its texts and links. The feature list is fixed, while contacts
 * and social links are built afresh from the build settings on each call. Raw settings pass
 * through the link helpers at the end, so a stored phone or site becomes a link that
 * launchExternalLink can hand to the platform.
 */
#include "app/about/AboutState.h"

#include "common/AppContext.h"
#include "core/Diagnostics.h"
#include "core/WhatsApp.h"
#include "platform/AppInfo.h"
#include "platform/ExternalLinks.h"

#include <QRegularExpression>

namespace velto::app {

AboutState::AboutState(AppContext& context, QObject* parent) : QObject(parent), m_context(context)
{
    // The application info is optional; without it the version stays empty and versionLine shows
    // just the word and its blanks.
    if (context.appInfo)
        m_version = context.appInfo->version();
}

const QList<AboutState::Feature>& AboutState::features()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const QList<Feature> list{
        {QStringLiteral("event_note"), QStringLiteral("إدارة الأقساط"),
         QStringLiteral("تتبع أقساطك بسهولة وإرسال إشعارات للعملاء عند الاستحقاق."),
         FeatureColour::BrightBlue},
        {QStringLiteral("groups"), QStringLiteral("إدارة العملاء"),
         QStringLiteral("تنظيم بيانات العملاء والمندوبين بكفاءة"), FeatureColour::Green},
        {QStringLiteral("account_balance_wallet"), QStringLiteral("إدارة أموالك"),
         QStringLiteral("قم بأدارة أموالك من اي مكان وأعرف مدفوعاتك اليومية"), FeatureColour::Orange},
        {QStringLiteral("print"), QStringLiteral("طباعة الكشوفات"),
         QStringLiteral("إمكانية طباعة الكشوفات بكل مرونة"), FeatureColour::Grey},
        {QStringLiteral("tune"), QStringLiteral("إعدادات مخصصة"),
         QStringLiteral("تخصيص التطبيق حسب احتياجاتك"), FeatureColour::Purple},
    };
    return list;
}

QList<AboutState::Contact> AboutState::contacts() const
{
    const BuildSettings& s = m_context.settings;
    return {
        {QStringLiteral("person"), QStringLiteral("للتواصل مع المبرمج"), s.aboutPhone1,
         telephoneLink(s.aboutPhone1)},
        {QStringLiteral("support_agent"), QStringLiteral("للتواصل مع الدعم"), s.aboutPhone2,
         telephoneLink(s.aboutPhone2)},
        {QStringLiteral("language"), QStringLiteral("زيارة الموقع الإلكتروني"), s.aboutWebsite,
         secureWebLink(s.aboutWebsite)},
    };
}

QList<AboutState::SocialLink> AboutState::socialLinks() const
{
    const BuildSettings& s = m_context.settings;
    // A number opens a chat with it; a full link (a channel's) is opened as it is.
    const QUrl whatsApp = s.aboutWhatsApp.contains(QLatin1String("://"))
                              ? QUrl(s.aboutWhatsApp.trimmed())
                              : buildWhatsAppLink(s.aboutWhatsApp, QString(), s.whatsAppHost);
    // An empty setting still yields an entry, with an empty link, so the order and number of
    // buttons do not depend on the configuration.
    return {
        {Social::Facebook, QUrl(s.aboutFacebook.trimmed())},
        {Social::Instagram, QUrl(s.aboutInstagram.trimmed())},
        {Social::WhatsApp, whatsApp},
    };
}

QString AboutState::versionLine() const
{
    return QStringLiteral(" الإصدار  ") + m_version + QLatin1Char(' ');
}

QString AboutState::rightsNotice() const
{
    return m_context.settings.aboutRightsNotice;
}

bool AboutState::launchExternalLink(const QUrl& link)
{
    // The checks run left to right, so the service is asked only when it exists and the link is
    // usable; each failure ends in the same log line and false.
    if (m_context.links && link.isValid() && !link.isEmpty() && m_context.links->openUrl(link))
        return true;
    diag::log(QStringLiteral("Could not launch ") + link.toString());
    return false;
}

QUrl secureWebLink(const QString& address)
{
    QString rest = address.trimmed();
    rest.remove(QRegularExpression(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://")));
    return QUrl(QStringLiteral("https://") + rest);
}

QUrl telephoneLink(const QString& phone)
{
    QString compact = phone;
    // Only whitespace goes: "+12 345 67" gives "tel:+1234567", while dashes or brackets would
    // remain.
    compact.remove(QRegularExpression(QStringLiteral("\\s")));
    return QUrl(QStringLiteral("tel:") + compact);
}

} // namespace velto::app
