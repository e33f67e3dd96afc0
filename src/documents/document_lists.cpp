#include "documents/document_lists.h"

#include "data/currency.h"
#include "data/format.h"
#include "data/log.h"
#include "data/money.h"
#include "data/sqltext.h"
#include "data/td.h"
#include "documents/doc_record.h"
#include "pricelist/pricelist_rows.h"

#include <QLocale>

namespace {

// The rows of DOC_LIST as one plain statement: handing each row out of the procedure
// added about half again to reading them. Its own columns and types, oldest first by the
// primary key.
QString docListSql(int type, const QString& text, const QDate& from, const QDate& to, int id = 0)
{
    QString sql = QStringLiteral(
        "SELECT D.ID, D.DOCNUM AS \"#\", CAST (D.DOCDATE AS DATE) AS \"ДАТА\", D.DOCTEXT AS \"ОПИСАНИЕ\", "
        "C.NM AS \"КЛИЕНТ\", CASE WHEN COALESCE(D.NINV, 0) <> 0 THEN CAST(LPAD(D.NINV, 10, '0') AS VARCHAR(16)) "
        "WHEN D.FSALE <> 0 THEN CAST('продадена' AS VARCHAR(16)) ELSE CAST('' AS VARCHAR(16)) END AS \"фактура\" "
        "FROM DOC D LEFT JOIN CUST C ON C.ID = D.CUSTID WHERE D.DOCTYPE = ");
    sql += QString::number(type);
    if (id != 0)
        sql += QStringLiteral(" AND D.ID = ") + QString::number(id);
    const QString lo = SqlDate(from);
    if (lo != QLatin1String("null"))
        sql += QStringLiteral(" AND D.DOCDATE >= ") + lo;
    const QString hi = SqlDate(to);
    if (hi != QLatin1String("null"))
        sql += QStringLiteral(" AND D.DOCDATE <= ") + hi;
    // A text of blanks only is no filter, as DOC_LIST has it.
    const QString quoted = SqlQuote(text);
    if (quoted != QLatin1String("''"))
        sql += QStringLiteral(" AND (D.DOCTEXT CONTAINING ") + quoted + QStringLiteral(" OR C.NM CONTAINING ") +
               quoted + QLatin1Char(')');
    return sql + QStringLiteral(" ORDER BY D.ID");
}

// The final price at today's rate of a document whose currency, net and items are read.
PriceAtToday priceAtToday(Td& td, Currency own, long double net, const QList<StoredItemMoney>& items)
{
    PriceAtToday price;
    price.own = own;
    price.today = TodayCurrency(td);
    // The total the papers print.
    price.total = WithVatIn(price.own, net, td.pricePolicy.taxRatio).total;
    // The same lines repriced and rounded, so the change is 0.00 right after a repricing.
    const long double rate = DollarRateIn(price.today, price.today, td.TodayUsdRate);
    long double base = 0;
    for (const StoredItemMoney& item : items) {
        const bool repriced = item.qty != 0 && item.rate != 0;
        base += repriced ? PricedLine(price.today, item.qty, item.price, static_cast<double>(rate)).amount
                         : ConvertMoney(item.amount, price.own, price.today);
    }
    price.atToday = WithVatIn(price.today, base, td.pricePolicy.taxRatio).total;
    return price;
}

// A number in SQL text with every digit it needs to read back the same.
QString sqlNumber(long double value)
{
    return QString::number(static_cast<double>(value), 'g', QLocale::FloatingPointShortest);
}

// A text literal that fits a column of `width` characters.
QString sqlQuoteFit(const QString& text, int width)
{
    const QString quoted = SqlQuote(text);
    return QLatin1Char('\'') + quoted.mid(1, quoted.size() - 2).left(width) + QLatin1Char('\'');
}

} // namespace

QString DocumentListSql(int type, const QString& text, const QDate& from, const QDate& to)
{
    return docListSql(type, text, from, to);
}

QString DocumentRowSql(int type, int id)
{
    return docListSql(type, QString(), QDate(), QDate(), id);
}

QString DocumentItemsSql(int type, int docId, bool withCredited)
{
    // The plain doubles show as two-decimal numbers do (the list's number format rounds
    // them), and unlike a cast to NUMERIC(10,2) they never overflow: a row holding a value
    // too large, stored before the editors refused such values, stays listed so that it
    // can be opened and fixed. The category keeps the column width the list always had.
    const QString sql =
        type == 1 ? QStringLiteral("SELECT ID, NAME AS \"КОМПОНЕНТ\",  KTQTY AS \"к/во\", KTPRC AS \"USD\", "
                                   "SERIAL AS \"сер.#\", WR1 as \"гар.1\", WR2 as \"гар.2\"  FROM DOC_ITEMS(:PAR) "
                                   "ORDER BY 2,1")
                  : QStringLiteral("SELECT ID, CAST(CATEGORY AS VARCHAR(192)) AS \"КАТЕГОРИЯ\", NAME AS \"КОМПОНЕНТ\", "
                                   " KTQTY AS \"к/во\", "
                                   "KTPRC AS \"USD\", KTBGL AS \"сума\", KTBGL * 1.2 AS \"сума/ДДС\" "
                                   "FROM DOC_ITEMS(:PAR) ORDER BY 2,1");
    if (type != 1 && withCredited) {
        const QString credited =
            QStringLiteral(", (SELECT SUM(L.QTY) FROM INVOICE_NOTE_LINE L JOIN INVOICE_REGISTER R ON R.NUM = L.NUM "
                           "WHERE L.ITEMID = DOC_ITEMS.ID AND R.KIND = 4 AND R.STATE = 0) AS \"кредит.\" FROM ");
        return ReplacePlaceholder(QString(sql).replace(QStringLiteral(" FROM "), credited), QStringLiteral(":par"),
                                  QString::number(docId));
    }
    return ReplacePlaceholder(sql, QStringLiteral(":par"), QString::number(docId));
}

int NewestDocumentId(Td& td, int type)
{
    try {
        const QVariant v =
            td.QueryValue(ReplacePlaceholder(QStringLiteral("SELECT MAX(ID) FROM DOC WHERE DOCTYPE=:DOCTYPE"),
                                             QStringLiteral(":doctype"), QString::number(type)));
        return v.isNull() ? -1 : v.toInt();
    } catch (const std::exception&) {
        return -1;
    }
}

QStringList DocumentRowTexts(Td& td, int type, int id)
{
    return td.QueryList(DocumentRowSql(type, id), false).texts;
}

int DocumentType(Td& td, int docId)
{
    return td.QueryValue(QStringLiteral("SELECT DOCTYPE FROM DOC WHERE ID=%1").arg(docId)).toInt();
}

PriceAtToday DocumentPriceAtToday(Td& td, int docId)
{
    const Currency own = DocumentCurrency(td, docId);
    const QList<StoredItemMoney> items = ReadStoredItemMoney(td, docId);
    return priceAtToday(td, own, NetAmountOf(own, items), items);
}

QString RecalculationQuestion(const PriceAtToday& price)
{
    const double change = RoundIn(price.today, price.atToday - ConvertMoney(price.total, price.own, price.today));
    const QString sign = change > 0 ? QStringLiteral("+") : QString();
    return QStringLiteral("Крайната цена се променя от %1 на %2 (%3%4)\n\rСигурен ли сте ?")
        .arg(MoneyText(price.own, price.total), MoneyText(price.today, price.atToday), sign,
             MoneyText(price.today, change));
}

StatusBarTotals ComputeDocumentTotals(Td& td, int docId)
{
    // The items are read once for both figures.
    StatusBarTotals totals;
    Currency own{};
    QList<StoredItemMoney> items;
    long double net = 0;
    bool read = false;
    try {
        own = DocumentCurrency(td, docId);
        items = ReadStoredItemMoney(td, docId);
        net = NetAmountOf(own, items);
        read = true;
        const TaxedAmount t = WithVatIn(own, net, td.pricePolicy.taxRatio);
        totals.net = QStringLiteral("цена ") + FormatFloat(QStringLiteral("0.00"), t.base);
        totals.gross = QStringLiteral("цена/ДДС ") + FormatFloat(QStringLiteral("0.00"), t.total);
    } catch (const std::exception&) {
        totals.net = totals.gross = QStringLiteral("<0>");
    }
    if (!read) {
        totals.change = QStringLiteral("<err>");
        return totals;
    }
    try {
        const PriceAtToday price = priceAtToday(td, own, net, items);
        const double change = RoundIn(price.today, ConvertMoney(price.total, price.own, price.today) - price.atToday);
        totals.change = FormatFloat(QStringLiteral(" 0.00"), change);
    } catch (const std::exception&) {
        totals.change = QStringLiteral("<err>");
    }
    return totals;
}

int AddElementItem(Td& td, int docId, int plId)
{
    // Priced by its own row, as the tree shows it: rows of one name may differ.
    int listNn = 0;
    const std::optional<PriceListRow> row = ReadElementRow(td, plId, &listNn);
    if (!row)
        return 0;
    const ItemPrice priced = ElementItemPrice(td, *row, listNn);
    const int textId = row->tid;
    // The rate keeps its full precision; the line amount is the amount shown, in today's
    // currency, which an older document still in leva takes at the fixed rate.
    const Currency today = TodayCurrency(td);
    const Currency own = DocumentCurrency(td, docId);
    const long double rate = ConvertFixed(priced.rate, today, own);
    const double price = priced.usd;
    // A euro line is its unit price to the cent, as its papers print it.
    const double amount = own == Currency::Euro ? PricedLine(own, 1, price, static_cast<double>(rate)).amount
                          : own == today        ? priced.leva
                                                : LineAmount(1, price, rate);
    const QString sql =
        QStringLiteral("INSERT INTO ITEM (DOCID, TID, KTQTY, KTPRC, KTRAT, KTBGL, WR1, WR2) VALUES "
                       "(%1, %2, 1, %3, %4, %5, %6, %7)")
            .arg(QString::number(docId), QString::number(textId), sqlNumber(price), sqlNumber(rate), sqlNumber(amount),
                 sqlQuoteFit(td.ConfigGet(QStringLiteral("params"), QStringLiteral("wr1")), 16),
                 sqlQuoteFit(td.ConfigGet(QStringLiteral("params"), QStringLiteral("wr2")), 16));
    // As ExecSql with commit: a failure is logged, not shown.
    try {
        td.commitRetaining();
        fb::TransactionGuard work(td.db, fb::TransactionGuard::End::Retaining);
        const int itemId = td.db.execute(sql + QStringLiteral(" RETURNING ID")).value(0).toInt();
        work.commit();
        return itemId;
    } catch (const std::exception& e) {
        LogError(sql, e);
        return 0;
    }
}
