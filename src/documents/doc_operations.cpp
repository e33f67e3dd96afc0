#include "documents/doc_operations.h"

#include "data/currency.h"
#include "data/format.h"
#include "data/log.h"
#include "data/money.h"
#include "data/sqltext.h"
#include "data/td.h"
#include "documents/doc_record.h"
#include "documents/invoice_register.h"
#include "documents/sequences.h"

#include <QDate>

namespace {

// A double literal that reads back as exactly the same double.
QString exactNumber(long double value)
{
    return QString::number(static_cast<double>(value), 'e', 16);
}

// Prices the document's items afresh in currency `to` at the dollar rate `rate` (see
// ConvertDocument) inside the caller's unit of work. Throws fb::Error.
// The database lets a document whose only invoice is its advance change currency, and
// nothing else while an invoice stands; this marks the change as that one.
void allowAdvanceConversion(Td& td, bool allow)
{
    td.db.execute(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'QUB_ADVANCE_CONVERSION', ?) "
                                 "FROM RDB$DATABASE"),
                  {allow ? QVariant(QStringLiteral("1")) : QVariant()});
}

void convertDocumentItems(Td& td, int docId, Currency from, Currency to, long double rate);

void convertDocument(Td& td, int docId, Currency from, Currency to, long double rate)
{
    // The papers already issued keep what they stated in the register.
    CompleteInvoiceRegister(td, docId);
    allowAdvanceConversion(td, true);
    try {
        convertDocumentItems(td, docId, from, to, rate);
    } catch (...) {
        // A retaining rollback keeps the transaction, and with it the mark.
        try {
            allowAdvanceConversion(td, false);
        } catch (const std::exception& e) {
            LogError(QStringLiteral("clearing the conversion mark"), e);
        }
        throw;
    }
    allowAdvanceConversion(td, false);
}

void convertDocumentItems(Td& td, int docId, Currency from, Currency to, long double rate)
{
    const QString id = QString::number(docId);
    // An advance already invoiced keeps the amount its invoice stated, for the final
    // invoice to deduct.
    fb::Cursor doc = td.db.query(QStringLiteral("SELECT NCCB1, ADVCURR, FSALE FROM DOC WHERE ID=") + id);
    const bool found = doc.next();
    const bool hasAdvance = found && doc.value(0).toInt() != 0 && doc.value(1).isNull();
    // A sold document's price was agreed in its currency: it is converted, not repriced.
    const bool agreed = found && doc.value(2).toInt() != 0;
    doc.close();
    if (hasAdvance) {
        const DocTotals t = CalcDocTotals(DocNetAmount(td, docId), td.pricePolicy.taxRatio);
        td.db.execute(QStringLiteral("UPDATE DOC SET ADVCURR=?, ADVNET=? WHERE ID=") + id,
                      {CurrencyCode(from), t.bgl20});
    }
    QList<QVariantList> items;
    {
        fb::Cursor c = td.db.query(QStringLiteral("SELECT ID, KTQTY, KTPRC, KTRAT, KTBGL FROM ITEM WHERE DOCID=") + id);
        while (c.next())
            items << c.row();
    }
    for (const QVariantList& it : items) {
        const long double qty = it.at(1).toDouble(), price = it.at(2).toDouble(), oldRate = it.at(3).toDouble();
        long double newRate = ConvertFixed(oldRate, from, to);
        double amount = ConvertMoney(it.at(4).toDouble(), from, to);
        // Priced afresh from the dollar price at today's rate, as a recalculation does,
        // or at the converted rate when the price was agreed.
        if ((agreed || rate > 0) && oldRate != 0 && qty != 0 && price != 0) {
            if (!agreed)
                newRate = rate;
            amount = PricedLine(to, static_cast<double>(qty), static_cast<double>(price), static_cast<double>(newRate))
                         .amount;
        }
        td.db.execute(QStringLiteral("UPDATE ITEM SET KTRAT=?, KTBGL=? WHERE ID=?"),
                      {static_cast<double>(newRate), amount, it.at(0)});
    }
    td.db.execute(QStringLiteral("UPDATE DOC SET CURR=? WHERE ID=") + id, {CurrencyCode(to)});
}

// A new document reads its id back from its own insert, right even when another
// workstation adds one at the same time. 0 when it was not made (logged).
int insertDocument(Td& td, const QString& sql)
{
    try {
        const QVariantList r = td.db.execute(sql + QStringLiteral(" RETURNING ID"));
        td.commitRetaining();
        return r.isEmpty() ? 0 : r.first().toInt();
    } catch (const std::exception& e) {
        LogError(sql, e);
        return 0;
    }
}

// The new document, its items and its currency are one unit of work: a copy is whole or
// absent. A copy is a document of today, in today's currency: an older leva source's
// items are repriced in euro.
int copyWithItems(Td& td, const QString& insertSql, int sourceId)
{
    try {
        // Read first: the configuration store commits, which would end the unit of work.
        const Currency from = DocumentCurrency(td, sourceId);
        const Currency today = TodayCurrency(td);
        const long double rate = TodayDollarRate(td, today);
        td.commitRetaining();
        fb::TransactionGuard work(td.db, fb::TransactionGuard::End::Retaining);
        const QVariantList inserted = td.db.execute(insertSql + QStringLiteral(" RETURNING ID"));
        const int id = inserted.isEmpty() ? 0 : inserted.first().toInt();
        if (id <= 0)
            return 0;
        td.db.execute(QStringLiteral("INSERT INTO ITEM (DOCID,KTQTY,KTPRC,KTRAT,KTBGL,NOTE,TID,CID,WR1,WR2) "
                                     "SELECT %1,KTQTY,KTPRC,KTRAT,KTBGL,NOTE,TID,CID,WR1,WR2 FROM ITEM "
                                     "WHERE DOCID=%2 ORDER BY ID")
                          .arg(QString::number(id), QString::number(sourceId)));
        if (from != today) {
            td.db.execute(QStringLiteral("UPDATE DOC SET CURR=? WHERE ID=?"), {CurrencyCode(from), id});
            convertDocument(td, id, from, today, rate);
        }
        work.commit();
        return id;
    } catch (const std::exception& e) {
        LogError(QStringLiteral("copy of document ") + QString::number(sourceId), e);
        return 0; // the guard rolled the copy back
    }
}

} // namespace

QString OffersOnlyText()
{
    return QStringLiteral("Работи само за оферти.");
}

QString CopyFailedText()
{
    return QStringLiteral("Документът не беше създаден; подробности в дневника.");
}

QString SoldDocumentText()
{
    return QStringLiteral("Тази система е отбелязана като продадена, не можете да правите промени");
}

int InsertNewDocument(Td& td, int docType)
{
    QString sql = QStringLiteral("INSERT INTO DOC (DOCTYPE,DOCTEXT,DOCDATE,DOCNUM,NOFF,DOFF,CUSTID) VALUES "
                                 "(:DOCTYPE,:DOCTEXT,:DOCDATE,:DOCNUM,:NOFF,:DOFF,:CUSTID)");
    const QDate today = QDate::currentDate();
    const bool offer = docType == 0;
    sql = ReplacePlaceholder(sql, QStringLiteral(":DOCTYPE"), offer ? QStringLiteral("0") : QStringLiteral("1"));
    sql = ReplacePlaceholder(sql, QStringLiteral(":DOCTEXT"),
                             SqlQuote(offer ? QStringLiteral("<оферта>") : QStringLiteral("<доставка>")));
    sql = ReplacePlaceholder(sql, QStringLiteral(":DOCDATE"), SqlDate(today));
    sql = ReplacePlaceholder(sql, QStringLiteral(":DOCNUM"),
                             offer ? QString::number(LastDocNumber(td) + 1) : QStringLiteral("0"));
    sql = ReplacePlaceholder(sql, QStringLiteral(":NOFF"),
                             offer ? QString::number(LastOfferNumber(td) + 1) : QStringLiteral("null"));
    sql = ReplacePlaceholder(sql, QStringLiteral(":DOFF"), offer ? SqlDate(today) : QStringLiteral("null"));
    sql = ReplacePlaceholder(sql, QStringLiteral(":CUSTID"), QStringLiteral("0"));
    // The document keeps the currency of the day it was made in.
    sql.replace(QStringLiteral(",CUSTID) VALUES"), QStringLiteral(",CUSTID,CURR) VALUES"));
    sql.chop(1);
    sql += QLatin1Char(',') + SqlQuote(CurrencyCode(HomeCurrencyAt(td, today))) + QLatin1Char(')');
    return insertDocument(td, sql);
}

int CopyDocument(Td& td, int sourceId, const QString& number)
{
    return copyWithItems(td,
                         QStringLiteral("INSERT INTO DOC (DOCTYPE,DOCTEXT,DOCDATE,DOCNUM,CURR) VALUES (0,%1,%2,%3,%4)")
                             .arg(SqlQuote(QStringLiteral("копие ") + number), SqlDate(QDate::currentDate()),
                                  QString::number(LastDocNumber(td) + 1), SqlQuote(CurrencyCode(TodayCurrency(td)))),
                         sourceId);
}

int CreateDeliveryFromOffer(Td& td, int sourceId, const QString& number)
{
    return copyWithItems(td,
                         QStringLiteral("INSERT INTO DOC (DOCTYPE,DOCTEXT,DOCDATE,DOCNUM,CURR) VALUES (1,%1,%2,0,%3)")
                             .arg(SqlQuote(QStringLiteral("по оферта ") + number), SqlDate(QDate::currentDate()),
                                  SqlQuote(CurrencyCode(TodayCurrency(td)))),
                         sourceId);
}

bool DeleteDocument(Td& td, int docId)
{
    return td.ExecSql(QStringLiteral("DELETE FROM DOC WHERE ID=") + QString::number(docId), true);
}

QString DocumentDeletionRefusal(Td& td, int docId)
{
    try {
        const QVariant fsale =
            td.QueryValue(QStringLiteral("SELECT FSALE FROM DOC WHERE ID=%1 AND DOCTYPE=0").arg(docId));
        if (fsale.isNull())
            return {}; // deliveries and unknown ids are deleted as before
        if (const QList<StandingInvoice> standing = StandingInvoices(td, docId); !standing.isEmpty())
            return QStringLiteral("Документът не може да бъде изтрит: по него е издадена %1 № %2. "
                                  "Издадената фактура остава в базата и номерът ѝ не се дава отново; "
                                  "ако сделката се отменя, оформете това с кредитно известие.")
                .arg(InvoiceKindCaption(standing.first().kind).toLower(), QString::number(standing.first().number));
        const bool sold = fsale.toInt() != 0;
        // A cancelled invoice and its document are kept with the shop's papers.
        if (const QVariant cancelled =
                td.QueryValue(QStringLiteral("SELECT MIN(NUM) FROM INVOICE_REGISTER WHERE DOCID=%1").arg(docId));
            !cancelled.isNull())
            return QStringLiteral("Документът не може да бъде изтрит: по него е издадена фактура № %1, която е "
                                  "анулирана. Анулираната фактура и документът ѝ остават в базата.")
                .arg(cancelled.toInt());
        if (sold)
            return QStringLiteral("Документът не може да бъде изтрит: отбелязан е като продаден. Ако продажбата "
                                  "наистина не е станала, първо свалете отметката за продажба (десен бутон върху "
                                  "долния панел на „Номера и дати на документи“ при натиснати Ctrl, Alt и Shift), "
                                  "после изтрийте документа.");
        return {};
    } catch (const std::exception& e) {
        // Unsure what the document holds: it stays.
        return ErrorText(e);
    }
}

bool IsDocumentSold(Td& td, int docId)
{
    try {
        return td.QueryValue(QStringLiteral("SELECT FSALE FROM DOC WHERE ID=") + QString::number(docId)).toInt() != 0;
    } catch (const std::exception& e) {
        LogError(QStringLiteral("sold mark of document ") + QString::number(docId), e);
        return false;
    }
}

Outcome MarkAsSold(Td& td, int docId, const Confirm& confirm)
{
    if (docId <= 0)
        return {false, {}};
    const QString id = QString::number(docId);
    try {
        if (td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM ITEM WHERE DOCID=") + id).toInt() == 0)
            return Outcome::refused(QStringLiteral("Документа е празен, \"айде нема нужда\""));
        if (td.QueryValue(QStringLiteral("SELECT FSALE FROM DOC WHERE ID=") + id).toInt() != 0)
            return Outcome::refused(QStringLiteral("По-продадено от това няма да стане"));
        // The conversion and the mark are one unit of work: declined or failed, the
        // document stays as it was. Sold after the switch, an older leva offer becomes a
        // euro one.
        // Read first: the configuration store commits, which would end the unit of work.
        const Currency from = DocumentCurrency(td, docId);
        const Currency today = TodayCurrency(td);
        const long double rate = TodayDollarRate(td, today);
        td.commitRetaining();
        fb::TransactionGuard work(td.db, fb::TransactionGuard::End::Retaining);
        if (from != today)
            convertDocument(td, docId, from, today, rate);
        // Converted or not, the document is in today's currency now.
        const bool dollars = td.pricePolicy.payCurrency == 0;
        const QString currency = dollars ? QStringLiteral("USD") : CurrencyCode(today);
        // In the home currency the sum is the tax base the papers print.
        const double sum =
            dollars
                ? RoundMoney(
                      td.QueryValue(QStringLiteral("SELECT SUM(KTQTY*KTPRC) FROM ITEM WHERE DOCID=") + id).toDouble())
                : static_cast<double>(DocNetAmount(td, docId));
        // The sum stored is the one the user confirmed, to the stotinka; beside it what the
        // customer pays, VAT included, so that the figure on the paper is no surprise.
        const QString shown = FormatFloat(QStringLiteral("0.00"), sum);
        const double toPay = dollars ? WithVat(sum, td.pricePolicy.taxRatio).total
                                     : WithVatIn(today, sum, td.pricePolicy.taxRatio).total;
        if (!confirm ||
            !confirm(QStringLiteral("След като отбележите системата като продадена, няма да можете да "
                                    "правите промени в нея. \n\rМоля прегледайте и потвърдете цената от %1 %2 без ДДС "
                                    "(за плащане %3 %2 с ДДС)")
                         .arg(shown, currency, FormatFloat(QStringLiteral("0.00"), toPay))))
            return {false, {}};
        double confirmed = 0;
        ParseNumber(shown, &confirmed);
        const QString mark = QStringLiteral("UPDATE DOC SET FSALE=1, PAYCURR=%1, PAYSUM=%2 WHERE ID=%3")
                                 .arg(SqlQuote(currency), exactNumber(confirmed), id);
        try {
            td.db.execute(mark);
            work.commit();
            return {};
        } catch (const std::exception& e) {
            LogError(mark, e);
            // The user confirmed a sale: that it did not happen must not go unsaid.
            return Outcome::failed(QStringLiteral("Документът не е маркиран като продаден: базата данни отказа "
                                                  "промяната. Подробности в дневника."));
        }
    } catch (const std::exception& e) {
        // The guard has rolled back: the document is as it was.
        return Outcome::failed(QStringLiteral("Документът не е маркиран като продаден: ") + ErrorText(e));
    }
}

Outcome ClearSoldMark(Td& td, int docId)
{
    try {
        if (const QString frozen = FrozenDocumentText(td, docId); !frozen.isEmpty())
            return Outcome::refused(frozen);
        td.db.execute(QStringLiteral("UPDATE DOC SET FSALE=0 WHERE ID=?"), {docId});
        td.commitRetaining();
        return {};
    } catch (const std::exception& e) {
        LogError(QStringLiteral("Clearing the sold mark of document %1").arg(docId), e);
        return Outcome::failed(ErrorText(e));
    }
}

bool RecalculateWithRate(Td& td, int docId, long double rate)
{
    // Line by line, so each amount is rounded to the stotinka as every other writer does;
    // all lines or none.
    const QString select =
        QStringLiteral("SELECT ID, KTQTY, KTPRC FROM ITEM WHERE DOCID=%1 AND KTRAT<>0 AND KTQTY<>0").arg(docId);
    fb::TransactionGuard work(td.db, fb::TransactionGuard::End::Retaining);
    try {
        td.commitRetaining();
        const Currency currency = DocumentCurrency(td, docId);
        QList<QVariantList> rows;
        {
            fb::Cursor c = td.db.query(select);
            while (c.next())
                rows << QVariantList{c.value(0), c.value(1), c.value(2)};
        }
        for (const QVariantList& row : rows)
            td.db.execute(
                QStringLiteral("UPDATE ITEM SET KTRAT=?, KTBGL=? WHERE ID=?"),
                {static_cast<double>(rate),
                 PricedLine(currency, row.at(1).toDouble(), row.at(2).toDouble(), static_cast<double>(rate)).amount,
                 row.at(0)});
        work.commit();
        return true;
    } catch (const std::exception&) {
        WriteLog(select);
        return false; // the guard rolls back
    }
}

bool ConvertDocument(Td& td, int docId, Currency to, bool commit)
{
    const Currency from = DocumentCurrency(td, docId);
    if (from == to)
        return false;
    const long double rate = TodayDollarRate(td, to);
    fb::TransactionGuard work(td.db, fb::TransactionGuard::End::Retaining);
    try {
        td.commitRetaining();
        convertDocument(td, docId, from, to, rate);
        if (commit)
            work.commit();
        else
            work.release(); // the caller commits the conversion or undoes it
        return true;
    } catch (const std::exception& e) {
        LogError(QStringLiteral("currency of document ") + QString::number(docId), e);
        return false; // the guard rolls back
    }
}

bool ConvertForPaper(Td& td, int docId, const QDate& paperDay)
{
    if (HomeCurrencyAt(td, paperDay) != Currency::Euro)
        return false;
    fb::Cursor c = td.db.query(QStringLiteral("SELECT CURR, FSALE, COALESCE(NINV, 0) + COALESCE(NCCB2, 0) FROM DOC "
                                              "WHERE ID=? AND DOCTYPE=0"),
                               {docId});
    if (!c.next() || CurrencyFromCode(c.value(0)) != Currency::Leva || c.value(2).toInt() != 0)
        return false;
    const bool sold = c.value(1).toInt() != 0;
    c.close();
    // A sold document is converted at the fixed rate whatever the day's rate.
    convertDocument(td, docId, Currency::Leva, Currency::Euro, sold ? 0 : TodayDollarRate(td, Currency::Euro));
    return true;
}

bool RecalculateToday(Td& td, int docId)
{
    const Currency today = TodayCurrency(td);
    if (DocumentCurrency(td, docId) != today)
        return ConvertDocument(td, docId, today, true);
    // The prices of an issued invoice stay as it states them.
    if (!FrozenDocumentText(td, docId).isEmpty())
        return false;
    return RecalculateWithRate(td, docId, TodayDollarRate(td, today));
}

ItemDeletion DeleteItem(Td& td, int docId, int itemId)
{
    try {
        if (td.QueryValue(QStringLiteral("SELECT FSALE FROM DOC WHERE ID=") + QString::number(docId)).toInt() != 0) {
            return ItemDeletion::Sold;
        }
    } catch (const std::exception& e) {
        LogError(QStringLiteral("sold mark of document ") + QString::number(docId), e);
        return ItemDeletion::Failed; // unsure whether it is sold: the item stays
    }
    return td.ExecSql(QStringLiteral("DELETE FROM ITEM WHERE ID=") + QString::number(itemId), true)
               ? ItemDeletion::Deleted
               : ItemDeletion::Failed;
}
