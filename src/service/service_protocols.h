#pragma once

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QVariant>

class Td;

// One row of SERVICE as the editor shows it. A null date is an invalid QDateTime,
// a null price an invalid QVariant.
struct ServiceProtocol {
    int id = 0;
    int num = 0;
    QDateTime d1; // received
    QDateTime d2; // promised
    QString cust;
    QString comp;
    QString fail;
    QString sern;
    QString note;
    QVariant prc;
    QString curr = QStringLiteral("BGN"); // the price's currency: "BGN" or "EUR"
};

// What the filter bar of the service tab asks for; empty parts drop out.
struct ServiceFilter {
    QString text; // matched in customer, component, serial number and note
    QDate from;   // bounds on the received date
    QDate to;
    bool isEmpty() const { return text.trimmed().isEmpty() && !from.isValid() && !to.isValid(); }
};

// The list of protocols in increasing number: ID, "#", "ДАТА", "КЛИЕНТ", "КОМПОНЕНТ".
QString ServiceListSql(const ServiceFilter& filter = {});

// One more than the highest number; 1 for an empty table or a failing query.
int NextServiceNumber(Td& td);

// Inserts a protocol with the next number, received at `now` and promised two days
// later, priced in the home currency of that day, and commits. Returns the new ID, 0 when the insert failed (logged).
struct NewServiceProtocol {
    int id = 0;
    int num = 0;
};
NewServiceProtocol AddServiceProtocol(Td& td, const QDateTime& now);

// The texts of the detail panel in the order NUM, D1, D2, CUST, COMP, FAIL, SERN,
// NOTE, PRC and the price's currency sign, each read by its own statement. Reading stops
// silently at the first error, so the list can be shorter than ten.
QStringList ReadServiceInfo(Td& td, int id);

// The editor's row. Throws fb::Error; an unknown id gives a protocol with id 0.
ServiceProtocol LoadServiceProtocol(Td& td, int id);
// Writes the nine columns of the row back, and the currency: the protocol's own, unless
// its received date moved across the switch to the euro, when the price is taken to be
// in the home currency of the new date. Throws fb::Error; the caller ends the
// transaction step (see FinishServiceEdit).
void SaveServiceProtocol(Td& td, const ServiceProtocol& protocol);
// Commit-retaining after an edit; on failure the work is rolled back instead.
void FinishServiceEdit(Td& td);

// Deletes a protocol and commits; false when the statement failed (logged).
bool DeleteServiceProtocol(Td& td, int id);

// The print code of a service protocol and the master query of its report.
inline constexpr int kServicePrintCode = 31;
QString ServicePrintSql(int id);
