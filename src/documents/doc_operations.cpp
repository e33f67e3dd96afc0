#include "documents/doc_operations.h"

#include "data/format.h"
#include "data/interaction.h"
#include "data/log.h"
#include "data/sqltext.h"
#include "data/td.h"
#include "documents/sequences.h"

#include <QDate>

namespace {

// A double literal that reads back as exactly the same double.
QString exactNumber(long double value) {
    return QString::number(static_cast<double>(value), 'e', 16);
}

// Inserts one DOC row and gives its id, read from the insert itself rather than from
// the generator afterwards; 0 (and a log line) when the insert fails.
int insertDocument(Td &td, const QString &sql) {
    try {
        const QVariantList r = td.db.execute(sql + QStringLiteral(" RETURNING ID"));
        td.commitRetaining();
        return r.isEmpty() ? 0 : r.first().toInt();
    } catch (const std::exception &) {
        WriteLog(sql);
        return 0;
    }
}

bool copyItems(Td &td, int targetId, int sourceId) {
    return td.ExecSql(
        QStringLiteral("INSERT INTO ITEM (DOCID,KTQTY,KTPRC,KTRAT,KTBGL,NOTE,TID,CID,WR1,WR2) "
                       "SELECT %1,KTQTY,KTPRC,KTRAT,KTBGL,NOTE,TID,CID,WR1,WR2 FROM ITEM "
                       "WHERE DOCID=%2 ORDER BY ID")
            .arg(targetId)
            .arg(sourceId),
        true);
}

int copyWithItems(Td &td, const QString &insertSql, int sourceId) {
    const int id = insertDocument(td, insertSql);
    if (id > 0)
        copyItems(td, id, sourceId);
    return id;
}

} // namespace

QString OffersOnlyText() {
    return QStringLiteral("Работи само за оферти.");
}

QString SoldDocumentText() {
    return QStringLiteral("Тази система е отбелязана като продадена, не можете да правите промени");
}

bool InsertNewDocument(Td &td, int docType) {
    QString sql =
        QStringLiteral("INSERT INTO DOC (DOCTYPE,DOCTEXT,DOCDATE,DOCNUM,NOFF,DOFF,CUSTID) VALUES "
                       "(:DOCTYPE,:DOCTEXT,:DOCDATE,:DOCNUM,:NOFF,:DOFF,:CUSTID)");
    const QDate today = QDate::currentDate();
    const bool offer = docType == 0;
    sql = ReplacePlaceholder(sql, QStringLiteral(":DOCTYPE"),
                             offer ? QStringLiteral("0") : QStringLiteral("1"));
    sql = ReplacePlaceholder(
        sql, QStringLiteral(":DOCTEXT"),
        SqlQuote(offer ? QStringLiteral("<оферта>") : QStringLiteral("<доставка>")));
    sql = ReplacePlaceholder(sql, QStringLiteral(":DOCDATE"), SqlDate(today));
    sql = ReplacePlaceholder(sql, QStringLiteral(":DOCNUM"),
                             offer ? QString::number(LastDocNumber(td) + 1) : QStringLiteral("0"));
    sql = ReplacePlaceholder(sql, QStringLiteral(":NOFF"),
                             offer ? QString::number(LastOfferNumber(td) + 1)
                                   : QStringLiteral("null"));
    sql = ReplacePlaceholder(sql, QStringLiteral(":DOFF"),
                             offer ? SqlDate(today) : QStringLiteral("null"));
    sql = ReplacePlaceholder(sql, QStringLiteral(":CUSTID"), QStringLiteral("0"));
    return td.ExecSql(sql, true);
}

int CopyDocument(Td &td, int sourceId, const QString &number) {
    return copyWithItems(
        td,
        QStringLiteral("INSERT INTO DOC (DOCTYPE,DOCTEXT,DOCDATE,DOCNUM) VALUES (0,%1,%2,%3)")
            .arg(SqlQuote(QStringLiteral("копие ") + number), SqlDate(QDate::currentDate()))
            .arg(LastDocNumber(td) + 1),
        sourceId);
}

int CreateDeliveryFromOffer(Td &td, int sourceId, const QString &number) {
    return copyWithItems(
        td,
        QStringLiteral("INSERT INTO DOC (DOCTYPE,DOCTEXT,DOCDATE,DOCNUM) VALUES (1,%1,%2,0)")
            .arg(SqlQuote(QStringLiteral("по оферта ") + number), SqlDate(QDate::currentDate())),
        sourceId);
}

bool DeleteDocument(Td &td, int docId) {
    return td.ExecSql(QStringLiteral("DELETE FROM DOC WHERE ID=") + QString::number(docId), true);
}

bool IsDocumentSold(Td &td, int docId) {
    try {
        return td.QueryValue(QStringLiteral("SELECT FSALE FROM DOC WHERE ID=") +
                             QString::number(docId))
                   .toInt() != 0;
    } catch (const std::exception &) {
        return false;
    }
}

bool MarkAsSold(Td &td, int docId) {
    if (docId <= 0)
        return false;
    const QString id = QString::number(docId);
    try {
        if (td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM ITEM WHERE DOCID=") + id).toInt() ==
            0) {
            ui().message(QStringLiteral("Документа е празен, \"айде нема нужда\""));
            return false;
        }
        if (td.QueryValue(QStringLiteral("SELECT FSALE FROM DOC WHERE ID=") + id).toInt() != 0) {
            ui().message(QStringLiteral("По-продадено от това няма да стане"));
            return false;
        }
        const bool dollars = td.pricePolicy.payCurrency == 0;
        const QString currency = dollars ? QStringLiteral("USD") : QStringLiteral("BGN");
        const double sum =
            td.QueryValue((dollars
                               ? QStringLiteral("SELECT SUM(KTQTY*KTPRC) FROM ITEM WHERE DOCID=")
                               : QStringLiteral("SELECT SUM (KTBGL) FROM ITEM WHERE DOCID=")) +
                          id)
                .toDouble();
        // The sum stored is the one the user confirmed, to the stotinka.
        const QString shown = FormatFloat(QStringLiteral("0.00"), sum);
        if (!ui().question(
                QStringLiteral(
                    "След като отбележите системата като продадена, няма да можете да правите "
                    "промени в нея. \n\rМоля прегледайте и потвърдете цената от ") +
                shown + QLatin1Char(' ') + currency))
            return false;
        double confirmed = 0;
        ParseNumber(shown, &confirmed);
        if (td.ExecSql(QStringLiteral("UPDATE DOC SET FSALE=1, PAYCURR=%1, PAYSUM=%2 WHERE ID=%3")
                           .arg(SqlQuote(currency), exactNumber(confirmed), id),
                       true))
            return true;
        // The user confirmed a sale: that it did not happen must not go unsaid.
        ui().error(QStringLiteral("Документът не е маркиран като продаден: базата данни отказа "
                                  "промяната. Подробности в дневника."));
        return false;
    } catch (const std::exception &e) {
        // A failed query leaves the document as it was.
        ui().error(QStringLiteral("Документът не е маркиран като продаден: ") +
                   QString::fromLocal8Bit(e.what()));
        return false;
    }
}

void ClearSoldMark(Td &td, int docId) {
    td.ExecSql(QStringLiteral("UPDATE DOC SET FSALE=0 WHERE ID=%1").arg(docId), true);
}

bool RecalculateWithRate(Td &td, int docId, long double rate) {
    // The new rate is written on both sides: the right-hand KTRAT would be the old one.
    const QString r = exactNumber(rate);
    return td.ExecSql(QStringLiteral("UPDATE ITEM SET KTRAT=%1, KTBGL=KTQTY*%1*KTPRC WHERE "
                                     "DOCID=%2 AND KTRAT<>0 AND KTQTY<>0")
                          .arg(r)
                          .arg(docId),
                      true);
}

ItemDeletion DeleteItem(Td &td, int docId, int itemId) {
    try {
        if (td.QueryValue(QStringLiteral("SELECT FSALE FROM DOC WHERE ID=") +
                          QString::number(docId))
                .toInt() != 0) {
            ui().message(SoldDocumentText());
            return ItemDeletion::Sold;
        }
    } catch (const std::exception &) {
        return ItemDeletion::Failed; // unsure whether it is sold: the item stays
    }
    return td.ExecSql(QStringLiteral("DELETE FROM ITEM WHERE ID=") + QString::number(itemId), true)
               ? ItemDeletion::Deleted
               : ItemDeletion::Failed;
}
