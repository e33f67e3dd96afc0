#include "pricelist/pricelist_rows.h"

#include "data/currency.h"
#include "data/format.h"
#include "data/money.h"
#include "data/td.h"
#include "db/cp1251.h"

#include <QCollator>
#include <QDate>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <numeric>
#include <optional>

namespace {

double numberOf(const QVariant& v)
{
    return v.isNull() ? 0.0 : v.toDouble();
}

const QString kLeva = QStringLiteral("0.00 лв;; ");
const QString kEuro = QStringLiteral("0.00 €;; ");
const QString kDollars = QStringLiteral("0.00 $;; ");
const QString kPlain = QStringLiteral("0.00;; ");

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
        return rates.usdToday == 0 ? std::nullopt
                                   : std::optional<double>(PricedAmount(rates.home, 1, RoundMoney(p3), rates.usdToday));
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
    item.leva = PricedAmount(rates.home, 1, item.usd, static_cast<double>(item.rate));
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

namespace {

// Two stored texts in the order the database sorts them: by WIN1251 code, blanks at the
// end not counting, a text before any longer one it begins.
int compareStoredTexts(const QString& a, const QString& b)
{
    qsizetype aSize = a.size();
    qsizetype bSize = b.size();
    while (aSize > 0 && a.at(aSize - 1) == QLatin1Char(' '))
        --aSize;
    while (bSize > 0 && b.at(bSize - 1) == QLatin1Char(' '))
        --bSize;
    const qsizetype common = std::min(aSize, bSize);
    for (qsizetype i = 0; i < common; ++i) {
        if (a.at(i) != b.at(i))
            return cp1251::code(a.at(i)) < cp1251::code(b.at(i)) ? -1 : 1;
    }
    return aSize < bSize ? -1 : aSize > bSize ? 1 : 0;
}

// The markup of the first category (by ID) whose "~"-separated group list names the
// group, as POSITION('~' || group || '~' IN '~' || GRP) finds it.
class CategoryMarkups {
public:
    explicit CategoryMarkups(Td& td)
    {
        fb::Cursor c = td.db.query(QStringLiteral("SELECT GRP, PROC FROM CAT ORDER BY ID"));
        while (c.next()) {
            const QString groups = c.value(0).toString();
            const QVariant markup = c.value(1);
            m_categories.append({groups, markup});
            // Each name between two "~" of "~" || GRP; the text after the last "~" is no
            // name (no "~" follows it).
            const QStringList names = (QLatin1Char('~') + groups).split(QLatin1Char('~'));
            for (qsizetype i = 1; i + 1 < names.size(); ++i)
                if (!m_byName.contains(names.at(i)))
                    m_byName.insert(names.at(i), markup);
        }
    }
    QVariant of(const QString& group, bool missing) const
    {
        if (missing)
            return {};
        // A name holding "~" itself may span names of the list: searched as the database does.
        if (group.contains(QLatin1Char('~'))) {
            const QString needle = QLatin1Char('~') + group + QLatin1Char('~');
            for (const auto& [groups, markup] : m_categories)
                if ((QLatin1Char('~') + groups).contains(needle))
                    return markup;
            return {};
        }
        return m_byName.value(group);
    }

private:
    QList<std::pair<QString, QVariant>> m_categories;
    QHash<QString, QVariant> m_byName;
};

// Supplier groups are numbered: "9" before "10" before "100", as a person counts.
QCollator personsOrder()
{
    QCollator collator(QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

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
    auto price = [&](PriceListRow& row) {
        if (listNn == 0)
            CustomRowPrices(row, rates);
        else
            SupplierRowPrices(row, rates);
    };

    // The list's groups (of a supplier list, those of its newest version), then their
    // elements, by plain statements with no work per row in the database: the rows are
    // put in order and given their category markups here, as PRICELIST does.
    const int topId = -1 - listNn;
    QList<PriceListRow> groups; // in the database's order by text, then by ID
    QList<QVariant> markups;    // of each group
    QHash<int, int> groupIndex;
    QString version; // the supplier version's time, as the database writes it
    {
        const QString sql = QStringLiteral("SELECT G.ID, G.TID, T.TEXT, CAST(G.TS AS VARCHAR(32)) FROM PL G "
                                           "LEFT JOIN TXT T ON T.ID = G.TID WHERE G.NN = ? AND G.PID = 0%1 "
                                           "ORDER BY T.TEXT, G.ID");
        fb::Cursor c = listNn == 0
                           ? td.db.query(sql.arg(QString()), {listNn})
                           : td.db.query(sql.arg(QStringLiteral(" AND G.TS = (SELECT MAX(TS) FROM PL WHERE NN = ?)")),
                                         {listNn, listNn});
        const std::optional<CategoryMarkups> categories =
            listNn == 0 ? std::nullopt : std::optional<CategoryMarkups>(std::in_place, td);
        while (c.next()) {
            PriceListRow g;
            g.id = c.value(0).toInt();
            g.pid = topId;
            g.tid = c.value(1).toInt();
            const QVariant text = c.value(2);
            g.text = text.toString();
            markups.append(categories ? categories->of(g.text, text.isNull()) : QVariant());
            groupIndex.insert(g.id, int(groups.size()));
            groups.append(std::move(g));
            if (listNn != 0 && version.isEmpty())
                version = c.value(3).toString();
        }
    }
    if (listNn != 0 && groups.isEmpty())
        version = td.db.execute(QStringLiteral("SELECT CAST(MAX(TS) AS VARCHAR(32)) FROM PL WHERE NN = ?"), {listNn})
                      .value(0)
                      .toString();

    // Each group's elements, and whether each one's text is missing; small lists that grow
    // without moving the rows of the whole list.
    QList<QList<PriceListRow>> elements(groups.size());
    QList<QList<char>> textMissing(groups.size());
    qsizetype elementCount = 0;
    if (!groups.isEmpty()) {
        // "+ 0": the elements are found from their groups, never the other way round (every
        // element read first, its group looked up by key).
        const QString sql = QStringLiteral("SELECT E.ID, E.PID, E.TID, T.TEXT, E.P1, E.P2, E.P3 FROM PL G "
                                           "JOIN PL E ON E.PID = G.ID + 0 LEFT JOIN TXT T ON T.ID = E.TID "
                                           "WHERE G.NN = ? AND G.PID = 0");
        fb::Cursor c = listNn == 0
                           ? td.db.query(sql, {listNn})
                           : td.db.query(sql + QStringLiteral(" AND G.TS = CAST(? AS TIMESTAMP)"), {listNn, version});
        int group = 0;
        while (c.next()) {
            // The elements of one group mostly come one after another.
            const int pid = c.value(1).toInt();
            if (groups.at(group).id != pid)
                group = groupIndex.value(pid);
            PriceListRow& e = elements[group].emplace_back();
            e.id = c.value(0).toInt();
            e.pid = pid;
            e.tid = c.value(2).toInt();
            const QVariant text = c.value(3);
            e.text = text.toString();
            e.p1 = c.value(4);
            e.p2 = c.value(5);
            e.p3 = c.value(6);
            if (listNn != 0 && e.p1.isNull())
                e.p1 = 0.0;
            textMissing[group].append(text.isNull());
            ++elementCount;
        }
    }

    // Groups as a person counts them (SortGroupsByNumber); the elements of each group by
    // text as the database sorts it (a missing text first), then by ID.
    QList<int> groupOrder(groups.size());
    std::iota(groupOrder.begin(), groupOrder.end(), 0);
    const QCollator collator = personsOrder();
    std::stable_sort(groupOrder.begin(), groupOrder.end(),
                     [&](int a, int b) { return collator.compare(groups.at(a).text, groups.at(b).text) < 0; });

    QList<PriceListRow> rows;
    rows.reserve(1 + groups.size() + elementCount);
    PriceListRow top;
    top.id = topId;
    top.text = listNn == 0   ? QStringLiteral("ПОТРЕБИТЕЛСКА ЛИСТА")
               : listNn == 1 ? QStringLiteral("МОСТ")
                             : QStringLiteral("ЛИСТА %1").arg(listNn);
    // "YYYY-MM-DD hh:mm:ss.ffff"
    if (const QDate day = QDate::fromString(version.left(10), QStringLiteral("yyyy-MM-dd")); day.isValid())
        top.text +=
            QStringLiteral(" %1.%2.%3")
                .arg(QString::number(day.day()).rightJustified(2, QLatin1Char('0')),
                     QString::number(day.month()).rightJustified(2, QLatin1Char('0')), QString::number(day.year()));
    price(top);
    rows.append(std::move(top));
    for (int g : std::as_const(groupOrder)) {
        price(groups[g]);
        rows.append(std::move(groups[g]));
        QList<PriceListRow>& children = elements[g];
        const QList<char>& missing = textMissing.at(g);
        QList<int> order(children.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            if (missing.at(a) != missing.at(b))
                return bool(missing.at(a));
            if (const int c = compareStoredTexts(children.at(a).text, children.at(b).text); c != 0)
                return c < 0;
            return children.at(a).id < children.at(b).id;
        });
        for (int e : std::as_const(order)) {
            PriceListRow& row = children[e];
            row.proc = markups.at(g);
            price(row);
            rows.append(std::move(row));
        }
        children = {};
    }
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
    const QCollator collator = personsOrder();
    std::stable_sort(groups.begin(), groups.end(), [&collator](const PriceListRow& a, const PriceListRow& b) {
        return collator.compare(a.text, b.text) < 0;
    });
    for (qsizetype k = 0; k < places.size(); ++k)
        rows[places.at(k)] = std::move(groups[k]);
}
