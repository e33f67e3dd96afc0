#include "pricelist/pricelist_rows.h"

#include "data/currency.h"
#include "data/format.h"
#include "data/money.h"
#include "data/td.h"

#include <QDate>

namespace {

double numberOf(const QVariant& v)
{
    return v.isNull() ? 0.0 : v.toDouble();
}

const QString kLeva = QStringLiteral("0.00 лв;; ");
const QString kEuro = QStringLiteral("0.00 €;; ");
const QString kDollars = QStringLiteral("0.00 $;; ");
const QString kPlain = QStringLiteral("0.00;; ");

int columnIndex(const QList<fb::Field>& fields, const char* name)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).alias.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

QString PriceCell::text() const
{
    return pattern ? FormatFloat(*pattern, value) : QString();
}

void CustomRowPrices(PriceListRow& row, const PriceListRates& rates)
{
    long double rate = 0;
    long double amount = 0;
    row.price1 = {};
    const double p1 = numberOf(row.p1);
    const double p2 = numberOf(row.p2);
    const double p3 = numberOf(row.p3);
    if (p1 != 0) {
        row.price1 = {&kLeva, p1};
        rate = rates.levaToday;
        amount = p1;
    }
    if (p2 != 0) {
        rate = rates.eurToday;
        amount = p2;
        row.price1 = {&kEuro, p2};
    }
    if (p3 != 0) {
        rate = rates.usdToday;
        amount = p3;
        row.price1 = {&kDollars, p3};
    }
    row.price2 = {&kPlain, static_cast<double>(rate * amount * (rates.taxRatio + 100.0L) / 100.0L)};
}

void SupplierRowPrices(PriceListRow& row, const PriceListRates& rates)
{
    row.price1 = {};
    row.price2 = {};
    if (row.p1.isNull())
        return;
    double base = 0;
    switch (rates.supplierColumn) {
    case 0:
        base = numberOf(row.p1);
        break;
    case 1:
        base = numberOf(row.p2);
        break;
    case 2:
        base = numberOf(row.p3);
        break;
    default:
        break;
    }
    long double p = (numberOf(row.proc) + 100.0L) / 100.0L * base;
    p = (rates.supplierInterest + 100.0L) / 100.0L * p;
    const double price = RoundMoney(p);
    row.price1 = {&kDollars, price};
    row.price2 = {&kPlain, static_cast<double>(price * rates.todayUsdRate * (rates.taxRatio + 100.0L) / 100.0L)};
}

QList<PriceListRow> LoadPriceList(Td& td, int listNn)
{
    PriceListRates rates;
    rates.taxRatio = td.pricePolicy.taxRatio;
    rates.supplierColumn = td.pricePolicy.column[1];
    rates.supplierInterest = td.pricePolicy.interest[1];
    // The home-currency column is in the currency in force today.
    const Currency home = TodayCurrency(td);
    rates.todayUsdRate = TodayDollarRate(td, home);
    if (listNn == 0) {
        // Looked up once per load: every row of one load is priced at the same moment.
        const QDate today = QDate::currentDate();
        if (home == Currency::Euro) {
            rates.usdToday = static_cast<double>(HomePerDollar(home, td.UsdRateAt(today)));
            rates.eurToday = 1;
            rates.levaToday = static_cast<double>(1.0L / kLevaPerEuro);
        } else {
            rates.usdToday = td.UsdRateAt(today);
            rates.eurToday = td.EurRateAt(today);
        }
    }

    fb::Cursor cursor = td.db.query(QStringLiteral("SELECT * FROM PRICELIST(%1)").arg(listNn));
    const QList<fb::Field>& fields = cursor.fields();
    const int cId = columnIndex(fields, "ID");
    const int cPid = columnIndex(fields, "PID");
    const int cTid = columnIndex(fields, "TID");
    const int cText = columnIndex(fields, "TEXT");
    const int cP1 = columnIndex(fields, "P1");
    const int cP2 = columnIndex(fields, "P2");
    const int cP3 = columnIndex(fields, "P3");
    const int cProc = columnIndex(fields, "PROC");

    QList<PriceListRow> rows;
    while (cursor.next()) {
        PriceListRow row;
        row.id = cursor.value(cId).toInt();
        row.pid = cursor.value(cPid).toInt();
        row.tid = cursor.value(cTid).toInt();
        row.text = cursor.value(cText).toString();
        row.p1 = cursor.value(cP1);
        row.p2 = cursor.value(cP2);
        row.p3 = cursor.value(cP3);
        if (cProc >= 0)
            row.proc = cursor.value(cProc);
        if (listNn == 0)
            CustomRowPrices(row, rates);
        else
            SupplierRowPrices(row, rates);
        rows.append(std::move(row));
    }
    cursor.close();
    return rows;
}
