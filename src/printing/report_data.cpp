#include "printing/report_data.h"

#include "data/currency.h"
#include "data/money.h"
#include "data/sqltext.h"
#include "data/td.h"
#include "documents/doc_record.h"

namespace {

const QString kWhoAmI = QStringLiteral("whoami");

// The working record of the numbers dialog: the DOC row and its customer.
const char* const kWorkingRecord =
    "SELECT DOC.ID, DOC.DOCTYPE, DOC.DOCNUM, DOC.DOCDATE, DOC.DOCTEXT, DOC.NOTE, DOC.CUSTID, "
    "DOC.PAID, "
    "DOC.PAYCURR, DOC.PAYSUM, DOC.FOFFER, DOC.FSALE, DOC.FSTOCK, DOC.NOFF, DOC.NPRO, DOC.NWAR, "
    "DOC.NCCB1, "
    "DOC.NCCB2, DOC.NINV, DOC.DOFF, DOC.DPRO, DOC.DWAR, DOC.DCCB1, DOC.DCCB2, DOC.DINV, "
    "DOC.PAYWAY, "
    "DOC.PAYWAY1, DOC.PAYWAY2, CUST.ID AS CUST_ID, CUST.NUM AS CUST_NUM, CUST.GRP AS CUST_GRP, "
    "CUST.NM AS CUST_NM, CUST.DN AS CUST_DN, CUST.BS AS CUST_BS, CUST.PHONE1 AS CUST_PHONE1, "
    "CUST.PHONE2 AS CUST_PHONE2, CUST.EMAIL AS CUST_EMAIL, CUST.BANKNAME AS CUST_BANKNAME, "
    "CUST.BANKACNT AS CUST_BANKACNT, CUST.FLAG AS CUST_FLAG, CUST.ADDRESS AS CUST_ADDRESS, "
    "CUST.MOL1 AS CUST_MOL1, CUST.MOL2 AS CUST_MOL2, CUST.EGN AS CUST_EGN, CUST.IDCARD AS "
    "CUST_IDCARD, DOC.CURR, DOC.ADVCURR, DOC.ADVNET "
    "FROM DOC LEFT JOIN CUST ON DOC.CUSTID = CUST.ID WHERE DOC.ID=";

// Zero shows as a blank in these item columns.
const char* const kBlankZeroFields[] = {"KTQTY", "KTPRC", "KTRAT", "KTBGL"};

ReportRecord readRow(fb::Cursor& cursor, bool* found)
{
    ReportRecord record;
    *found = cursor.next();
    for (int i = 0; i < cursor.columnCount(); ++i) {
        record.names << cursor.fields().at(i).alias;
        record.values << (*found ? cursor.value(i) : QVariant());
    }
    return record;
}

// The payment way as an invoice says it; the stored values are "cash" and "bank".
QString paywayText(const QVariant& value)
{
    const QString way = value.toString().trimmed();
    if (way.compare(QLatin1String("cash"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("в брой");
    if (way.compare(QLatin1String("bank"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("по банков път");
    return way;
}

} // namespace

QVariant ReportRecord::value(const QString& name) const
{
    const qsizetype i = names.indexOf(name);
    return i < 0 ? QVariant() : values.at(i);
}

void ReportRecord::set(const QString& name, const QVariant& value, const QString& format)
{
    const qsizetype i = names.indexOf(name);
    if (i < 0) {
        names << name;
        values << value;
    } else {
        values[i] = value;
    }
    if (!format.isEmpty())
        formats.insert(name, format);
}

QString WhoAmIKeyword(int index)
{
    return QStringLiteral("%1").arg(index == 0 ? 10 : index, 2, 10, QLatin1Char('0'));
}

std::array<QString, 10> LoadWhoAmI(Td& td)
{
    std::array<QString, 10> who;
    for (int i = 0; i < 10; ++i)
        who[size_t(i)] = td.ConfigGet(kWhoAmI, WhoAmIKeyword(i));
    return who;
}

void SaveWhoAmI(Td& td, const std::array<QString, 10>& who)
{
    for (int k = 1; k <= 10; ++k)
        td.ConfigSet(kWhoAmI, WhoAmIKeyword(k % 10), who[size_t(k % 10)]);
    td.commitRetaining();
}

bool LoadDocumentData(Td& td, int docId, ReportData* data)
{
    *data = ReportData();
    const QString id = QString::number(docId);
    bool found = false;
    {
        fb::Cursor cursor = td.db.query(QString::fromLatin1(kWorkingRecord) + id);
        data->master = readRow(cursor, &found);
    }
    if (!found) {
        data->master = ReportRecord();
        return false;
    }

    ReportRecord& m = data->master;
    for (const auto& [name, value] : DocTotalsFields(
             CalcDocTotalsOf(DocNetAmount(td, docId), td.pricePolicy.taxRatio, m.value(QStringLiteral("CURR")),
                             m.value(QStringLiteral("ADVCURR")), m.value(QStringLiteral("ADVNET")))))
        m.set(name, value);
    // Beyond the working record, for the templates: the VAT percent and the payment ways
    // in words.
    m.set(QStringLiteral("_DDSRATE"), td.pricePolicy.taxRatio);
    for (const QString& way : {QStringLiteral("PAYWAY"), QStringLiteral("PAYWAY1"), QStringLiteral("PAYWAY2")})
        m.set(QLatin1Char('_') + way, paywayText(m.value(way)));

    const Currency currency = CurrencyFromCode(m.value(QStringLiteral("CURR")));
    const QString items = ReplacePlaceholder(QStringLiteral("SELECT * FROM DOC_ITEMS(:PAR) ORDER BY category, name"),
                                             QStringLiteral(":par"), id);
    fb::Cursor cursor = td.db.query(items);
    int line = 0;
    for (;;) {
        bool more = false;
        ReportRecord row = readRow(cursor, &more);
        if (!more)
            break;
        for (const char* f : kBlankZeroFields)
            row.formats.insert(QString::fromLatin1(f), QStringLiteral("0.00;; "));
        row.set(QStringLiteral("_LINE"), ++line);
        // The line amount as it counts in the base and the unit price it is quantity times:
        // in euro the price to the cent; in leva derived from the stored line, with the
        // decimals (up to 4) that make quantity x price give it back.
        const QVariant stored = row.value(QStringLiteral("KTBGL"));
        const LineMoney line = StoredLine(currency, row.value(QStringLiteral("KTQTY")).toDouble(),
                                          row.value(QStringLiteral("KTPRC")).toDouble(),
                                          row.value(QStringLiteral("KTRAT")).toDouble(), stored.toDouble());
        if (!stored.isNull() || line.amount != 0)
            row.set(QStringLiteral("KTBGL"), line.amount);
        row.set(QStringLiteral("_PRICE"), line.unit,
                currency == Currency::Euro ? QStringLiteral("0.00") : QStringLiteral("0.00##"));
        data->detail << row;
    }
    data->who = LoadWhoAmI(td);
    return true;
}

bool LoadQueryData(Td& td, const QString& sql, ReportData* data)
{
    *data = ReportData();
    bool found = false;
    {
        fb::Cursor cursor = td.db.query(sql);
        data->master = readRow(cursor, &found);
    }
    data->who = LoadWhoAmI(td);
    return found;
}
