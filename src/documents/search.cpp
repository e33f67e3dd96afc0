/*
 * Builds the item search query as text and reads the document behind a found item. SearchSql only
 * produces SQL; the caller runs it. ReadSearchDocument queries the document with its customer and
 * returns that one row keyed by column alias.
 */
#include "documents/search.h"

#include "data/sqltext.h"
#include "data/td.h"

// The kind column reads DOCTYPE 1 as delivery, FSALE 1 as sale, anything else as offer. NULLIF
// shows a document number of 0 as null. The left joins keep items that have no text row or no
// document.
QString SearchSql(const QString& text)
{
    // Upper-cased and wrapped in % so it matches anywhere, for example "ssd" becomes '%SSD%'. It
    // is quoted once and used for all three columns.
    const QString pattern = SqlQuote(QLatin1Char('%') + text.toUpper() + QLatin1Char('%'));
    // Firebird refuses to cast a longer text to a shorter one, so each text is cut first.
    return QStringLiteral(
               "select item.id, docid AS \"ID\", NULLIF (doc.docnum, 0) AS \"#\", CASE WHEN doc.doctype=1 THEN "
               "'доставка' WHEN doc.fsale=1 THEN 'продажба' ELSE 'оферта' END AS \"ВИД\", doc.docdate AS \"ДАТА\", "
               "cast (substring (txt.text from 1 for 48) AS "
               "VARCHAR(48)) AS \"КОМПОНЕНТ\",  cast (substring (item.note from 1 for 48) AS VARCHAR(48)) AS "
               "\"ЗАБЕЛЕЖКА\",  cast (substring (item.serial from 1 for 32) AS VARCHAR(32)) AS \"СЕРИЕН #\"    from "
               "item left join txt on item.tid=txt.id left join doc on item.docid=doc.id  where "
               "(UPPER (txt.text) like %1) OR (UPPER (item.note) like %1) OR (UPPER (item.serial) like %1) order by "
               "doc.docdate desc")
        .arg(pattern);
}

QVariantMap ReadSearchDocument(Td& td, int docId)
{
    // The id is passed as a bound parameter, not spliced into the text.
    fb::Cursor cursor = td.db.query(
        QStringLiteral(
            "SELECT DOC.DOCNUM, DOC.DOCDATE, DOC.DOCTEXT, DOC.NOTE, DOC.CUSTID, DOC.PAID, DOC.PAYCURR, "
            "DOC.PAYSUM, DOC.FOFFER, DOC.FSALE, DOC.FSTOCK, DOC.NOFF, DOC.DOFF, DOC.NINV, DOC.DINV, DOC.NWAR, "
            "DOC.DWAR, DOC.NPRO, DOC.DPRO, DOC.NCCB1, DOC.DCCB1, DOC.NCCB2, DOC.DCCB2, CUST.ID AS CUST_ID, "
            "CUST.NUM AS CUST_NUM, CUST.GRP AS CUST_GRP, CUST.NM AS CUST_NM, CUST.DN AS CUST_DN, "
            "CUST.BS AS CUST_BS, CUST.PHONE1 AS CUST_PHONE1, CUST.PHONE2 AS CUST_PHONE2, "
            "CUST.EMAIL AS CUST_EMAIL, CUST.BANKNAME AS CUST_BANKNAME, CUST.BANKACNT AS CUST_BANKACNT, "
            "CUST.FLAG AS CUST_FLAG, CUST.ADDRESS AS CUST_ADDRESS, CUST.MOL1 AS CUST_MOL1, "
            "CUST.MOL2 AS CUST_MOL2, CUST.EGN AS CUST_EGN, CUST.IDCARD AS CUST_IDCARD "
            "FROM DOC LEFT JOIN CUST ON DOC.CUSTID = CUST.ID WHERE DOC.ID = ?"),
        {docId});
    // Stays empty when no row has this id.
    QVariantMap record;
    if (cursor.next()) {
        const QList<fb::Field>& fields = cursor.fields();
        // Keys are the aliases, so customer columns arrive as CUST_NM and so on, apart from the
        // document's own columns. Without a customer, the left join fills them with null.
        for (int i = 0; i < fields.size(); ++i)
            record.insert(fields.at(i).alias, cursor.value(i));
    }
    return record;
}
