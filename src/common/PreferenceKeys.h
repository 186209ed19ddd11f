#pragma once

#include <QString>

// The names under which the application keeps its state in the preference store. One list, so
// a key is spelled once and a reader and its writer never drift apart.
namespace velto::prefkey {

// Who is signed in on this device (read and written through common/Identity).
inline const QString UserID = QStringLiteral("UserID");
inline const QString isLoggedIn = QStringLiteral("isLoggedIn");
inline const QString isDelegate = QStringLiteral("isDelegate");
inline const QString DelegateID = QStringLiteral("DelegateID");
inline const QString CustomerUserID = QStringLiteral("CustomerUserID");
inline const QString CustomerID = QStringLiteral("CustomerID");
inline const QString isCustomerLoggedIn = QStringLiteral("isCustomerLoggedIn");

// Start-up.
inline const QString onboardingComplete = QStringLiteral("onboarding_complete");
inline const QString useAppFontSize = QStringLiteral("useAppFontSize");

// The biometric lock.
inline const QString biometricEnabled = QStringLiteral("biometric_enabled");
inline const QString biometricLastBackgroundMs = QStringLiteral("biometric_last_bg_ms");

// The merchant's profile as the account menu and the side panel last showed it.
inline const QString cachedProfile = QStringLiteral("cachedProfile");
inline QString profileDisplayName(const QString& userId)
{
    return QStringLiteral("profile_display_name_") + userId;
}
inline QString profileImageBase64(const QString& userId)
{
    return QStringLiteral("profile_image_base64_") + userId;
}
inline QString profileCacheUpdatedAt(const QString& userId)
{
    return QStringLiteral("profile_cache_updated_at_") + userId;
}

// Whether the home page shows the amount received today.
inline const QString showPaymentsAmount = QStringLiteral("showPaymentsAmount");

// Which installments view the shell opens.
inline const QString installmentView = QStringLiteral("installment_view");
// Whether the installments window shows its summary chips.
inline const QString showSummary = QStringLiteral("showSummary");
// Whether the payments log and the debt books' payments report show their sums: hiding them in one
// hides them in the other.
inline const QString showInstallmentSummary = QStringLiteral("showInstallmentSummary");

// The store's receipt data as the receipt-data editor last saved it, and the copy the receipt
// screens keep of it: name, phones, note and the two logos (base64 PNG text; handheld and desktop).
inline const QString storeName = QStringLiteral("store_name");
inline const QString storePhone1 = QStringLiteral("phone1");
inline const QString storePhone2 = QStringLiteral("phone2");
inline const QString storeNotes = QStringLiteral("notes");
inline const QString handheldReceiptLogo = QStringLiteral("report_image_url");
inline const QString desktopReceiptLogo = QStringLiteral("report_image_url_desktop");
// Whether the receipt screens print on the terminal's built-in printer (the desktop ones only show
// and keep the choice), and the handheld receipt's width in dots.
inline const QString useInnerPrinter = QStringLiteral("use_inner_printer");
inline const QString printWidth = QStringLiteral("print_width");
// The receipt printers of this device: the Bluetooth printer last chosen (its id, its name and the
// paper chosen with it) and the network printer last set up for a phone.
inline const QString printerId = QStringLiteral("printer_id");
inline const QString printerName = QStringLiteral("printer_name");
inline const QString printerPaper = QStringLiteral("printer_paper");
inline const QString iosPrinterIp = QStringLiteral("ios_printer_ip");
inline const QString iosPrinterPort = QStringLiteral("ios_printer_port");
inline const QString iosPrinterMethod = QStringLiteral("ios_printer_method");
inline const QString iosPrinterLabel = QStringLiteral("ios_printer_label");

} // namespace velto::prefkey
