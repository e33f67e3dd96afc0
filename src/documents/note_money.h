#pragma once

// The money of a credit or debit note: which lines it carries and what they add up to.
// The rules are an invoice's: each line rounded to 0.01, the base the sum of the lines,
// the VAT the base times the rate rounded to 0.01, the total base + VAT.

#include "data/money.h"

#include <QList>
#include <QString>

enum class NoteKind { Credit, Debit };

// A line of the invoice a note corrects, with what earlier credit notes took of it.
struct InvoiceLine {
    int itemId = 0;
    QString name;
    double quantity = 0; // as invoiced
    double price = 0;    // the unit price the invoice printed
    double amount = 0;   // the line amount as invoiced
    double creditedQuantity = 0;
    double creditedAmount = 0;

    double quantityLeft() const { return quantity - creditedQuantity; }
};

// A line of a note as it is printed.
struct NoteLine {
    int itemId = 0; // the invoice line it credits; 0 for an amount
    QString name;
    double quantity = 0;
    double price = 0;
    double amount = 0;
};

// Part of an invoice line credited: the quantity at the invoice's unit price, rounded;
// the last of a line takes what the line had left, so a line credited in parts adds up
// to its invoiced amount. The note's unit price is the one that gives its amount back.
NoteLine CreditLine(const InvoiceLine& line, double quantity);
// One amount (a discount, a price rise) as a single line.
NoteLine AmountLine(const QString& name, double amount);

// Base, VAT and total of the lines.
TaxedAmount NoteSums(const QList<NoteLine>& lines, int taxPercent);

// The VAT percent an invoice was issued with: `preferred` when it gives the invoice's VAT
// back from its base, otherwise the whole percent nearest VAT / base.
int InvoiceTaxPercent(double base, double vat, int preferred);

// Why the lines may not go on a note; empty when they may. remaining: the base the invoice
// still holds after earlier notes (a credit note may not take more); lines: the invoice's
// (a line may not be credited beyond what is left of its quantity).
QString NoteLinesRefusal(NoteKind kind, const QList<NoteLine>& noteLines, const QList<InvoiceLine>& invoiceLines,
                         double remaining, int taxPercent, const QString& currencySign);
