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

const QString kDocListSelect =
    QStringLiteral("SELECT ID, DOCNUM AS \"#\", CAST (DOCDATE AS DATE) AS \"ДАТА\", DOCTEXT AS "
                   "\"ОПИСАНИЕ\", CUSTNM AS \"КЛИЕНТ\", "
                   "SOLD AS \"фактура\" FROM DOC_LIST (:PTYPE, :PLODATE, :PHIDATE, :PTEXT)");

QString fillDocList(QString sql, int type, const QString& text, const QDate& from, const QDate& to)
{
    sql = ReplacePlaceholder(sql, QStringLiteral(":ptype"), QString::number(type));
    sql = ReplacePlaceholder(sql, QStringLiteral(":plodate"), SqlDate(from));
    sql = ReplacePlaceholder(sql, QStringLiteral(":phidate"), SqlDate(to));
    // The search text goes in last, so nothing the user typed is taken for a placeholder.
    return ReplacePlaceholder(sql, QStringLiteral(":ptext"), SqlQuote(text));
}

double numberOr0(const QVariant& v)
{
    return v.isNull() ? 0.0 : v.toDouble();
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
    return fillDocList(kDocListSelect + QStringLiteral(" ORDER BY ID,DOCDATE, DOCNUM"), type, text, from, to);
}

QString DocumentRowSql(int type, int id)
{
    const QString sql = ReplacePlaceholder(kDocListSelect + QStringLiteral(" WHERE ID=:ID"), QStringLiteral(":id"),
                                           QString::number(id));
    return fillDocList(sql, type, QString(), QDate(), QDate());
}

QString DocumentItemsSql(int type, int docId, bool withCredited)
{
    // The plain doubles show as two-decimal numbers do (the list's number format rounds
    // them), and unlike a cast to NUMERIC(10,2) they never overflow: a row holding a value
    // too large, stored before the editors refused such values, stays listed so that it
    // can be opened and fixed.
    const QString sql =
        type == 1 ? QStringLiteral("SELECT ID, NAME AS \"КОМПОНЕНТ\",  KTQTY AS \"к/во\", KTPRC AS \"USD\", "
                                   "SERIAL AS \"сер.#\", WR1 as \"гар.1\", WR2 as \"гар.2\"  FROM DOC_ITEMS(:PAR) "
                                   "ORDER BY 2,1")
                  : QStringLiteral("SELECT ID, CATEGORY AS \"КАТЕГОРИЯ\", NAME AS \"КОМПОНЕНТ\",  KTQTY AS \"к/во\", "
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
    PriceAtToday price;
    price.own = DocumentCurrency(td, docId);
    price.today = TodayCurrency(td);
    // The total the papers print.
    price.total = WithVatIn(price.own, DocNetAmount(td, docId), td.pricePolicy.taxRatio).total;
    // The same lines repriced and rounded, so the change is 0.00 right after a repricing.
    const long double rate = TodayDollarRate(td, price.today);
    long double base = 0;
    fb::Cursor c = td.db.query(QStringLiteral("SELECT KTQTY, KTPRC, KTRAT, KTBGL FROM ITEM WHERE DOCID=?"), {docId});
    while (c.next()) {
        const double qty = numberOr0(c.value(0));
        const bool repriced = qty != 0 && numberOr0(c.value(2)) != 0;
        base += repriced ? PricedLine(price.today, qty, numberOr0(c.value(1)), static_cast<double>(rate)).amount
                         : ConvertMoney(numberOr0(c.value(3)), price.own, price.today);
    }
    price.atToday = WithVatIn(price.today, base, td.pricePolicy.taxRatio).total;
    return price;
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
    StatusBarTotals totals;
    try {
        const TaxedAmount t = WithVatIn(DocumentCurrency(td, docId), DocNetAmount(td, docId), td.pricePolicy.taxRatio);
        totals.net = QStringLiteral("цена ") + FormatFloat(QStringLiteral("0.00"), t.base);
        totals.gross = QStringLiteral("цена/ДДС ") + FormatFloat(QStringLiteral("0.00"), t.total);
    } catch (const std::exception&) {
        totals.net = totals.gross = QStringLiteral("<0>");
    }
    try {
        const PriceAtToday price = DocumentPriceAtToday(td, docId);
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
