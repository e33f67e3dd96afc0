#pragma once

#include <QByteArray>
#include <QList>

namespace fb {
class Connection;
}

// The templates a new database starts with, from templates/ of the source tree:
// offer, invoice, warranty card, hand-over protocol, invoices 20 % and 80 % (101 … 106)
// and the service protocol (31).
QList<int> DefaultTemplateCodes();
QByteArray DefaultTemplate(int code);

// Puts them into FILES (ID = CODE = the print code).
void InsertDefaultTemplates(fb::Connection &db);
