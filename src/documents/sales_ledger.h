#pragma once

// The sales ledger (дневник за продажбите) of a month: every paper of the invoice register
// issued in the month, in number order, as the accountant copies it into the VAT return.

#include "data/currency.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

class Td;

struct LedgerRow {
    int line = 0;
    QString kindCode; // "01" invoice, "02" debit note, "03" credit note
    int number = 0;
    QDate date;
    QString buyerId; // the buyer's ДДС № when it has one, else its ЕИК
    QString buyer;
    QString text; // what was sold: the document's description; "АНУЛИРАНА" for a cancelled paper
    double base = 0;
    double vat = 0; // a credit note's base and VAT are negative
    bool cancelled = false;
};

struct SalesLedger {
    QDate month; // its first day
    Currency currency = Currency::Leva;
    QList<LedgerRow> rows;
    double base = 0;
    double vat = 0;
};

// "mm.yyyy" as the first day of that month; an invalid date for anything else.
QDate ParseLedgerMonth(const QString& text);
QString LedgerMonthText(const QDate& month);

// The ledger of the month of `month`. Amounts are in the currency in force at the month's
// end; a paper in the other currency is converted at the fixed rate, each figure rounded
// to the cent. The totals are the sums of the rows. Register rows of the month without
// their amounts yet get them first (left for the caller to commit). Errors reach the caller.
SalesLedger ReadSalesLedger(Td& td, const QDate& month);

// UTF-8, a header line, one line per row and a last line with the totals; a point as
// decimal separator; fields with a comma, a quote or a line break are quoted.
QByteArray SalesLedgerCsv(const SalesLedger& ledger);
// The caption of each column, in order.
QStringList SalesLedgerColumns();
