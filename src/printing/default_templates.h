#pragma once

#include "db/schema.h"

#include <QByteArray>
#include <QList>

// The templates a new database starts with, from templates/ of the source tree:
// offer, invoice, warranty card, hand-over protocol, invoices 20 % and 80 % (101 … 106),
// credit and debit note (107, 108), sales ledger (109) and the service protocol (31).
QList<int> DefaultTemplateCodes();
// The papers that came after the first databases were made: a database without their row
// in FILES gets the built-in template on their first print.
QList<int> LaterTemplateCodes();
QByteArray DefaultTemplate(int code);

// All of them, for CreateDatabase.
QList<SeedFile> DefaultTemplates();
