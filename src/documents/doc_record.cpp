#include "documents/doc_record.h"

#include "data/money.h"
#include "data/td.h"
#include "documents/customers.h"
#include "data/amount_in_words.h"

namespace {

const QStringList &docColumns() {
    static const QStringList columns = {
        QStringLiteral("ID"),      QStringLiteral("DOCTYPE"), QStringLiteral("DOCNUM"),
        QStringLiteral("DOCDATE"), QStringLiteral("DOCTEXT"), QStringLiteral("NOTE"),
        QStringLiteral("CUSTID"),  QStringLiteral("PAID"),    QStringLiteral("PAYCURR"),
        QStringLiteral("PAYSUM"),  QStringLiteral("FOFFER"),  QStringLiteral("FSALE"),
        QStringLiteral("FSTOCK"),  QStringLiteral("NOFF"),    QStringLiteral("NPRO"),
        QStringLiteral("NWAR"),    QStringLiteral("NCCB1"),   QStringLiteral("NCCB2"),
        QStringLiteral("NINV"),    QStringLiteral("DOFF"),    QStringLiteral("DPRO"),
        QStringLiteral("DWAR"),    QStringLiteral("DCCB1"),   QStringLiteral("DCCB2"),
        QStringLiteral("DINV"),    QStringLiteral("PAYWAY"),  QStringLiteral("PAYWAY1"),
        QStringLiteral("PAYWAY2"), QStringLiteral("CURR"),    QStringLiteral("ADVCURR"),
        QStringLiteral("ADVNET")};
    return columns;
}


void putTotals(DocRecord &r) {
    for (const auto &[name, value] : DocTotalsFields(r.totals))
        r.values.insert(name, value);
}

} // namespace

const QStringList &EditableDocColumns() {
    static const QStringList columns = {
        QStringLiteral("DOCNUM"), QStringLiteral("DOCDATE"), QStringLiteral("DOCTEXT"),
        QStringLiteral("NOTE"),   QStringLiteral("CUSTID"),  QStringLiteral("PAID"),
        QStringLiteral("NOFF"),   QStringLiteral("NPRO"),    QStringLiteral("NWAR"),
        QStringLiteral("NCCB1"),  QStringLiteral("NCCB2"),   QStringLiteral("NINV"),
        QStringLiteral("DOFF"),   QStringLiteral("DPRO"),    QStringLiteral("DWAR"),
        QStringLiteral("DCCB1"),  QStringLiteral("DCCB2"),   QStringLiteral("DINV"),
        QStringLiteral("PAYWAY"), QStringLiteral("PAYWAY1"), QStringLiteral("PAYWAY2")};
    return columns;
}

std::optional<ForeignAdvance> ForeignAdvanceOf(const QVariant &advCurrency, const QVariant &advNet,
                                               Currency docCurrency) {
    if (advCurrency.isNull() || advNet.isNull() || advCurrency.toString().trimmed().isEmpty())
        return std::nullopt;
    const Currency c = CurrencyFromCode(advCurrency);
    if (c == docCurrency)
        return std::nullopt;
    return ForeignAdvance{c, advNet.toDouble()};
}

DocTotals CalcDocTotals(long double net, int taxRatio, Currency currency,
                        const std::optional<ForeignAdvance> &advance) {
    const long double r = static_cast<long double>(taxRatio) / 100.0L;
    DocTotals t;
    t.bgl = RoundMoney(net);
    t.dds = RoundMoney(t.bgl * r);
    t.all = t.bgl + t.dds;
    t.slovom = AmountInWordsFor(currency, t.all);
    t.bgl20 = advance ? RoundMoney(ConvertFixed(advance->net, advance->currency, currency))
                      : RoundMoney(t.bgl * 0.2L);
    t.dds20 = RoundMoney(t.bgl20 * r);
    t.all20 = t.bgl20 + t.dds20;
    t.slovom20 = AmountInWordsFor(currency, t.all20);
    t.bgl80 = t.bgl - t.bgl20;
    t.dds80 = RoundMoney(t.bgl80 * r);
    t.all80 = t.bgl80 + t.dds80;
    t.slovom80 = AmountInWordsFor(currency, t.all80);
    if (advance) {
        const auto amount = [](double v, Currency c) {
            return QString::number(v, 'f', 2) + QLatin1Char(' ') + CurrencySign(c);
        };
        t.advanceNote = QStringLiteral("Авансът от 20 % е фактуриран в %1: %2 без ДДС, по фиксирания курс "
                                       "1.95583 лв. за 1 € това са %3, които се приспадат.")
                            .arg(CurrencyWord(advance->currency), amount(advance->net, advance->currency),
                                 amount(t.bgl20, currency));
    }
    return t;
}

DocTotals CalcDocTotalsOf(long double net, int taxRatio, const QVariant &currency, const QVariant &advCurrency,
                          const QVariant &advNet) {
    const Currency c = CurrencyFromCode(currency);
    return CalcDocTotals(net, taxRatio, c, ForeignAdvanceOf(advCurrency, advNet, c));
}

QList<QPair<QString, QVariant>> DocTotalsFields(const DocTotals &t) {
    return {{QStringLiteral("_BGL"), t.bgl},         {QStringLiteral("_DDS"), t.dds},
            {QStringLiteral("_ALL"), t.all},         {QStringLiteral("_SLOVOM"), t.slovom},
            {QStringLiteral("_BGL_20"), t.bgl20},    {QStringLiteral("_DDS_20"), t.dds20},
            {QStringLiteral("_ALL_20"), t.all20},    {QStringLiteral("_SLOVOM_20"), t.slovom20},
            {QStringLiteral("_BGL_80"), t.bgl80},    {QStringLiteral("_DDS_80"), t.dds80},
            {QStringLiteral("_ALL_80"), t.all80},    {QStringLiteral("_SLOVOM_80"), t.slovom80},
            {QStringLiteral("_ADVANCE_NOTE"), t.advanceNote.isEmpty() ? QVariant() : QVariant(t.advanceNote)}};
}

long double DocNetAmount(Td &td, int docId) {
    const QVariant v =
        td.QueryValue(QStringLiteral("SELECT SUM (KTQTY*KTPRC*KTRAT) FROM ITEM WHERE DOCID=") +
                      QString::number(docId));
    return v.isNull() ? 0.0L : static_cast<long double>(v.toDouble());
}

std::optional<DocRecord> ReadDocRecord(Td &td, int docId) {
    QStringList select;
    for (const QString &c : docColumns())
        select << QStringLiteral("DOC.") + c;
    for (const QString &c : CustomerColumns())
        select << QStringLiteral("CUST.%1 AS CUST_%1").arg(c);
    const QString sql =
        QStringLiteral("SELECT %1 FROM DOC LEFT JOIN CUST ON DOC.CUSTID = CUST.ID WHERE DOC.ID=%2")
            .arg(select.join(QStringLiteral(", ")))
            .arg(docId);
    DocRecord r;
    {
        fb::Cursor cursor = td.db.query(sql);
        if (!cursor.next())
            return std::nullopt;
        const QList<fb::Field> &fields = cursor.fields();
        for (int i = 0; i < fields.size(); ++i)
            r.values.insert(fields.at(i).alias, cursor.value(i));
    }
    r.totals = CalcDocTotalsOf(DocNetAmount(td, docId), td.pricePolicy.taxRatio, r.value(QStringLiteral("CURR")),
                               r.value(QStringLiteral("ADVCURR")), r.value(QStringLiteral("ADVNET")));
    putTotals(r);
    return r;
}

void SaveDocRecord(Td &td, const DocRecord &record) {
    QStringList sets;
    QVariantList params;
    for (const QString &c : EditableDocColumns()) {
        sets << c + QStringLiteral("=?");
        params << record.value(c);
    }
    params << record.id();
    td.db.execute(
        QStringLiteral("UPDATE DOC SET %1 WHERE ID=?").arg(sets.join(QStringLiteral(", "))),
        params);
}

QList<QVariantMap> ReadDocItems(Td &td, int docId) {
    QList<QVariantMap> items;
    fb::Cursor cursor = td.db.query(
        QStringLiteral("SELECT * FROM DOC_ITEMS(%1) ORDER BY category, name").arg(docId));
    const QList<fb::Field> &fields = cursor.fields();
    while (cursor.next()) {
        QVariantMap row;
        for (int i = 0; i < fields.size(); ++i)
            row.insert(fields.at(i).alias, cursor.value(i));
        items << row;
    }
    return items;
}
