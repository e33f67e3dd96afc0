#pragma once

// The data a printed paper is filled with: the master record "frxMaster", the detail rows
// "frxDetail" and the company texts who1 … who9, who0. How a template names and formats
// them is in printing/report_template.h.

#include "data/paper_codes.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>

class QDate;
class Td;

// One record of a report data set: fields in the order of their query, values as the
// database layer gives them (QString, int, qlonglong, double, QDate, QDateTime or null).
struct ReportRecord {
    QStringList names;
    QVariantList values;
    // Display patterns of single fields, where they differ from the defaults
    // (FormatFloat patterns for numbers, e.g. "0.00;; " or "0.000").
    QHash<QString, QString> formats;

    QVariant value(const QString& name) const;
    // Replaces the field's value, or appends the field.
    void set(const QString& name, const QVariant& value, const QString& format = {});
    bool isEmpty() const { return names.isEmpty(); }
};

struct ReportData {
    ReportRecord master;        // "frxMaster"
    QList<ReportRecord> detail; // "frxDetail"; empty for codes 31 to 39
    // Index 1..9: who1..who9 (CONFIG "whoami" "01".."09"); index 0: who0 ("10").
    std::array<QString, 10> who;
};

// The totals every paper of a sale document shows, from the net amount in leva and the
// VAT percent: 20 % of the net and the remaining 80 %, each with its VAT, gross and words.
// The ten company texts (index as in ReportData::who).
std::array<QString, 10> LoadWhoAmI(Td& td);
// Writes them back in the order "01" … "10" and makes them durable.
void SaveWhoAmI(Td& td, const std::array<QString, 10>& who);
// "01" … "10" for index 1 … 9, 0.
QString WhoAmIKeyword(int index);

// The papers of a sale document (print codes ±100 … ±199): the DOC row with its customer
// under the prefix CUST_ and the calculated fields, and the items of DOC_ITEMS ordered by
// category and name. VAT uses td.pricePolicy.taxRatio. False when the DOC row does not
// exist (data then empty); database errors throw fb::Error.
bool LoadDocumentData(Td& td, int docId, ReportData* data);

// LoadDocumentData for one paper (its print code): an invoice paper that was issued
// shows what the invoice register recorded at its issue (amounts, currency, words, VAT
// percent, buyer), however the document or the customer changed since; the register's
// amounts are recorded first when the register had none yet. Database errors throw.
// number: the paper of that issued number (a cancelled one, say) rather than the number
// the document holds now; a cancelled paper carries "_CANCELLED" (АНУЛИРАНА and why),
// which the engine writes across every page.
bool LoadPaperData(Td& td, int code, int docId, ReportData* data, int number = 0);

// The issued number a paper's data shows (an invoice of LoadPaperData, a note of
// LoadNoteData), 0 for any other paper.
int IssuedPaperNumber(const ReportData& data);

// Codes 31 to 39: the first row of the caller's query as the master record, no detail
// rows. False when the query gives no row (the master then has the fields, all null).
// A failing query throws fb::Error.
bool LoadQueryData(Td& td, const QString& sql, ReportData* data);

// The paper of an issued credit or debit note (codes 107 and 108): the note as the register
// keeps it (number, date, currency, sums, the buyer as on the invoice) with the invoice it
// corrects and its reason, and its lines as detail rows. False when there is no such note.
// Database errors throw fb::Error.
bool LoadNoteData(Td& td, int number, ReportData* data);

// The sales ledger of the month of `month` (code 109): the month and its totals as the
// master record, one detail row per paper. Database errors throw fb::Error.
void LoadLedgerData(Td& td, const QDate& month, ReportData* data);
