#include "documents/sequences.h"

#include "data/format.h"
#include "data/log.h"
#include "data/sqltext.h"
#include "data/td.h"
#include "documents/invoice_register.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <optional>

namespace {

// The first column of the first row; nothing for no row, null or a failure.
std::optional<QVariant> valueOf(Td& td, const QString& sql)
{
    try {
        const QVariant v = td.QueryValue(sql);
        if (v.isNull())
            return std::nullopt;
        return v;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

int integerOf(const std::optional<QVariant>& v)
{
    return v ? v->toInt() : 0;
}

// The latest number is the one of the most recently dated paper; only when that one
// holds 0 does the largest number stand in for it.
int lastNumber(Td& td, const char* first, const char* fallback)
{
    const std::optional<QVariant> v = valueOf(td, QString::fromLatin1(first));
    if (!v)
        return 0;
    const int n = v->toInt();
    if (n != 0)
        return n;
    return integerOf(valueOf(td, QString::fromLatin1(fallback)));
}

// Every invoice number of the sale documents, voided ones included: document id,
// document number, the column that holds it (K) and the number (N).
const char* const kInvoiceNumbers = "SELECT ID, DOCNUM, 'NINV' AS K, NINV AS N FROM DOC WHERE DOCTYPE=0 "
                                    "UNION ALL SELECT ID, DOCNUM, 'NCCB1', NCCB1 FROM DOC WHERE DOCTYPE=0 "
                                    "UNION ALL SELECT ID, DOCNUM, 'NCCB2', NCCB2 FROM DOC WHERE DOCTYPE=0";

} // namespace
int LastDocNumber(Td& td)
{
    return lastNumber(td,
                      "SELECT FIRST 1 DOCNUM FROM DOC WHERE (DOCTYPE=0) AND (DOCVOID=0) ORDER BY "
                      "DOCDATE DESC,ID DESC",
                      "SELECT MAX (DOCNUM) FROM DOC WHERE DOCTYPE=0");
}

int LastOfferNumber(Td& td)
{
    return lastNumber(td, "SELECT FIRST 1 NOFF FROM DOC WHERE DOCTYPE=0 ORDER BY DOFF DESC,ID DESC",
                      "SELECT MAX (NOFF) FROM DOC WHERE DOCTYPE=0");
}

int LastWarrantyNumber(Td& td)
{
    return lastNumber(td,
                      "SELECT FIRST 1 NWAR FROM DOC WHERE DOCTYPE=0 AND NWAR IS NOT NULL ORDER BY "
                      "DWAR DESC,ID DESC",
                      "SELECT MAX (NWAR) FROM DOC WHERE DOCTYPE=0");
}

int LastProtocolNumber(Td& td)
{
    return lastNumber(td,
                      "SELECT FIRST 1 NPRO FROM DOC WHERE DOCTYPE=0 AND NPRO IS NOT NULL ORDER BY "
                      "DPRO DESC,ID DESC",
                      "SELECT MAX (NPRO) FROM DOC WHERE DOCTYPE=0");
}

int LastInvoiceNumber(Td& td)
{
    try {
        return NextInvoiceNumber(td) - 1;
    } catch (const std::exception&) {
        return 0;
    }
}

QString FindDuplicateInvoiceNumbers(Td& td)
{
    QString result;
    try {
        const QString sql = QStringLiteral("SELECT N FROM (%1) X WHERE N > 0 GROUP BY N "
                                           "HAVING COUNT(*) > 1 ORDER BY N")
                                .arg(QLatin1String(kInvoiceNumbers));
        for (const QString& n : td.QueryList(sql, true).texts)
            result += n + QStringLiteral("\r\n");
    } catch (const std::exception& e) {
        LogError(QStringLiteral("duplicate invoice numbers"), e);
    }
    return result;
}

void LockInvoiceNumbering(Td& td)
{
    // One row that every numbering writes: a second writer meets the first one's
    // uncommitted version and fails at once (no waiting on locks).
    try {
        td.db.execute(
            QStringLiteral("UPDATE OR INSERT INTO CONFIG (SECTION, KEYWORD, VALUE1) VALUES ('lock', 'invoice', "
                           "CAST(CURRENT_TIMESTAMP AS VARCHAR(24))) MATCHING (SECTION, KEYWORD)"));
    } catch (const fb::Error& e) {
        // Two first numberings ever insert the row at once: the second meets the key.
        if (e.sqlState() == QLatin1String("23000"))
            throw fb::Error(e.message(), QStringLiteral("40001"));
        throw;
    }
}

QString InvoiceNumberingConflictText()
{
    return QStringLiteral("В този момент друго работно място записва номер на фактура. Нищо не е "
                          "записано: опитайте отново.");
}

bool IsConcurrentWriteConflict(const std::exception& error)
{
    const auto* e = dynamic_cast<const fb::Error*>(&error);
    return e && e->sqlState() == QLatin1String("40001");
}

InvoiceNumbering AssignInvoiceNumber(Td& td, int docId, const QString& column, int number)
{
    const std::optional<InvoiceKind> kind = InvoiceKindOfColumn(column);
    if (!kind)
        return {0, QStringLiteral("Неизвестна фактура: ") + column};
    const InvoiceIssue issued = IssueInvoice(td, docId, *kind, number);
    return {issued.number, issued.refusal};
}
