/*
 * Turns a paper's print code and its ReportData into the texts used to save or mail it: the
 * proposed file stem, the PDF name, the subject, the customer address and the xdg-email argument
 * list. Every function first looks the code up in kMailedPapers, where codes of -100 or below fold
 * onto their positive code. A code with no row falls back to the name "Документ" and to no number.
 * The number is read from the master record field that the row names.
 */
#include "printing/paper_mail.h"

#include "data/format.h"
#include "data/paper_codes.h"
#include "printing/report_data.h"

#include <QByteArrayView>
#include <QRegularExpression>

namespace {

// One paper that can be mailed; number is a column name looked up in ReportData::master, not a
// value.
struct MailedPaper {
    int code;
    const char* name;   // as the subject names it
    const char* stem;   // as the file name starts
    const char* number; // the master field holding its number
};

// Alternative templates (negative codes) are the same papers.
constexpr MailedPaper kMailedPapers[] = {
    {Paper::Offer, "Оферта", "Оферта", "NOFF"},
    {Paper::Invoice, "Фактура", "Фактура", "NINV"},
    {Paper::Warranty, "Гаранционна карта", "Гаранционна-карта", "NWAR"},
    {Paper::Protocol, "Приемо-предавателен протокол", "Протокол", "NPRO"},
    {Paper::AdvanceInvoice, "Фактура 20%", "Фактура-20", "NCCB1"},
    {Paper::FinalInvoice, "Фактура 80%", "Фактура-80", "NCCB2"},
    {Paper::Service, "Сервизен протокол", "Сервизен-протокол", "NUM"},
};

const MailedPaper* mailedPaper(int code)
{
    // Only codes of -100 or lower are negated, so -150 is looked up as 150, while a code such as
    // -31 is looked up unchanged.
    const int key = code <= -100 ? -code : code;
    for (const MailedPaper& p : kMailedPapers)
        if (p.code == key)
            return &p;
    return nullptr;
}

} // namespace

QString PaperFileStem(int code, const ReportData& data)
{
    const MailedPaper* paper = mailedPaper(code);
    if (!paper)
        return QStringLiteral("Документ");
    const QString name = QString::fromUtf8(paper->name);
    // A missing or null field converts to 0 here, so the stem is the paper's name alone.
    const qlonglong number = data.master.value(QString::fromLatin1(paper->number)).toLongLong();
    if (number <= 0)
        return name;
    // Invoices print their number in ten digits; so does the file that carries one.
    const bool invoice =
        QByteArrayView(paper->number).startsWith("NINV") || QByteArrayView(paper->number).startsWith("NCCB");
    return name + QLatin1Char(' ') + (invoice ? FormatInvoiceNumber(int(number)) : QString::number(number));
}

QString UsableMailAddress(const QString& text)
{
    // One address, nothing a mail program or a command line would read as more.
    static const QRegularExpression plain(
        QStringLiteral(R"(^[A-Za-z0-9._%+'=~^!#$&*{}|/?`-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}$)"));
    const QString address = text.trimmed();
    // A leading '-' is refused on top of the pattern, so the address cannot be read as an option
    // of the mail command.
    return plain.match(address).hasMatch() && !address.startsWith(QLatin1Char('-')) ? address : QString();
}

PaperMail MailForPaper(int code, const ReportData& data)
{
    const MailedPaper* paper = mailedPaper(code);
    const QString name = paper ? QString::fromUtf8(paper->name) : QStringLiteral("Документ");
    const QString stem = paper ? QString::fromUtf8(paper->stem) : QStringLiteral("Документ");
    // Only a null or zero number counts as none here, and no padding is applied: number 123 of an
    // invoice gives "Фактура-123.pdf" and the subject "Фактура № 123".
    const QVariant numberValue = paper ? data.master.value(QString::fromLatin1(paper->number)) : QVariant();
    const QString number =
        numberValue.isNull() || numberValue.toLongLong() == 0 ? QString() : QString::number(numberValue.toLongLong());

    PaperMail mail;
    mail.fileName = (number.isEmpty() ? stem : stem + QLatin1Char('-') + number) + QStringLiteral(".pdf");
    mail.subject = number.isEmpty() ? name : name + QStringLiteral(" № ") + number;
    // who[1] is the company text, and it is added only when it is not blank.
    const QString company = data.who[1].trimmed();
    if (!company.isEmpty())
        mail.subject += QStringLiteral(" от ") + company;
    // Only document codes get a recipient; every other paper leaves the address empty.
    if (IsDocumentCode(code))
        mail.address = UsableMailAddress(data.master.value(QStringLiteral("CUST_EMAIL")).toString());
    return mail;
}

QStringList XdgEmailArguments(const PaperMail& mail, const QString& pdf)
{
    QStringList args = {QStringLiteral("--utf8"), QStringLiteral("--subject"), mail.subject, QStringLiteral("--attach"),
                        pdf};
    // The recipient goes last as a plain argument, and only when UsableMailAddress accepted it.
    if (!mail.address.isEmpty())
        args << mail.address;
    return args;
}
