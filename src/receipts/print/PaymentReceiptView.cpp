/*
 * Builds a payment receipt as a column of labels and boxes for one of four paper forms. The
 * constructor and each setter store their value and call rebuild, which discards the old lines and
 * makes them all again from the payment data, the optional store header and the size table of the
 * form. The header supplies the logo and the store's texts, and may arrive later. After the lines
 * are in place the height they need is held as the minimum height; the 80 mm form, whose width its
 * parent decides, does this again on each resize.
 */
#include "receipts/print/PaymentReceiptView.h"

#include "core/BuildSettings.h"
#include "core/Clock.h"
#include "receipts/ReceiptLines.h"
#include "receipts/print/ReceiptBoxes.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace velto::receipts {

namespace {

// The sizes of one form, in logical pixels: fonts, gaps and frames.
struct FormSizes
{
    int padding;        // around the column of lines
    int logoWidth;      // fitted to this width (or the column, when narrower)
    bool logoStretched; // stretched to exactly 384 by 180 instead
    int storeName;
    int printTime;
    int labelBox;
    int nameValue;
    int itemValue;
    int dateValue;
    int noteValue;
    // Between the customer's boxes and the item's; gapC follows the item's boxes.
    int gapB;
    int gapC;
    int amountLabel;
    int amountValue;
    // Between two amount rows; gapE parts the amounts from the dates, gapF the dates from the
    // payment's note.
    int gapD;
    int gapE;
    int gapF;
    int ruleGapBefore;
    qreal ruleThickness;
    int ruleGapAfter;
    int phoneText;      // the phone label and the numbers
    int phoneSeparator; // the " / " between the numbers
    int storeNote;
    // Between the store's note and the dashed rule.
    int gapG;
    // How many "-" characters make up the dashed rule; hyphenSize is their font size.
    int hyphens;
    int hyphenSize;
    // Between the dashed rule and the credit line.
    int gapJ;
    int credit;
    bool wide; // black label boxes, value boxes hanging from them, frames 3 wide
};

// Stands above the store's name in all forms, also when there is no logo.
constexpr int kGapA = 22;
constexpr int kStoreNameGap = 10;
constexpr int kPrintTimeGap = 18;
constexpr int kPhoneGap = 18;
constexpr int kLabelPadding = 6;
constexpr int kValuePadding = 8;
constexpr int kAmountPadding = 4;
constexpr int kColumnGap = 10;
constexpr int kDesktop58Width = 384;
constexpr int kDesktop80Width = 576;
constexpr QSize kDesktop58Logo(384, 180);

// The print width reaches the table only as the logo width of the handheld forms: HandheldNarrow
// at 384 gives logoWidth 384, while Desktop80 gives 576 whatever is passed.
FormSizes formSizes(ReceiptForm form, int printWidth)
{
    switch (form) {
    case ReceiptForm::HandheldNarrow:
        return {.padding = 12,
                .logoWidth = printWidth,
                .logoStretched = false,
                .storeName = 24,
                .printTime = 20,
                .labelBox = 24,
                .nameValue = 24,
                .itemValue = 24,
                .dateValue = 24,
                .noteValue = 24,
                .gapB = 22,
                .gapC = 15,
                .amountLabel = 24,
                .amountValue = 24,
                .gapD = 8,
                .gapE = 25,
                .gapF = 10,
                .ruleGapBefore = 0,
                .ruleThickness = 2.5,
                .ruleGapAfter = 12,
                .phoneText = 16,
                .phoneSeparator = 16,
                .storeNote = 18,
                .gapG = 20,
                .hyphens = 61,
                .hyphenSize = 16,
                .gapJ = 10,
                .credit = 16,
                .wide = false};
    case ReceiptForm::HandheldWide:
        return {.padding = 12,
                .logoWidth = printWidth,
                .logoStretched = false,
                .storeName = 35,
                .printTime = 25,
                .labelBox = 35,
                .nameValue = 35,
                .itemValue = 35,
                .dateValue = 35,
                .noteValue = 35,
                .gapB = 33,
                .gapC = 22,
                .amountLabel = 35,
                .amountValue = 35,
                .gapD = 12,
                .gapE = 30,
                .gapF = 20,
                .ruleGapBefore = 22,
                .ruleThickness = 3.5,
                .ruleGapAfter = 22,
                .phoneText = 25,
                .phoneSeparator = 30,
                .storeNote = 25,
                .gapG = 30,
                .hyphens = 71,
                .hyphenSize = 23,
                .gapJ = 15,
                .credit = 24,
                .wide = true};
    case ReceiptForm::Desktop58:
        return {.padding = 0,
                .logoWidth = kDesktop58Width,
                .logoStretched = true,
                .storeName = 20,
                .printTime = 16,
                .labelBox = 18,
                .nameValue = 20,
                .itemValue = 20,
                .dateValue = 20,
                .noteValue = 18,
                .gapB = 22,
                .gapC = 15,
                .amountLabel = 20,
                .amountValue = 19,
                .gapD = 8,
                .gapE = 25,
                .gapF = 10,
                .ruleGapBefore = 0,
                .ruleThickness = 2.5,
                .ruleGapAfter = 12,
                .phoneText = 16,
                .phoneSeparator = 14,
                .storeNote = 17,
                .gapG = 20,
                .hyphens = 61,
                .hyphenSize = 16,
                .gapJ = 10,
                .credit = 15,
                .wide = false};
    case ReceiptForm::Desktop80:
        break;
    }
    // The 80 mm sizes stand after the switch, so the function returns a full table on every path.
    return {.padding = 11,
            .logoWidth = kDesktop80Width,
            .logoStretched = false,
            .storeName = 21,
            .printTime = 18,
            .labelBox = 19,
            .nameValue = 19,
            .itemValue = 19,
            .dateValue = 19,
            .noteValue = 19,
            .gapB = 22,
            .gapC = 15,
            .amountLabel = 18,
            .amountValue = 19,
            .gapD = 8,
            .gapE = 25,
            .gapF = 10,
            .ruleGapBefore = 0,
            .ruleThickness = 2.5,
            .ruleGapAfter = 12,
            .phoneText = 14,
            .phoneSeparator = 14,
            .storeNote = 18,
            .gapG = 20,
            .hyphens = 61,
            .hyphenSize = 18,
            .gapJ = 10,
            .credit = 16,
            .wide = false};
}

bool isDesktop(ReceiptForm form)
{
    return form == ReceiptForm::Desktop58 || form == ReceiptForm::Desktop80;
}

// The receipt's texts are the merchant's and the customer's own: always shown as plain text.
QLabel* line(const QString& text, int pixelSize, QFont::Weight weight, const QString& name = {})
{
    QLabel* label = ui::textLabel(text, pixelSize, weight);
    label->setTextFormat(Qt::PlainText);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

// A text with no strong letter of its own (a date, a time) keeps its left-to-right order.
void followTextDirection(QLabel* label)
{
    // Reads the text once, so it must be called after the text is set and again if the text
    // changes.
    label->setLayoutDirection(label->text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
}

// Takes the logo text from the header, decodes it from Base64 and loads the bytes as an image. A
// missing header, an empty text, bad Base64 or unreadable image data all give a null image, which
// the caller takes as no logo.
QImage decodedLogo(const std::optional<StoreHeader>& header, ReceiptForm form)
{
    if (!header)
        return {};
    const QString key = storeLogoKey(isDesktop(form) ? StoreHeaderCopy::Desktop : StoreHeaderCopy::Handheld);
    const QString text = header->text(key).trimmed();
    if (key.isEmpty() || text.isEmpty())
        return {};
    // A store prints the same logo on every receipt: the last one decoded is kept.
    static QString lastText;
    static QImage lastImage;
    // The text is not empty at this point, so the empty initial value of lastText cannot match on
    // the first call.
    if (text == lastText)
        return lastImage;
    // Decoding is strict: one character outside the Base64 alphabet, such as the colon of a
    // "data:" prefix or a line break in the middle, gives no logo rather than a damaged one.
    // Spaces at the ends were trimmed before.
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    QImage image;
    if (decoded && !decoded.decoded.isEmpty())
        image.loadFromData(decoded.decoded);
    // A failed decode is kept too, as a null image, so the same bad text is not decoded again at
    // each rebuild. One entry is held for the whole process, shared by all views and forms.
    lastText = text;
    lastImage = image;
    return image;
}

// Builds the lines into one column.
class Column
{
public:
    // Installs its layout on the host, which owns it from then on; the Column itself is just a
    // helper and may go once the lines are added.
    Column(QWidget* host, const FormSizes& sizes) : m_layout(new QVBoxLayout(host)), m_sizes(sizes)
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(0);
    }

    void gap(int pixels) { m_layout->addSpacing(pixels); }
    void add(QWidget* widget) { m_layout->addWidget(widget); }

    // A label box over a value box.
    QWidget* labelled(const QString& label, QLabel* value) const
    {
        // Made without a parent: it belongs to the caller until a layout takes it in.
        auto* pair = new QWidget;
        auto* layout = new QVBoxLayout(pair);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(labelBox(label));
        layout->addWidget(valueBox(value));
        return pair;
    }

    // The label takes all the spare width and the value just what it needs, so the amount lies at
    // the row's far end.
    QWidget* amountRow(const QString& label, double amount, const QString& name) const
    {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, kAmountPadding, 0, kAmountPadding);
        layout->setSpacing(kColumnGap);
        QLabel* text = line(label, m_sizes.amountLabel, QFont::Bold);
        QLabel* value = line(receiptMoney(amount), m_sizes.amountValue, QFont::Black, name);
        value->setWordWrap(false);
        // AlignAbsolute keeps the text at the physical right; in a right-to-left widget plain
        // AlignRight would mean the left.
        value->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        layout->addWidget(text, 1, Qt::AlignVCenter);
        layout->addWidget(value, 0, Qt::AlignVCenter);
        return row;
    }

private:
    QWidget* labelBox(const QString& text) const
    {
        const int border = m_sizes.wide ? 3 : 1;
        const auto look = m_sizes.wide ? ReceiptBox::Look::Filled : ReceiptBox::Look::Framed;
        return new ReceiptBox(look, border, kLabelPadding, line(text, m_sizes.labelBox, QFont::Bold));
    }
    QWidget* valueBox(QLabel* value) const
    {
        const int border = m_sizes.wide ? 3 : 1;
        const auto look = m_sizes.wide ? ReceiptBox::Look::Hanging : ReceiptBox::Look::Framed;
        return new ReceiptBox(look, border, kValuePadding, value);
    }

    QVBoxLayout* m_layout;
    // A reference, not a copy: the sizes must live as long as the Column. In rebuild both are
    // locals, with the sizes declared first.
    const FormSizes& m_sizes;
};

// "اتصل بالأرقام التالية: " and the phones, the separator at its own size; each number isolated
// so that a "+" stays in front of its digits.
QString phoneLineHtml(const QString& phone1, const QString& phone2, const FormSizes& sizes)
{
    // An empty number stays empty instead of becoming a pair of invisible direction marks.
    const auto isolated = [](const QString& phone) {
        return phone.isEmpty() ? phone : ui::leftToRightIsolate(phone);
    };
    // The result is shown as rich text, so the store's own text is escaped; a "<" in a phone field
    // is printed, not read as a tag.
    QString html = (QStringLiteral("اتصل بالأرقام التالية: ") + isolated(phone1)).toHtmlEscaped();
    // Separator and number are filled in by one arg call, so a "%1" inside the number is not taken
    // for a placeholder.
    if (!phone2.isEmpty())
        html += QStringLiteral("<span style=\"font-size:%1px\">%2</span>%3")
                    .arg(sizes.phoneSeparator)
                    .arg(QStringLiteral(" / "), isolated(phone2).toHtmlEscaped());
    // Keeps spaces as they are written, where HTML would fold runs of them into one.
    return QStringLiteral("<span style=\"white-space:pre-wrap\">%1</span>").arg(html);
}

} // namespace

// Without a clock the system time is printed. The credit line starts from the build settings and
// holds until setCreditLine replaces it.
PaymentReceiptView::PaymentReceiptView(ReceiptForm form, PaymentReceiptData data,
                                       std::optional<StoreHeader> header, int printWidth, QWidget* parent,
                                       const Clock* clock)
    : QWidget(parent), m_form(form), m_data(std::move(data)), m_header(std::move(header)),
      m_printWidth(printWidth), m_clock(clock), m_creditLine(BuildSettings().creditLine)
{
    // The receipt is the same paper whatever the screen around it looks like.
    setLayoutDirection(Qt::RightToLeft);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ui::Theme::white);
    pal.setColor(QPalette::WindowText, ui::Theme::black);
    pal.setColor(QPalette::Text, ui::Theme::black);
    setPalette(pal);
    setAutoFillBackground(true);
    // Made once and before the first rebuild, which fetches it through layout() and changes only
    // its contents and margins.
    new QVBoxLayout(this);
    rebuild();
}

// Passing no header takes the logo and the store's texts away again. The print time is also taken
// anew, as at every rebuild.
void PaymentReceiptView::setHeader(std::optional<StoreHeader> header)
{
    m_header = std::move(header);
    rebuild();
}

// The desktop forms store the print width but lay themselves out by their own 384 or 576.
void PaymentReceiptView::setForm(ReceiptForm form, int printWidth)
{
    m_form = form;
    m_printWidth = printWidth;
    rebuild();
}

void PaymentReceiptView::setCreditLine(const QString& text)
{
    m_creditLine = text;
    rebuild();
}

// The desktop forms answer with their paper width, the handheld ones with the print width; the
// height is what the lines need at that width.
QSize PaymentReceiptView::sizeHint() const
{
    int width = m_printWidth;
    if (m_form == ReceiptForm::Desktop58)
        width = kDesktop58Width;
    else if (m_form == ReceiptForm::Desktop80)
        width = kDesktop80Width;
    return QSize(width, heightForWidth(width));
}

// Label pointers from before a call are dangling after it, so look the labels up again by object
// name.
void PaymentReceiptView::rebuild()
{
    const FormSizes s = formSizes(m_form, m_printWidth);
    const bool desktop = isDesktop(m_form);

    // Clears what the last form left behind. A fixed width is also a minimum width, and the 80 mm
    // form, which sets a maximum alone, would otherwise keep it; the old minimum height goes too.
    setMinimumSize(0, 0);
    setMaximumWidth(QWIDGETSIZE_MAX);
    switch (m_form) {
    case ReceiptForm::HandheldNarrow:
    case ReceiptForm::HandheldWide:
        // A negative width becomes 0, for which holdHeight sets no height.
        setFixedWidth(qMax(0, m_printWidth));
        break;
    case ReceiptForm::Desktop58:
        setFixedWidth(kDesktop58Width);
        break;
    case ReceiptForm::Desktop80:
        // A limit, not a fixed width: the parent may make this form narrower than 576, and its
        // height then follows from the width it gets.
        setMaximumWidth(kDesktop80Width);
        break;
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    // The cast is unchecked and relies on the constructor having installed a QVBoxLayout; do not
    // replace the layout with another kind.
    auto* outer = static_cast<QVBoxLayout*>(layout());
    outer->setContentsMargins(s.padding, s.padding, s.padding, s.padding);
    outer->setSpacing(0);
    // Deleted at once and not by deleteLater, so the old lines have left the layout before the new
    // ones are measured at the end.
    delete m_lines;
    m_lines = new QWidget(this);
    outer->addWidget(m_lines);
    Column column(m_lines, s);

    // Without a header these texts are empty, but their labels are still added, so the lines keep
    // their order and can be found by name.
    const QString storeName = m_header ? m_header->text(QStringLiteral("store_name")) : QString();
    const QString phone1 = m_header ? m_header->text(QStringLiteral("phone1")) : QString();
    const QString phone2 = m_header ? m_header->text(QStringLiteral("phone2")) : QString();
    const QString storeNote = m_header ? m_header->text(QStringLiteral("notes")) : QString();

    // The logo.
    const QImage logo = decodedLogo(m_header, m_form);
    // With no logo the picture is left out altogether, so no empty frame is printed.
    if (!logo.isNull()) {
        ReceiptLogo* picture =
            s.logoStretched ? new ReceiptLogo(logo, kDesktop58Logo) : new ReceiptLogo(logo, s.logoWidth);
        picture->setObjectName(QStringLiteral("logo"));
        column.add(picture);
    }
    column.gap(kGapA);

    // The store's name and the print time.
    QLabel* name = line(storeName, s.storeName, QFont::Bold, QStringLiteral("storeName"));
    name->setAlignment(Qt::AlignCenter);
    column.add(name);
    column.gap(kStoreNameGap);
    const QDateTime now = m_clock ? m_clock->now() : QDateTime::currentDateTime();
    // The time is that of the rebuild and does not move on while the receipt stands. The English
    // locale gives Western digits and AM or PM whatever the system language: 15:05 is printed as
    // "03:05 PM".
    QLabel* time = line(QLocale(QLocale::English).toString(now, QStringLiteral("yyyy-MM-dd hh:mm AP")),
                        s.printTime, QFont::Bold, QStringLiteral("printTime"));
    time->setAlignment(Qt::AlignCenter);
    followTextDirection(time);
    column.add(time);
    column.gap(kPrintTimeGap);

    // The customer and the item.
    const ReceiptNameForm nameForm = desktop ? ReceiptNameForm::Desktop : ReceiptNameForm::Handheld;
    column.add(column.labelled(QStringLiteral("اسم العميل"),
                               line(cleanReceiptName(m_data.customerName, nameForm), s.nameValue,
                                    QFont::Black, QStringLiteral("customerName"))));
    column.gap(s.gapB);
    column.add(column.labelled(QStringLiteral("اسم الصنف"),
                               line(m_data.item, s.itemValue, QFont::Bold, QStringLiteral("item"))));
    column.gap(s.gapC);

    // The amounts: before the payment, paid, remaining.
    const ReceiptAmounts amounts = receiptAmounts(m_data);
    const QString beforeLabel = m_form == ReceiptForm::Desktop58 ? QStringLiteral(" الباقي قبل الدفع:")
                                                                 : QStringLiteral("الباقي قبل الدفع:");
    column.add(column.amountRow(beforeLabel, amounts.beforePayment, QStringLiteral("amountBefore")));
    column.gap(s.gapD);
    column.add(
        column.amountRow(QStringLiteral("الدفعة المسددة:"), amounts.paid, QStringLiteral("amountPaid")));
    column.gap(s.gapD);
    column.add(column.amountRow(QStringLiteral("المبلغ المتبقي:"), amounts.remaining,
                                QStringLiteral("amountRemaining")));
    column.gap(s.gapE);

    // The payment date on the right, the due date beside it.
    auto* dates = new QWidget;
    // The row inherits the view's right-to-left direction, so the first half added lies on the
    // right.
    auto* datesLayout = new QHBoxLayout(dates);
    datesLayout->setContentsMargins(0, 0, 0, 0);
    datesLayout->setSpacing(kColumnGap);
    QLabel* paid = line(m_data.paymentDate, s.dateValue, QFont::Bold, QStringLiteral("paymentDate"));
    QLabel* due = line(m_data.dueDate, s.dateValue, QFont::Bold, QStringLiteral("dueDate"));
    followTextDirection(paid);
    followTextDirection(due);
    QWidget* paidColumn = column.labelled(QStringLiteral("تاريخ التسديد"), paid);
    QWidget* dueColumn = column.labelled(QStringLiteral("تاريخ الاستحقاق"), due);
    // With their own width hints ignored, the equal stretch gives equal halves however long the
    // texts are. At a print width of 384 with padding 12 the column has 360, less the gap of 10,
    // so each half gets 175.
    for (QWidget* half : {paidColumn, dueColumn}) {
        QSizePolicy policy = half->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        // sizePolicy returned a copy, so the change counts only once it is set back.
        half->setSizePolicy(policy);
        datesLayout->addWidget(half, 1, Qt::AlignTop);
    }
    column.add(dates);
    column.gap(s.gapF);

    // The payment's note.
    column.add(column.labelled(QStringLiteral("الملاحظات"), line(receiptNote(m_data.note), s.noteValue,
                                                                 QFont::Bold, QStringLiteral("note"))));

    // A rule under the boxes.
    column.gap(s.ruleGapBefore);
    column.add(new ReceiptRule(s.ruleThickness));
    column.gap(s.ruleGapAfter);

    // The store's phones and note.
    auto* phones = new QLabel(phoneLineHtml(phone1, phone2, s));
    phones->setObjectName(QStringLiteral("phoneLine"));
    // Set explicitly so that Qt need not guess the format; phoneLineHtml has already escaped the
    // phone texts.
    phones->setTextFormat(Qt::RichText);
    phones->setFont(ui::Theme::pixelFont(s.phoneText, QFont::Bold));
    phones->setWordWrap(true);
    // Leading means the right side here, as the label inherits the right-to-left direction.
    phones->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    column.add(phones);
    column.gap(kPhoneGap);
    QLabel* note =
        line(QStringLiteral("ملاحظة: ") + storeNote, s.storeNote, QFont::Bold, QStringLiteral("storeNote"));
    // Stays at the physical right, also for a store note written in Latin letters.
    note->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    column.add(note);
    column.gap(s.gapG);

    // The dashed rule and the credit line.
    QLabel* dashes =
        line(QString(s.hyphens, QLatin1Char('-')), s.hyphenSize, QFont::Bold, QStringLiteral("dashedRule"));
    dashes->setWordWrap(false);
    dashes->setAlignment(Qt::AlignCenter);
    // The row of hyphens may be wider than the paper. With its width ignored the surplus is cut
    // off; otherwise it would force the whole column wider.
    dashes->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column.add(dashes);
    column.gap(s.gapJ);
    QLabel* credit = line(m_creditLine, s.credit, QFont::Bold, QStringLiteral("creditLine"));
    credit->setAlignment(Qt::AlignCenter);
    column.add(credit);

    // The fixed widths know their height now; the 80 mm form knows it once its parent has given
    // it a width.
    if (m_form != ReceiptForm::Desktop80)
        holdHeight(minimumWidth());
    else if (isVisible() || testAttribute(Qt::WA_Resized))
        holdHeight(width());
    // Tells the parent's layout that the size hint has changed, so that it lays the receipt out
    // again.
    updateGeometry();
}

// Sets the minimum height to what the wrapped lines need at this width, so that a parent cannot
// squeeze the receipt and cut lines off. A width of 0 or a height that is not positive leaves the
// old minimum. An unchanged height sets nothing, which ends the cycle of a resize changing the
// minimum and so causing another resize.
void PaymentReceiptView::holdHeight(int width)
{
    const int needed = width > 0 ? heightForWidth(width) : 0;
    if (needed > 0 && minimumHeight() != needed)
        setMinimumHeight(needed);
}

void PaymentReceiptView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A narrower width wraps more text and needs more height, so the minimum is worked out again
    // for the new width.
    holdHeight(width());
}

} // namespace velto::receipts
