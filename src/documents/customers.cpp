/*
 * Reads, updates, inserts and deletes rows of the customer table through a Td, with one ordered
 * column list driving both the read and the update, so a record's keys are those column names.
 * Each write commits with retention right after it runs. The number suggestion and the document
 * count catch database errors and fall back to a fixed value instead of throwing.
 */
#include "documents/customers.h"

#include "data/log.h"
#include "data/sqltext.h"
#include "data/td.h"

#include <optional>

const QStringList& CustomerColumns()
{
    // Order matters: ReadCustomer pairs the i-th name with the i-th selected value.
    static const QStringList columns = {QStringLiteral("ID"),       QStringLiteral("NUM"),      QStringLiteral("GRP"),
                                        QStringLiteral("NM"),       QStringLiteral("DN"),       QStringLiteral("BS"),
                                        QStringLiteral("PHONE1"),   QStringLiteral("PHONE2"),   QStringLiteral("EMAIL"),
                                        QStringLiteral("BANKNAME"), QStringLiteral("BANKACNT"), QStringLiteral("FLAG"),
                                        QStringLiteral("ADDRESS"),  QStringLiteral("MOL1"),     QStringLiteral("MOL2"),
                                        QStringLiteral("EGN"),      QStringLiteral("IDCARD")};
    return columns;
}

QString CustomerListSql(const QString& search)
{
    // The pattern is quoted once and used in all three LIKEs; only NM is upper-cased, so DN and BS
    // are compared as stored.
    const QString pattern = SqlQuote(QLatin1Char('%') + search.toUpper() + QLatin1Char('%'));
    return QStringLiteral("SELECT ID, NUM AS \"#\", NM AS \"Клиент\", DN AS \"ИН\", BS AS "
                          "\"ИНЗДДС\" FROM CUST "
                          "WHERE (UPPER(NM) LIKE %1) OR (DN LIKE %1) OR (BS LIKE %1) ORDER BY NUM")
        .arg(pattern);
}

std::optional<CustomerRecord> ReadCustomer(Td& td, int id)
{
    fb::Cursor cursor = td.db.query(
        QStringLiteral("SELECT %1 FROM CUST WHERE ID=?").arg(CustomerColumns().join(QStringLiteral(", "))), {id});
    if (!cursor.next())
        return std::nullopt;
    CustomerRecord r;
    for (int i = 0; i < CustomerColumns().size(); ++i)
        r.insert(CustomerColumns().at(i), cursor.value(i));
    return r;
}

void StoreCustomer(Td& td, const CustomerRecord& record)
{
    QStringList sets;
    QVariantList params;
    for (const QString& c : CustomerColumns()) {
        if (c == QLatin1String("ID"))
            continue;
        sets << c + QStringLiteral("=?");
        params << record.value(c);
    }
    // ID goes last to match the trailing WHERE ID=? after the SET parameters.
    params << record.value(QStringLiteral("ID"));
    td.db.execute(QStringLiteral("UPDATE CUST SET %1 WHERE ID=?").arg(sets.join(QStringLiteral(", "))), params);
    td.commitRetaining();
}

int InsertCustomer(Td& td, const QString& number)
{
    const QVariantList r = td.db.execute(QStringLiteral("INSERT INTO CUST (NUM) VALUES (?) RETURNING ID"), {number});
    td.commitRetaining();
    // An empty RETURNING result reads as id 0.
    return r.value(0).toInt();
}

QString NextCustomerNumber(Td& td)
{
    std::optional<qlonglong> largest;
    try {
        for (const QString& text : td.QueryList(QStringLiteral("SELECT NUM FROM CUST"), true).texts) {
            bool ok = false;
            // Compared as numbers, so with "9", " 40" and "A7" the largest is 40 and the result
            // "41"; "A7" is skipped.
            const qlonglong n = text.trimmed().toLongLong(&ok);
            if (ok && (!largest || n > *largest))
                largest = n;
        }
    } catch (const std::exception& e) {
        LogError(QStringLiteral("next customer number"), e);
    }
    return largest ? QString::number(*largest + 1) : QStringLiteral("9999");
}

int CustomerDocumentCount(Td& td, int id)
{
    try {
        // Any failure of the count yields -1, never an exception.
        return td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM DOC WHERE CUSTID=") + QString::number(id)).toInt();
    } catch (const std::exception&) {
        return -1;
    }
}

bool DeleteCustomer(Td& td, int id)
{
    return td.ExecSql(QStringLiteral("DELETE FROM CUST WHERE ID=") + QString::number(id), true);
}
