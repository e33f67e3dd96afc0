#pragma once

#include "db/schema.h"

#include <QByteArray>
#include <QList>

// The templates a new database starts with, from templates/ of the source tree:
// offer, invoice, warranty card, hand-over protocol, invoices 20 % and 80 % (101 … 106)
// and the service protocol (31).
QList<int> DefaultTemplateCodes();
QByteArray DefaultTemplate(int code);

// All of them, for CreateDatabase.
QList<SeedFile> DefaultTemplates();
