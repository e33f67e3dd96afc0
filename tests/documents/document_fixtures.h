#pragma once

// Documents and items written straight into a test database.

#include "data/td.h"

#include <QDate>
#include <QVariant>

struct ItemData {
    ItemData(double q = 1, double p = 0, double r = 0, double b = 0, const QString& s = {})
        : qty(q)
        , prc(p)
        , rat(r)
        , bgl(b)
        , serial(s)
    {
    }
    double qty = 1;
    double prc = 0;
    double rat = 0;
    double bgl = 0;
    QString serial;
    QString wr1 = QStringLiteral("24 месеца");
    QString wr2 = QStringLiteral("12 месеца");
    QString note;
    int tid = 0; // 0: the first element text of the supplier list
};

inline int firstElementText(Td& td, int list = 1)
{
    return td.QueryValue(QStringLiteral("SELECT MIN(ID) FROM TXT WHERE LVL=3 AND NN=%1").arg(list)).toInt();
}

inline int insertItem(Td& td, int docId, const ItemData& item)
{
    const int tid = item.tid ? item.tid : firstElementText(td);
    const QVariantList r = td.db.execute(
        QStringLiteral("INSERT INTO ITEM (DOCID, TID, KTQTY, KTPRC, KTRAT, KTBGL, SERIAL, WR1, WR2, NOTE) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING ID"),
        {docId, tid, item.qty, item.prc, item.rat, item.bgl, item.serial.isNull() ? QVariant() : QVariant(item.serial),
         item.wr1, item.wr2, item.note.isNull() ? QVariant() : QVariant(item.note)});
    td.commitRetaining();
    return r.value(0).toInt();
}

// A document of the type with its items; extra: "COLUMN" -> value pairs of DOC.
inline int insertDocument(Td& td, int type, int docNum, const QString& text, const QList<ItemData>& items = {},
                          const QVariantMap& extra = {})
{
    QStringList columns = {QStringLiteral("DOCTYPE"), QStringLiteral("DOCNUM"), QStringLiteral("DOCDATE"),
                           QStringLiteral("DOCTEXT")};
    QVariantList values = {type, docNum, QDate::currentDate(), text};
    QStringList marks = {QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?")};
    // Invoice numbers come last, as they are issued: the items of an invoiced document
    // stay as its invoice states them.
    QStringList invoiceSets;
    QVariantList invoiceValues;
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
        if (QStringList{"NINV", "DINV", "NCCB1", "DCCB1", "NCCB2", "DCCB2"}.contains(it.key())) {
            invoiceSets << it.key() + QStringLiteral("=?");
            invoiceValues << it.value();
            continue;
        }
        columns << it.key();
        values << it.value();
        marks << QStringLiteral("?");
    }
    const int id = td.db
                       .execute(QStringLiteral("INSERT INTO DOC (%1) VALUES (%2) RETURNING ID")
                                    .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                                values)
                       .value(0)
                       .toInt();
    td.commitRetaining();
    for (const ItemData& item : items)
        insertItem(td, id, item);
    if (!invoiceSets.isEmpty()) {
        td.db.execute(QStringLiteral("UPDATE DOC SET %1 WHERE ID=?").arg(invoiceSets.join(QLatin1Char(','))),
                      invoiceValues << id);
        td.commitRetaining();
    }
    return id;
}

// Invoice numbers as a database made before the invoice register could hold them: the
// same number on two papers, a number the register does not know. The register's
// triggers are switched off while they are written.
inline void plantLegacyInvoiceNumber(Td& td, int docId, const QString& column, int number, const QVariant& date)
{
    td.commitRetaining();
    td.db.execute(QStringLiteral("ALTER TRIGGER DOC_INVOICE_AIU INACTIVE"));
    td.db.execute(QStringLiteral("ALTER TRIGGER DOC_INVOICE_BU INACTIVE"));
    td.commitRetaining();
    const QString dateColumn =
        column == QLatin1String("NINV") ? QStringLiteral("DINV") : QStringLiteral("D") + column.mid(1);
    td.db.execute(QStringLiteral("UPDATE DOC SET %1=?, %2=? WHERE ID=?").arg(column, dateColumn),
                  {number, date, docId});
    td.commitRetaining();
    td.db.execute(QStringLiteral("ALTER TRIGGER DOC_INVOICE_AIU ACTIVE"));
    td.db.execute(QStringLiteral("ALTER TRIGGER DOC_INVOICE_BU ACTIVE"));
    td.commitRetaining();
}

inline QVariant docValue(Td& td, int id, const QString& column)
{
    return td.QueryValue(QStringLiteral("SELECT %1 FROM DOC WHERE ID=%2").arg(column).arg(id));
}

inline int count(Td& td, const QString& sql)
{
    return td.QueryValue(sql).toInt();
}
