#pragma once

#include <QString>

class Td;

// The latest number of each paper sequence of the sale documents (DOCTYPE 0); the
// next number is that value + 1. A sequence continues from its most recently dated
// paper, not from its largest number. None of these fails: a failing query counts
// as an empty result, so a sequence without numbered papers starts at 1.
int LastDocNumber(Td &td);
int LastOfferNumber(Td &td);
int LastWarrantyNumber(Td &td);
int LastProtocolNumber(Td &td);
// Invoice, invoice 20 % and invoice 80 % share this one sequence.
int LastInvoiceNumber(Td &td);

// Invoice numbers given twice within the current year, each column by itself, one
// per line, each followed by CR LF; empty when there are none.
QString FindDuplicateInvoiceNumbers(Td &td);
