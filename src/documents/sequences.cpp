#include "documents/sequences.h"

#include "data/format.h"
#include "data/sqltext.h"
#include "data/td.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// The first column of the first row; nothing for no row, null or a failure.
std::optional<QVariant> valueOf(Td &td, const QString &sql) {
    try {
        const QVariant v = td.QueryValue(sql);
        if (v.isNull())
            return std::nullopt;
        return v;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

int integerOf(const std::optional<QVariant> &v) {
    return v ? v->toInt() : 0;
}

// The latest number is the one of the most recently dated paper; only when that one
// holds 0 does the largest number stand in for it.
int lastNumber(Td &td, const char *first, const char *fallback) {
    const std::optional<QVariant> v = valueOf(td, QString::fromLatin1(first));
    if (!v)
        return 0;
    const int n = v->toInt();
    if (n != 0)
        return n;
    return integerOf(valueOf(td, QString::fromLatin1(fallback)));
}

// A paper date for comparison; no date is older than any date.
qint64 dateKey(const std::optional<QVariant> &v) {
    if (!v)
        return std::numeric_limits<qint64>::min();
    const QDateTime dt =
        v->typeId() == QMetaType::QDate ? QDateTime(v->toDate(), QTime(0, 0)) : v->toDateTime();
    return dt.isValid() ? dt.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

} // namespace

int LastDocNumber(Td &td) {
    return lastNumber(td,
                      "SELECT FIRST 1 DOCNUM FROM DOC WHERE (DOCTYPE=0) AND (DOCVOID=0) ORDER BY "
                      "DOCDATE DESC,ID DESC",
                      "SELECT MAX (DOCNUM) FROM DOC WHERE DOCTYPE=0");
}

int LastOfferNumber(Td &td) {
    return lastNumber(td, "SELECT FIRST 1 NOFF FROM DOC WHERE DOCTYPE=0 ORDER BY DOFF DESC,ID DESC",
                      "SELECT MAX (NOFF) FROM DOC WHERE DOCTYPE=0");
}

int LastWarrantyNumber(Td &td) {
    return lastNumber(td,
                      "SELECT FIRST 1 NWAR FROM DOC WHERE DOCTYPE=0 AND NWAR IS NOT NULL ORDER BY "
                      "DWAR DESC,ID DESC",
                      "SELECT MAX (NWAR) FROM DOC WHERE DOCTYPE=0");
}

int LastProtocolNumber(Td &td) {
    return lastNumber(td,
                      "SELECT FIRST 1 NPRO FROM DOC WHERE DOCTYPE=0 AND NPRO IS NOT NULL ORDER BY "
                      "DPRO DESC,ID DESC",
                      "SELECT MAX (NPRO) FROM DOC WHERE DOCTYPE=0");
}

int LastInvoiceNumber(Td &td) {
    auto q = [&td](const char *sql) { return valueOf(td, QString::fromLatin1(sql)); };
    const qint64 a = dateKey(q("SELECT FIRST 1 DINV  FROM DOC  WHERE (DOCTYPE=0) AND (DOCVOID=0) "
                               "ORDER BY DINV  DESC,ID DESC"));
    const qint64 b = dateKey(q("SELECT FIRST 1 DCCB1 FROM DOC  WHERE (DOCTYPE=0) AND (DOCVOID=0) "
                               "ORDER BY DCCB1 DESC,ID DESC"));
    const qint64 c = dateKey(q("SELECT FIRST 1 DCCB2 FROM DOC  WHERE (DOCTYPE=0) AND (DOCVOID=0) "
                               "ORDER BY DCCB2 DESC,ID DESC"));
    int x = integerOf(q("SELECT FIRST 1 NINV  FROM DOC  WHERE (DOCTYPE=0) AND (DOCVOID=0) ORDER BY "
                        "DINV  DESC,ninv DESC"));
    int y = integerOf(q("SELECT FIRST 1 NCCB1 FROM DOC  WHERE (DOCTYPE=0) AND (DOCVOID=0) ORDER BY "
                        "DCCB1 DESC,nccb1 DESC"));
    int z = integerOf(q("SELECT FIRST 1 NCCB2 FROM DOC  WHERE (DOCTYPE=0) AND (DOCVOID=0) ORDER BY "
                        "DCCB2 DESC,nccb2 DESC"));
    // The column whose latest date is the newest supplies the number; on a tie the
    // largest of the tied numbers wins.
    if (a > b || c > b)
        y = 0;
    if (a > c || b > c)
        z = 0;
    if (b > a || c > a)
        x = 0;
    return std::max({x, y, z});
}

QString FindDuplicateInvoiceNumbers(Td &td) {
    const QString pattern = QStringLiteral("SELECT :par1, COUNT(*) FROM DOC WHERE (:par1>0) AND "
                                           "(:par1 IS NOT NULL) AND (EXTRACT (YEAR FROM :par2) = "
                                           ":par3)GROUP BY :par1 HAVING (COUNT(*)>1)");
    const QString year = QString::number(QDate::currentDate().year());
    const std::pair<const char *, const char *> columns[] = {
        {"NINV", "DINV"}, {"NCCB1", "DCCB1"}, {"NCCB2", "DCCB2"}};
    QString result;
    for (const auto &[number, date] : columns) {
        QString sql =
            ReplacePlaceholder(pattern, QStringLiteral(":par1"), QString::fromLatin1(number));
        sql = ReplacePlaceholder(sql, QStringLiteral(":par2"), QString::fromLatin1(date));
        sql = ReplacePlaceholder(sql, QStringLiteral(":par3"), year);
        try {
            for (const QString &n : td.QueryList(sql, true).texts)
                result += n + QStringLiteral("\r\n");
        } catch (const std::exception &) {
        }
    }
    return result;
}
