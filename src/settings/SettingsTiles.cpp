/*
 * Holds the fixed table that drives the settings tab: the screen makes one card per row, shows its
 * texts and icon, and passes its accent to the window it opens. The row order is the order on
 * screen and also gives each tile the index used for taps. The enum value in a row decides which
 * window opens, so a new row also needs a case in SettingsScreen::openSettingsTile().
 */
#include "settings/SettingsTiles.h"

#include "ui/Theme.h"

namespace velto::settings {

const QList<SettingsTileEntry>& settingsTiles()
{
    using namespace ui;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls build nothing.
    static const QList<SettingsTileEntry> tiles = {
        {SettingsTile::Delegates, QStringLiteral("المندوبين"),
         QStringLiteral("يمكنك اضافة المندوبين لأستحصال أموالك من اي مكان .."), QStringLiteral("badge"),
         Theme::blue},
        {SettingsTile::Groups, QStringLiteral("المجموعات"),
         QStringLiteral("المجموعات هي دليلك السريع للوصول الى عملائك .."), QStringLiteral("groups"),
         Theme::deepPurple},
        {SettingsTile::PrintSettings, QStringLiteral("إعدادات الطباعة"),
         QStringLiteral("قم بتغيير شعار نشاطك التجاري و الاسم و ارقام الهاتف ."), QStringLiteral("print"),
         Theme::primary},
        {SettingsTile::DataExport, QStringLiteral("سحب البيانات"),
         QStringLiteral("يمكنك سحب البيانات الخاصة بك على شكل ملف اكسل او ملف csv و الاحتفاظ بها في هاتفك."),
         QStringLiteral("cloud_download"), Theme::indigo},
        {SettingsTile::DueReminderMessage, QStringLiteral("رسالة واتساب للمستحقين"),
         QStringLiteral("يمكنك انشاء رسالة واتساب مخصصة بنفسك لكي ترسل الى العملاء المستحقين و المتأخرين.."),
         QStringLiteral("textsms"), Theme::doneGreen},
        {SettingsTile::PaymentMessage, QStringLiteral("رسالة واتساب للتسديدات"),
         QStringLiteral("يمكنك انشاء رسالة واتساب مخصصة لكي ترسل الى العملاء اثناء التسديد.."),
         QStringLiteral("mark_chat_read"), Theme::green},
        {SettingsTile::DeletedInstallments, QStringLiteral("سلة مهملات المبالغ المتبقية"),
         QStringLiteral("عرض الاقساط التي تم حذفها .."), QStringLiteral("delete_sweep"), Theme::dueOrange},
        {SettingsTile::DeletedPayments, QStringLiteral("سلة مهملات المبالغ المسددة"),
         QStringLiteral("عرض المدفوعات التي تم حذفها .."), QStringLiteral("delete_outline"), Theme::danger},
    };
    return tiles;
}

} // namespace velto::settings
