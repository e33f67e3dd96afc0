/*
 * Fills a newly built database with a demo shop whose dates all fall around today and around the
 * day the euro takes over. It works in dependency order. First come the CONFIG keys and the dollar
 * rates. Then TXT and PL rows are added for the shop's own list (NN 0) and one supplier version
 * (NN 1), and each element name is remembered with its TXT ID. Then come categories, customers and
 * repairs. Last come documents, whose items look up those TXT IDs and the customer IDs, with sale
 * data added to the sold ones.
 */
#include "db/schema.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cmath>

// A small believable shop: its own list, one supplier version, rates, categories,
// customers, a few offers and a delivery, all dated around today.

namespace {

// One price-list entry. p1 to p3 go to PL's P1 to P3 exactly as given, with zeros stored as zeros
// and not as NULL.
struct Element {
    const char* name;
    double p1, p2, p3;
};

// A group row together with the element rows that are placed under it in PL.
struct Group {
    const char* name;
    QList<Element> elements;
};

// Adds one TXT row through the prepared statement and returns the ID from the RETURNING clause.
// PL, CAT and the item lookup then refer to that ID.
int insertText(fb::Statement& st, int nn, int lvl, const QString& text)
{
    return st.execute({nn, lvl, text}).value(0).toInt();
}

// To the cent, a half away from zero. The demo's figures are chosen clear of halves, so
// this gives what the program's own money rules give for them.
double cents(long double value)
{
    // long double keeps the products close to their decimal values. Example: 12.3456 becomes
    // 1234.56, rounds to 1235 and gives 12.35; -12.3456 gives -12.35.
    return static_cast<double>(std::round(value * 100.0L) / 100.0L);
}

} // namespace

void InsertDemoData(fb::Connection& db, const QDate& euroSince)
{
    // Every generated date is counted from this day, so the demo looks current whenever it is
    // built.
    const QDate today = QDate::currentDate();
    // Prepared once and reused for every TXT row below.
    fb::Statement text = db.prepare(QStringLiteral("INSERT INTO TXT (NN, LVL, TEXT) VALUES (?, ?, ?) RETURNING ID"));
    // Group rows get PID 0 and NULL prices. Element rows get their group's PL ID as PID.
    fb::Statement row = db.prepare(
        QStringLiteral("INSERT INTO PL (NN, TS, PID, TID, P1, P2, P3) VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING ID"));

    // Each call adds one CONFIG row and fills only VALUE1.
    auto config = [&](const char* section, const char* keyword, const QString& value) {
        db.execute(QStringLiteral("INSERT INTO CONFIG (SECTION, KEYWORD, VALUE1) VALUES (?, ?, ?)"),
                   {QString::fromUtf8(section), QString::fromUtf8(keyword), value});
    };
    config("PRICE_POLICY", "pp_0_taxRatio", QStringLiteral("20"));
    config("PRICE_POLICY", "pp_0_currency", QStringLiteral("0"));
    config("PRICE_POLICY", "pp_0_paycurr", QStringLiteral("1"));
    config("PRICE_POLICY", "pp_0_interest", QStringLiteral("0"));
    config("PRICE_POLICY", "pp_1_interest", QStringLiteral("5"));
    config("PRICE_POLICY", "pp_1_column", QStringLiteral("1"));
    config("params", "wr1", QStringLiteral("24 месеца"));
    config("params", "wr2", QStringLiteral("12 месеца"));
    // Ten values, stored in order under the keywords 01 to 10 of section whoami.
    const char* const who[] = {
        "Компютри Люлин ООД", "BG131234567",     "131234567", "София 1324, ж.к. Люлин, бл. 412", "Иван Петров",
        "Иван Петров",        "Мария Георгиева", "Банка ДСК", "BG80STSA93000012345678",          "STSABGSF"};
    // arg(i + 1, 2, 10, '0') pads to two digits: i = 0 gives "01" and i = 9 gives "10". It is
    // turned into Latin-1 bytes because config takes a const char*.
    for (int i = 0; i < 10; ++i)
        config("whoami", QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')).toLatin1().constData(),
               QString::fromUtf8(who[i]));

    // Dollar rates of the last two months: leva for a dollar before the euro came, then
    // dollars for a euro; the euro's leva rate follows the fixed lev. Two older leva rates
    // price the leva documents of 2025.
    const double levaRates[] = {1.71234, 1.69870, 1.68420, 1.67015, 1.66250};
    // Indexed together with levaRates; each of the five rate days takes its value from one of the
    // two tables.
    const double euroRates[] = {1.14210, 1.15135, 1.16120, 1.17105, 1.17640};
    double rates[5];
    bool euroRate[5];
    // The rate days are today-60, -45, -30, -15 and today (i = 2 gives today-30). A day on or
    // after euroSince takes the euro table, and euroRate records which table was used for the
    // pricing below.
    for (int i = 0; i < 5; ++i) {
        const QDate on = today.addDays(-60 + 15 * i);
        euroRate[i] = on >= euroSince;
        rates[i] = euroRate[i] ? euroRates[i] : levaRates[i];
        db.execute(QStringLiteral("INSERT INTO RATIO (RDATE, RUSD) VALUES (?, ?)"), {on, rates[i]});
    }
    // Fixed days with their rates. Documents with a fixed date take their rate from this pair.
    const QDate levaDays[] = {QDate(2025, 11, 3), QDate(2025, 12, 1)};
    const double levaDayRates[] = {1.68420, 1.67015};
    // The leva past exists only once the euro is in force.
    const bool euroInForce = today >= euroSince;
    // Inserted only under the same test that present() applies to fixed-date documents, so each
    // such document has its rate row. Being older than today-60 also keeps these days apart from
    // the five window days.
    for (int i = 0; i < 2; ++i)
        if (euroInForce && levaDays[i] < today.addDays(-60) && levaDays[i] < euroSince)
            db.execute(QStringLiteral("INSERT INTO RATIO (RDATE, RUSD) VALUES (?, ?)"), {levaDays[i], levaDayRates[i]});

    // The shop's own list: prices in leva, euro or dollars.
    const QList<Group> custom = {
        {"Компютърни системи",
         {{"Офис компютър Intel Core i3, 8GB, 256GB SSD", 899.00, 0, 0},
          {"Геймърски компютър Ryzen 7, 32GB, RTX 4070", 0, 1450.00, 0},
          {"Мини компютър за касов терминал", 0, 0, 310.00}}},
        {"Услуги",
         {{"Инсталиране на операционна система", 40.00, 0, 0},
          {"Профилактика и почистване", 30.00, 0, 0},
          {"Доставка до адрес в София", 10.00, 0, 0}}},
        {"Аксесоари", {{"Мрежов кабел UTP Cat.6, 3 m", 6.50, 0, 0}, {"USB флаш памет 64GB", 0, 0, 7.90}}},
    };
    // Maps each element name to its TXT ID, across both lists. Document lines find their TID here.
    // A name missing from the map gives 0, and a name that appeared in both lists would keep the
    // later ID.
    QHash<QString, int> elementText;
    // The group row is inserted first because its returned ID becomes the PID of its elements.
    for (const Group& g : custom) {
        const int gt = insertText(text, 0, 1, QString::fromUtf8(g.name));
        const int gid = row.execute({0, QVariant(), 0, gt, QVariant(), QVariant(), QVariant()}).value(0).toInt();
        for (const Element& e : g.elements) {
            const int et = insertText(text, 0, 3, QString::fromUtf8(e.name));
            elementText.insert(QString::fromUtf8(e.name), et);
            row.execute({0, QVariant(), gid, et, e.p1, e.p2, e.p3});
        }
    }

    // One supplier version, yesterday morning; two dollar price columns.
    const QDateTime version(today.addDays(-1), QTime(8, 30));
    // Supplier prices fill P1 and P2; P3 stays zero.
    const QList<Group> most = {
        {"01:Процесори",
         {{"CPU AMD Ryzen 5 7600 AM5 BOX", 189.00, 179.50, 0},
          {"CPU AMD Ryzen 7 7800X3D AM5 TRAY", 399.00, 385.00, 0},
          {"CPU Intel Core i5-14400F LGA1700 BOX", 205.00, 196.00, 0},
          {"CPU Intel Core i7-14700K LGA1700 BOX", 389.00, 372.00, 0}}},
        {"02:Дънни платки",
         {{"MB ASUS PRIME B650M-A AM5", 165.00, 158.00, 0},
          {"MB Gigabyte B760M DS3H LGA1700", 118.00, 112.50, 0},
          {"MB MSI PRO H610M-E DDR4", 79.00, 75.00, 0}}},
        {"03:Памети",
         {{"DDR5 16GB 5600MHz Kingston Fury Beast", 52.00, 49.00, 0},
          {"DDR5 32GB (2x16GB) 6000MHz G.Skill", 105.00, 99.00, 0},
          {"DDR4 8GB 3200MHz Crucial", 19.50, 18.20, 0}}},
        {"04:Твърди дискове и SSD",
         {{"SSD 1TB Samsung 990 EVO NVMe", 78.00, 74.00, 0},
          {"SSD 500GB Kingston NV2 NVMe", 38.00, 35.90, 0},
          {"HDD 2TB Seagate Barracuda 7200rpm", 62.00, 59.00, 0}}},
        {"05:Видеокарти",
         {{"VGA NVIDIA GeForce RTX 4060 8GB Gigabyte", 305.00, 292.00, 0},
          {"VGA AMD Radeon RX 7800 XT 16GB Sapphire", 515.00, 498.00, 0}}},
        {"06:Монитори",
         {{"LCD 24\" Dell P2422H IPS", 175.00, 168.00, 0}, {"LCD 27\" LG 27GP850 Nano IPS 165Hz", 329.00, 315.00, 0}}},
    };
    // Same as the shop's list, but with NN 1, and every row, groups included, carries the
    // version's timestamp in TS.
    for (const Group& g : most) {
        const int gt = insertText(text, 1, 1, QString::fromUtf8(g.name));
        const int gid = row.execute({1, version, 0, gt, QVariant(), QVariant(), QVariant()}).value(0).toInt();
        for (const Element& e : g.elements) {
            const int et = insertText(text, 1, 3, QString::fromUtf8(e.name));
            elementText.insert(QString::fromUtf8(e.name), et);
            row.execute({1, version, gid, et, e.p1, e.p2, e.p3});
        }
    }

    // Categories with their markups and the groups they cover.
    struct Category {
        const char* name;
        const char* groups;
        double proc;
    };
    // GRP names the PL groups covered, each followed by '~', and the names match the group texts
    // above exactly. proc is the markup given in PROC.
    const Category categories[] = {
        {"Процесори", "01:Процесори~", 8},
        {"Дънни платки и памети", "02:Дънни платки~03:Памети~", 10},
        {"Дискове", "04:Твърди дискове и SSD~", 12},
        {"Видео и монитори", "05:Видеокарти~06:Монитори~", 9},
        {"Системи и услуги", "Компютърни системи~Услуги~", 0},
    };
    for (const Category& c : categories) {
        // The category's CAT ID is the ID of its own TXT row, which is inserted with NN 101.
        const int id = insertText(text, 101, 1, QString::fromUtf8(c.name));
        db.execute(QStringLiteral("INSERT INTO CAT (ID, NM, GRP, PROC) VALUES (?, ?, ?, ?)"),
                   {id, QString::fromUtf8(c.name), QString::fromUtf8(c.groups), c.proc});
    }

    // Customers.
    struct Customer {
        const char* num;
        const char* name;
        const char* dn;
        const char* bs;
        const char* address;
        const char* mol;
        const char* phone;
    };
    const Customer customers[] = {
        {"1", "Стройинвест ЕООД", "204567891", "BG204567891", "София, бул. България 58", "Петър Стоянов", "0888123456"},
        {"2", "Аптеки Здраве ООД", "175234987", "BG175234987", "Перник, ул. Кракра 12", "Елена Димитрова",
         "0877654321"},
        {"3", "Георги Николов", "", "", "София, ж.к. Младост 1, бл. 23", "Георги Николов", "0899111222"},
    };
    QList<int> customerIds;
    for (const Customer& c : customers) {
        // The ID is drawn from GEN_CUST_ID before the insert because CUST receives it explicitly.
        const int id = db.execute(QStringLiteral("SELECT GEN_ID(GEN_CUST_ID, 1) FROM RDB$DATABASE")).value(0).toInt();
        db.execute(QStringLiteral(
                       "INSERT INTO CUST (ID, NUM, NM, DN, BS, ADDRESS, MOL1, PHONE1) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {id, QString::fromUtf8(c.num), QString::fromUtf8(c.name), QString::fromUtf8(c.dn),
                    QString::fromUtf8(c.bs), QString::fromUtf8(c.address), QString::fromUtf8(c.mol),
                    QString::fromUtf8(c.phone)});
        // Kept in array order, since Document::customer is an index into this list.
        customerIds << id;
    }

    // Repairs: one done, one still in the shop.
    struct Repair {
        int num;
        int daysAgo;
        const char *cust, *comp, *fail, *serial, *note;
        double price;
    };
    // The second repair has price 0.
    const Repair repairs[] = {
        {1, 12, "Георги Николов", "Лаптоп Lenovo ThinkPad E14", "Не зарежда батерията", "PF2K9XQ1",
         "Сменено захранващо гнездо", 45.00},
        {2, 1, "Аптеки Здраве ООД", "Принтер HP LaserJet M110", "Дъвче хартията", "VNC4Q12345", "Диагностика", 0},
    };
    for (const Repair& r : repairs) {
        // Received at 10:30, daysAgo before today, with D2 two days later. CURR follows the
        // receiving day: EUR from euroSince on, BGN before it.
        const QDateTime received(today.addDays(-r.daysAgo), QTime(10, 30));
        db.execute(QStringLiteral("INSERT INTO SERVICE (NUM, D1, D2, CUST, COMP, FAIL, SERN, NOTE, PRC, CURR) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {r.num, received, received.addDays(2), QString::fromUtf8(r.cust), QString::fromUtf8(r.comp),
                    QString::fromUtf8(r.fail), QString::fromUtf8(r.serial), QString::fromUtf8(r.note), r.price,
                    received.date() >= euroSince ? QStringLiteral("EUR") : QStringLiteral("BGN")});
    }

    // Documents with items priced at the rate of their day.
    struct Line {
        const char* element;
        double qty;
        double price;
        const char* serial;
    };
    struct Document {
        int type;
        int num;
        int daysAgo;
        const char* text;
        int customer; // index into customerIds, -1 for none
        bool sold;
        QList<Line> lines;
        // Left invalid, the document's day is today minus daysAgo.
        QDate on = {}; // a fixed day instead of daysAgo
    };
    // Only type 0 gets NOFF/DOFF. Only sold documents get sale and invoice data.
    const QList<Document> documents = {
        {0,
         1,
         40,
         "Офис компютри за счетоводството",
         0,
         true,
         {{"CPU Intel Core i5-14400F LGA1700 BOX", 2, 211.68, "SRN4101A"},
          {"MB Gigabyte B760M DS3H LGA1700", 2, 136.13, "GB76-0042"},
          {"DDR5 16GB 5600MHz Kingston Fury Beast", 2, 56.60, ""},
          {"SSD 500GB Kingston NV2 NVMe", 2, 42.21, ""},
          {"Инсталиране на операционна система", 2, 23.76, ""}}},
        {0,
         2,
         20,
         "Геймърска система",
         2,
         false,
         {{"CPU AMD Ryzen 7 7800X3D AM5 TRAY", 1, 436.64, ""},
          {"MB ASUS PRIME B650M-A AM5", 1, 182.49, ""},
          {"DDR5 32GB (2x16GB) 6000MHz G.Skill", 1, 114.35, ""},
          {"VGA AMD Radeon RX 7800 XT 16GB Sapphire", 1, 570.03, ""},
          {"SSD 1TB Samsung 990 EVO NVMe", 1, 87.02, ""}}},
        {0,
         3,
         2,
         "Монитори за аптеките",
         1,
         false,
         {{"LCD 24\" Dell P2422H IPS", 3, 192.28, ""}, {"Доставка до адрес в София", 1, 6.02, ""}}},
        {1,
         0,
         10,
         "Доставка МОСТ фактура 4410023",
         -1,
         false,
         {{"CPU Intel Core i5-14400F LGA1700 BOX", 2, 196.00, "SRN4101A"},
          {"MB Gigabyte B760M DS3H LGA1700", 2, 112.50, "GB76-0042"},
          {"LCD 24\" Dell P2422H IPS", 3, 168.00, "CN0P2422H71"}}},
        // The shop's leva past: papers of 2025 stay leva papers.
        {0,
         4,
         0,
         "Компютър за рецепцията",
         1,
         true,
         {{"CPU Intel Core i5-14400F LGA1700 BOX", 1, 205.10, ""},
          {"SSD 500GB Kingston NV2 NVMe", 1, 41.30, ""},
          {"Инсталиране на операционна система", 1, 23.76, ""}},
         QDate(2025, 11, 18)},
        {0, 5, 0, "Монитор за склада", 2, false, {{"LCD 24\" Dell P2422H IPS", 1, 189.90, ""}}, QDate(2025, 12, 9)},
    };
    // The fixed day if one is given, otherwise today minus daysAgo.
    const auto dateOf = [&today](const Document& doc) {
        return doc.on.isValid() ? doc.on : today.addDays(-doc.daysAgo);
    };
    // Documents without a fixed day are always added. Fixed-date ones are added only when the euro
    // is in force and their day lies before both euroSince and the rate window, which matches the
    // condition for the older leva rates.
    const auto present = [&](const Document& doc) {
        return !doc.on.isValid() || (euroInForce && doc.on < euroSince && doc.on < today.addDays(-60));
    };
    // Invoices are numbered in the order of their days, from 1, without gaps.
    QList<QDate> invoiceDays;
    for (const Document& doc : documents)
        if (present(doc) && doc.sold)
            invoiceDays << dateOf(doc);
    std::sort(invoiceDays.begin(), invoiceDays.end());
    for (const Document& doc : documents) {
        if (!present(doc))
            continue;
        const QDate date = dateOf(doc);
        // This picks the newest rate day not after the document's day. daysAgo 40 gives 20/15 = 1
        // (today-45). daysAgo 20 gives 2 (today-30). daysAgo 2 gives 3 (today-15). Fixed-date
        // documents do not use r.
        const int r = std::min(4, (60 - doc.daysAgo) / 15);
        // This decides the document's currency and how its lines are rounded. It can differ from
        // euroRate[r], which only decides how the rate is read.
        const bool euro = date >= euroSince;
        // Items keep the home currency for a dollar.
        const double rate = doc.on.isValid() ? levaDayRates[date >= levaDays[1] ? 1 : 0]
                            : euroRate[r]    ? 1.0 / rates[r]
                                             : rates[r];
        const QString currency = euro ? QStringLiteral("EUR") : QStringLiteral("BGN");
        // An index of -1 stores CUSTID 0.
        const int custId = doc.customer >= 0 ? customerIds.at(doc.customer) : 0;
        // The returned DOC ID ties the items and the sale update to this document.
        const int id =
            db.execute(QStringLiteral("INSERT INTO DOC (DOCTYPE, DOCNUM, DOCDATE, DOCTEXT, CUSTID, NOFF, DOFF, CURR) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING ID"),
                       {doc.type, doc.num, date, QString::fromUtf8(doc.text), custId,
                        doc.type == 0 ? QVariant(doc.num) : QVariant(),
                        doc.type == 0 ? QVariant(QDateTime(date, QTime(0, 0))) : QVariant(), currency})
                .value(0)
                .toInt();
        // A euro line is quantity x its unit price to the cent; a leva line quantity x price x
        // rate to the stotinka. The sale sum is the tax base, as a sale in the program stores it.
        double net = 0;
        for (const Line& l : doc.lines) {
            // Example, a leva line of quantity 2 at 211.68 with rate 1.69870: 423.36 × 1.6987 =
            // 719.1616, which becomes 719.16. On a euro day the unit price is first converted and
            // rounded, and only then multiplied by the quantity and rounded again.
            const double line =
                euro ? cents(l.qty * static_cast<long double>(cents(l.price * static_cast<long double>(rate))))
                     : cents(l.qty * static_cast<long double>(l.price) * rate);
            // Rounded after each addition so the sum is built from cents.
            net = cents(static_cast<long double>(net) + line);
            // KTPRC keeps the listed price, KTRAT the rate and KTBGL the converted line. WR1 and
            // WR2 repeat the values of the params keys.
            db.execute(QStringLiteral("INSERT INTO ITEM (DOCID, TID, KTQTY, KTPRC, KTRAT, KTBGL, SERIAL, WR1, WR2) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {id, elementText.value(QString::fromUtf8(l.element)), l.qty, l.price, rate, line,
                        QString::fromUtf8(l.serial), QStringLiteral("24 месеца"), QStringLiteral("12 месеца")});
        }
        // FSALE, PAYSUM = net, the invoice number used for both NINV and NWAR, midnight dates and
        // PAYWAY 'bank' are written in one update.
        if (doc.sold) {
            const QDateTime when(date, QTime(0, 0));
            const int invoice = int(invoiceDays.indexOf(date)) + 1;
            db.execute(QStringLiteral("UPDATE DOC SET FSALE = 1, PAYCURR = ?, PAYSUM = ?, NINV = ?, DINV = ?, "
                                      "NWAR = ?, DWAR = ?, PAYWAY = 'bank' WHERE ID = ?"),
                       {currency, net, invoice, when, invoice, when, id});
        }
    }
}
