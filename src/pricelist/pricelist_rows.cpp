#include "pricelist/pricelist_rows.h"

#include "data/currency.h"
#include "data/format.h"
#include "data/money.h"
#include "data/td.h"

#include <QCollator>
#include <QDate>
#include <QLocale>
#include <QSet>

#include <algorithm>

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

namespace {

// The home-currency amount of a custom element; nothing when the rate it needs is missing.
std::optional<double> customLeva(const PriceListRow& row, const PriceListRates& rates)
{
    const double p1 = numberOf(row.p1);
    const double p2 = numberOf(row.p2);
    const double p3 = numberOf(row.p3);
    if (p3 != 0)
        return rates.usdToday == 0
                   ? std::nullopt
                   : std::optional<double>(PricedLine(rates.home, 1, RoundMoney(p3), rates.usdToday).amount);
    if (p2 != 0)
        return rates.eurToday == 0 ? std::nullopt
                                   : std::optional<double>(RoundMoney(p2 * static_cast<long double>(rates.eurToday)));
    if (rates.home == Currency::Euro)
        return ConvertMoney(p1, Currency::Leva, Currency::Euro);
    return RoundMoney(p1 * static_cast<long double>(rates.levaToday));
}

} // namespace

std::optional<ItemPrice> CustomRowItemPrice(const PriceListRow& row, const PriceListRates& rates)
{
    const std::optional<double> leva = customLeva(row, rates);
    // Items are priced in dollars: no element goes in without the dollar rate.
    if (!leva || rates.usdToday == 0)
        return std::nullopt;
    ItemPrice item;
    item.rate = rates.usdToday;
    item.leva = *leva;
    const double p3 = numberOf(row.p3);
    const double p2 = numberOf(row.p2);
    if (p3 != 0)
        item.usd = RoundMoney(p3);
    else if (p2 != 0)
        item.usd = RoundPrice(p2 * static_cast<long double>(rates.eurToday) / rates.usdToday);
    else
        item.usd = RoundPrice(numberOf(row.p1) * static_cast<long double>(rates.levaToday) / rates.usdToday);
    return item;
}

std::optional<ItemPrice> SupplierRowItemPrice(const PriceListRow& row, const PriceListRates& rates)
{
    if (row.p1.isNull())
        return std::nullopt;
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
    if (rates.todayUsdRate == 0)
        return std::nullopt;
    ItemPrice item;
    item.usd = RoundMoney(p);
    item.rate = rates.todayUsdRate;
    item.leva = PricedLine(rates.home, 1, item.usd, static_cast<double>(item.rate)).amount;
    return item;
}

void CustomRowPrices(PriceListRow& row, const PriceListRates& rates)
{
    row.price1 = {};
    row.price2 = {};
    const double p1 = numberOf(row.p1);
    const double p2 = numberOf(row.p2);
    const double p3 = numberOf(row.p3);
    if (p3 != 0)
        row.price1 = {&kDollars, p3};
    else if (p2 != 0)
        row.price1 = {&kEuro, p2};
    else if (p1 != 0)
        row.price1 = {&kLeva, p1};
    const std::optional<double> leva = customLeva(row, rates);
    row.price2 = {&kPlain, leva ? WithVatIn(rates.home, *leva, rates.taxRatio).total : 0.0};
}

void SupplierRowPrices(PriceListRow& row, const PriceListRates& rates)
{
    row.price1 = {};
    row.price2 = {};
    if (row.p1.isNull())
        return;
    row.outsideCategories = row.proc.isNull();
    // The dollar price does not depend on the rate and is shown even without one; the
    // leva cell then stays blank.
    PriceListRates priced = rates;
    if (priced.todayUsdRate == 0)
        priced.todayUsdRate = 1;
    const std::optional<ItemPrice> item = SupplierRowItemPrice(row, priced);
    row.price1 = {&kDollars, item->usd};
    row.price2 = {&kPlain, rates.todayUsdRate != 0 ? WithVatIn(rates.home, item->leva, rates.taxRatio).total : 0.0};
}

PriceListRates CurrentPriceListRates(Td& td, int listNn)
{
    PriceListRates rates;
    rates.taxRatio = td.pricePolicy.taxRatio;
    rates.supplierColumn = td.pricePolicy.column[1];
    rates.supplierInterest = td.pricePolicy.interest[1];
    // The home-currency column is in the currency in force today.
    const Currency home = TodayCurrency(td);
    rates.home = home;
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
    return rates;
}

std::optional<PriceListRow> ReadElementRow(Td& td, int plId, int* listNn)
{
    // The element with its group's category markup, as PRICELIST gives them.
    fb::Cursor c = td.db.query(
        QStringLiteral("SELECT E.NN, E.TID, T.TEXT, E.P1, E.P2, E.P3, E.PID, "
                       "(SELECT FIRST 1 PROC FROM CAT WHERE POSITION('~' || GT.TEXT || '~' IN '~' || GRP) > 0 "
                       "ORDER BY ID) FROM PL E JOIN PL G ON G.ID = E.PID "
                       "LEFT JOIN TXT T ON T.ID = E.TID LEFT JOIN TXT GT ON GT.ID = G.TID "
                       "WHERE E.ID = ? AND E.PID <> 0"),
        {plId});
    if (!c.next())
        return std::nullopt;
    PriceListRow row;
    *listNn = c.value(0).toInt();
    row.id = plId;
    row.tid = c.value(1).toInt();
    row.text = c.value(2).toString();
    row.p1 = c.value(3);
    row.p2 = c.value(4);
    row.p3 = c.value(5);
    row.pid = c.value(6).toInt();
    if (*listNn != 0) {
        row.proc = c.value(7);
        if (row.p1.isNull())
            row.p1 = 0.0;
    }
    return row;
}

ItemPrice ElementItemPrice(Td& td, const PriceListRow& row, int listNn)
{
    const PriceListRates rates = CurrentPriceListRates(td, listNn);
    const std::optional<ItemPrice> priced =
        listNn == 0 ? CustomRowItemPrice(row, rates) : SupplierRowItemPrice(row, rates);
    if (!priced)
        throw fb::Error(QStringLiteral("Няма валутен курс на долара за днес; цената не може да се изчисли."));
    return *priced;
}

QList<PriceListRow> LoadPriceList(Td& td, int listNn)
{
    const PriceListRates rates = CurrentPriceListRates(td, listNn);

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
    SortGroupsByNumber(rows);
    return rows;
}

void SortGroupsByNumber(QList<PriceListRow>& rows)
{
    // The groups are the rows under a top row (PID 0); they keep their places in the list,
    // taken in the new order, so every element stays under its group.
    QSet<int> tops;
    for (const PriceListRow& row : std::as_const(rows))
        if (row.pid == 0)
            tops.insert(row.id);
    QList<qsizetype> places;
    QList<PriceListRow> groups;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).pid != 0 && tops.contains(rows.at(i).pid)) {
            places.append(i);
            groups.append(rows.at(i));
        }
    }
    // Supplier groups are numbered: "9" before "10" before "100", as a person counts.
    QCollator collator(QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(groups.begin(), groups.end(), [&collator](const PriceListRow& a, const PriceListRow& b) {
        return collator.compare(a.text, b.text) < 0;
    });
    for (qsizetype k = 0; k < places.size(); ++k)
        rows[places.at(k)] = std::move(groups[k]);
}
