#pragma once

// Sending a printed paper by e-mail: what the message says and whom it goes to, taken
// from the paper's data, and the command line of the desktop's mail program.

#include <QString>
#include <QStringList>

struct ReportData;

struct PaperMail {
    QString fileName; // the PDF's name, e.g. "Фактура-123.pdf"
    QString subject;  // "Фактура № 123 от <company>"
    QString address;  // the customer's e-mail address; empty when there is none usable
};

// The message for the paper of print code `code` filled with `data`. A paper without a
// number yet is named without one.
PaperMail MailForPaper(int code, const ReportData& data);

// The name a saved paper is proposed under, without extension: the paper and its number
// as the paper prints it, "Фактура 0000000003" (invoices ten digits), "Оферта 12";
// the paper's name alone while it has no number.
QString PaperFileStem(int code, const ReportData& data);

// The address as it can go on a command line: one plain address, else empty.
QString UsableMailAddress(const QString& text);

// The arguments of xdg-email that open a new message with the PDF attached.
QStringList XdgEmailArguments(const PaperMail& mail, const QString& pdf);
