#pragma once

#include <QStringList>
#include <QVariantMap>

#include <optional>

class Td;

// The customer register (CUST). A record is keyed by column name.
using CustomerRecord = QVariantMap;

// Every CUST column, ID first.
const QStringList& CustomerColumns();

// The list statement: ID, then NUM "#", NM "Клиент", DN "ИН", BS "ИНЗДДС" of the customers
// whose upper-case name, identification number or VAT number contains the search text
// in upper case; ordered by NUM.
QString CustomerListSql(const QString& search);

// Nothing when no customer has that id; database errors reach the caller.
std::optional<CustomerRecord> ReadCustomer(Td& td, int id);
// Stores every column but ID by ID; errors reach the caller.
void StoreCustomer(Td& td, const CustomerRecord& record);
// A new customer with only its number; returns its id. Errors reach the caller.
int InsertCustomer(Td& td, const QString& number);

// One more than the largest customer number that reads as a whole number, compared as
// numbers; "9999" when none does (or the numbers cannot be read: logged). Never throws.
QString NextCustomerNumber(Td& td);

// How many documents name the customer; -1 when that cannot be told.
int CustomerDocumentCount(Td& td, int id);
// False (and a log line) when the database refused.
bool DeleteCustomer(Td& td, int id);
