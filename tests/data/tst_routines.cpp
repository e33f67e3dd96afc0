// The shared data-access routines, SQL literals, log, formats and the configuration store.

#include "data/currency.h"
#include "data/format.h"
#include "data/log.h"
#include "data/money.h"
#include "data/process.h"
#include "data/sqltext.h"
#include "data/td.h"
#include "data/ui/layout_memory.h"
#include "data/ui/listview.h"
#include "scripted_interaction.h"
#include "testdb.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

// Tests free routines and Td methods. Slots that need a database build their own TestDb, so no
// database state passes between slots, though the globals LogFileName and LastLogTick keep
// whatever a slot assigns.
class TestRoutines : public QObject {
    Q_OBJECT

private slots:
    void sqlQuote_data();
    void sqlQuote();
    void sqlDates();
    void formatFloat_data();
    void formatFloat();
    void longDayNames();
    void valueTexts_data();
    void valueTexts();
    void roundMoney_data();
    void roundMoney();
    void euroMoney_data();
    void euroMoney();
    void documentMoney_data();
    void documentMoney();
    void execSqlLogsFailedStatement();
    void unwritableLogNeverDisturbs();
    void timedLogLines();
    void queryValueAndList();
    void configStore();
    void configSurvivesProgramEnd();
    void pricePolicyRoundTrip();
    void fillListView();
    void fittedListTornDownWithFocus();
    void splashShownAndHidden();
};

void TestRoutines::sqlQuote_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quoted");
    // The apostrophe becomes a double quote and the tab eight blanks; blanks at both ends are
    // trimmed, and the result is wrapped in single quotes.
    QTest::newRow("blanks, apostrophe, tab") << "  a'b\tc  "
                                             << "'a\"b        c'";
    QTest::newRow("empty") << ""
                           << "''";
    // Each line-break character becomes one blank, so the CR LF pair leaves two blanks.
    QTest::newRow("line breaks") << "a\r\nb\nc"
                                 << "'a  b c'";
    QTest::newRow("control characters trimmed") << "\t\n x \r"
                                                << "'x'";
    QTest::newRow("cyrillic") << "Фирма ООД"
                              << "'Фирма ООД'";
}

void TestRoutines::sqlQuote()
{
    QFETCH(QString, text);
    QFETCH(QString, quoted);
    QCOMPARE(SqlQuote(text), quoted);
}

// An invalid date is written as the bare word null, unquoted. Dates use dd.mm.yyyy, SqlTimestamp
// uses yyyy-mm-dd hh:mm:ss, and SqlDateTime puts the time after a dd.mm.yyyy date.
// ReplacePlaceholder replaces every occurrence regardless of letter case.
void TestRoutines::sqlDates()
{
    QCOMPARE(SqlDate(QDate()), QStringLiteral("null"));
    QCOMPARE(SqlDate(QDate(2008, 1, 1)), QStringLiteral("'01.01.2008'"));
    QCOMPARE(SqlTimestamp(QDateTime(QDate(2008, 3, 5), QTime(14, 7, 9))), QStringLiteral("'2008-03-05 14:07:09'"));
    QCOMPARE(SqlDateTime(QDateTime(QDate(2008, 3, 5), QTime(4, 7, 9))), QStringLiteral("'05.03.2008 04:07:09'"));
    QCOMPARE(ReplacePlaceholder("a :PTYPE b :ptype", ":ptype", "0"), QStringLiteral("a 0 b 0"));
}

void TestRoutines::formatFloat_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Patterns have up to three sections split by ';': positive, negative and zero. An empty
    // negative section falls back to the first one with a minus (-3.456 gives -3.46), and a blank
    // zero section shows 0 as one blank.
    QTest::newRow("zero blank") << "0.00;; " << 0.0 << " ";
    QTest::newRow("twelve and a half") << "0.00;; " << 12.5 << "12.50";
    QTest::newRow("negative") << "0.00;; " << -3.456 << "-3.46";
    QTest::newRow("leva suffix") << "0.00 лв;; " << 120.0 << "120.00 лв";
    // Rounding is half away from zero on the decimal as written: 0.125 gives 0.13, and 1.005 gives
    // 1.01 although its double is just below.
    QTest::newRow("half away from zero") << "0.00" << 0.125 << "0.13";
    QTest::newRow("rate five decimals") << "0.00000" << 1.6625 << "1.66250";
    QTest::newRow("leading blank") << " 0.00" << 12.0 << " 12.00";
    QTest::newRow("large") << "0.00" << 1234567.891 << "1234567.89";
    QTest::newRow("small") << "0.00" << 0.004 << "0.00";
    // A negative that rounds to zero loses its minus.
    QTest::newRow("negative rounding to zero") << "0.00" << -0.004 << "0.00";
    QTest::newRow("half stored just below") << "0.00" << 1.005 << "1.01";
    QTest::newRow("tiny") << "0.00" << 1e-300 << "0.00";
    QTest::newRow("negative section") << "0.00;(0.00);nil" << -2.5 << "(2.50)";
    QTest::newRow("zero section") << "0.00;(0.00);nil" << 0.0 << "nil";
    QTest::newRow("no zero section") << "0.00;" << 0.0 << "0.00";
    // A pattern without digit placeholders comes out as it is.
    QTest::newRow("text only") << "n/a" << 5.0 << "n/a";
}

void TestRoutines::formatFloat()
{
    QFETCH(QString, pattern);
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(FormatFloat(pattern, value), text);
}

void TestRoutines::longDayNames()
{
    // 2 March 2008 was a Sunday; the pattern uses mm for the month and nn for the minutes.
    const QDateTime sunday(QDate(2008, 3, 2), QTime(10, 0));
    QCOMPARE(FormatDateTimePattern("dddd", sunday), QStringLiteral("Нед"));
    QCOMPARE(FormatDateTimePattern("dddd", sunday.addDays(1)), QStringLiteral("Mon"));
    QCOMPARE(FormatDateTimePattern("ddd dd.mm.yyyy hh:nn", sunday), QStringLiteral("Sun 02.03.2008 10:00"));
}

void TestRoutines::valueTexts_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    // Dates print as dd.mm.yyyy with the year padded to four digits and never cut. A time stamp
    // drops its milliseconds, and one at midnight shows only the date.
    QTest::newRow("date") << QVariant(QDate(2008, 3, 5)) << "05.03.2008";
    QTest::newRow("last day of a year") << QVariant(QDate(1999, 12, 31)) << "31.12.1999";
    QTest::newRow("year of three digits") << QVariant(QDate(999, 1, 9)) << "09.01.0999";
    QTest::newRow("year of five digits") << QVariant(QDate(12345, 6, 7)) << "07.06.12345";
    QTest::newRow("no date") << QVariant(QDate()) << "";
    QTest::newRow("time stamp") << QVariant(QDateTime(QDate(2008, 3, 5), QTime(4, 7, 9, 500))) << "05.03.2008 04:07:09";
    QTest::newRow("time stamp at midnight") << QVariant(QDateTime(QDate(2008, 3, 5), QTime(0, 0))) << "05.03.2008";
    QTest::newRow("time") << QVariant(QTime(23, 59, 58)) << "23:59:58";
    QTest::newRow("integer") << QVariant(-42) << "-42";
    QTest::newRow("big integer") << QVariant(qlonglong(9000000000)) << "9000000000";
    QTest::newRow("double") << QVariant(0.1) << "0.1";
    // A null variant and an invalid date both give empty text.
    QTest::newRow("null") << QVariant() << "";
}

// The texts the lists show for each kind of database value.
void TestRoutines::valueTexts()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(VariantText(value), text);
}

void TestRoutines::roundMoney_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");
    // RoundMoney works on the double actually stored and sends an exact tie to the even cent:
    // 10.125 is exact and gives 10.12, while 2.675 is stored below the half and gives 2.67.
    QTest::newRow("0.005, exactly half of 0.01, to even 0.00") << 0.005 << 0.0;
    QTest::newRow("0.025 a hair above half: 0.03") << 0.025 << 0.03;
    QTest::newRow("-0.025: -0.03") << -0.025 << -0.03;
    QTest::newRow("0.015 a hair below half: 0.01") << 0.015 << 0.01;
    QTest::newRow("10.125 exact half to even: 10.12") << 10.125 << 10.12;
    QTest::newRow("2.675 a hair below half: 2.67") << 2.675 << 2.67;
    // These rows compute their input in double arithmetic, so each row tests the computed value,
    // not the expression as written.
    QTest::newRow("110 x 1.05 = 115.5") << 110.0 * 1.05 << 115.5;
    QTest::newRow("19.5583 / 1.4 = 13.9702...") << 19.5583 / 1.4 << 13.97;
    QTest::newRow("100 / 1.6 = 62.50") << 100 / 1.6 << 62.5;
    QTest::newRow("negative -2.346: -2.35") << -2.346 << -2.35;
    QTest::newRow("0") << 0.0 << 0.0;
}

void TestRoutines::roundMoney()
{
    QFETCH(double, value);
    QFETCH(double, rounded);
    QCOMPARE(RoundMoney(value), rounded);
}

// Euro money in decimal cents: each value read as the decimal it is written as, an exact half up.
void TestRoutines::euroMoney_data()
{
    QTest::addColumn<long long>("cents");
    QTest::addColumn<long long>("expected");
    // Every value is computed while the row is built, and euroMoney only compares. Unlike
    // RoundMoney, CentsHalfUp gives 268 for 2.675.
    QTest::newRow("1.125 half up, not to even") << CentsHalfUp(1.125) << 113LL;
    QTest::newRow("2.675 half up although its double is below") << CentsHalfUp(2.675) << 268LL;
    QTest::newRow("1.005") << CentsHalfUp(1.005) << 101LL;
    QTest::newRow("1.0049 down") << CentsHalfUp(1.0049) << 100LL;
    QTest::newRow("-1.125 away from zero") << CentsHalfUp(-1.125) << -113LL;
    QTest::newRow("binary noise of a sum") << CentsHalfUp(0.1 + 0.2) << 30LL;
    QTest::newRow("150 x 8.23") << ProductCents(150, 8.23) << 123450LL;
    QTest::newRow("1000 x 0.12") << ProductCents(1000, 0.12) << 12000LL;
    // ProductCents rounds the full product once: 0.333 x 4.50 = 1.4985, i.e. 149.85 cents, giving
    // 150.
    QTest::newRow("0.333 x 4.50 = 1.4985") << ProductCents(0.333, 4.50) << 150LL;
    QTest::newRow("0.5 x 2.25 = 1.125") << ProductCents(0.5, 2.25) << 113LL;
    QTest::newRow("8.2305 x 1") << ProductCents(8.2305, 1) << 823LL;
    QTest::newRow("0.1235 x 1") << ProductCents(0.1235, 1) << 12LL;
    // QuotientCents returns 0 for a zero divisor instead of failing.
    QTest::newRow("100 / 3") << QuotientCents(100, 3) << 3333LL;
    QTest::newRow("2 / 3") << QuotientCents(2, 3) << 67LL;
    QTest::newRow("1 / 0") << QuotientCents(1, 0) << 0LL;
    // PercentCents takes cents and a whole percent: 9 % of 1050 is 94.5 cents, rounded up to 95.
    QTest::newRow("9 % of 10.50 = 0.945") << PercentCents(1050, 9) << 95LL;
    QTest::newRow("9 % of 0.50 = 0.045") << PercentCents(50, 9) << 5LL;
    QTest::newRow("20 % of 2.50") << PercentCents(250, 20) << 50LL;
    QTest::newRow("1955.83 leva are 1000 euro") << ScaledCents(195583, 100000, 195583) << 100000LL;
    // ScaledCents multiplies by the second argument and divides by the third: 33200 x 100000 /
    // 195583 = 16974.89, giving 16975.
    QTest::newRow("332.00 leva") << ScaledCents(33200, 100000, 195583) << 16975LL;
    // A value too large for cents yields 0.
    QTest::newRow("out of range") << CentsHalfUp(1e300) << 0LL;
}

void TestRoutines::euroMoney()
{
    QFETCH(long long, cents);
    QFETCH(long long, expected);
    // Both sides are long long, so the comparison is exact.
    QCOMPARE(cents, expected);
}

// The same amounts on leva and euro documents: leva keeps the rule its papers were printed
// by, euro rounds an exact half up.
void TestRoutines::documentMoney_data()
{
    // The currency is stored in an int column and cast back to Currency in documentMoney.
    QTest::addColumn<int>("currency");
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("tax");
    QTest::addColumn<double>("unit");
    QTest::addColumn<double>("line");
    QTest::addColumn<double>("vat");
    const int leva = int(Currency::Leva), euro = int(Currency::Euro);
    // Euro rounds the unit price to cents first: 8.2305 becomes 8.23, 150 x 8.23 = 1234.50, and 20
    // % of that is 246.90. Leva keeps 8.2305, so the line of 1234.575 rounds to 1234.57 and its
    // VAT of 246.914 to 246.91.
    QTest::newRow("bulk 150 x 8.2305, euro") << euro << 150.0 << 8.2305 << 1.0 << 20 << 8.23 << 1234.50 << 246.90;
    QTest::newRow("bulk 150 x 8.2305, leva") << leva << 150.0 << 8.2305 << 1.0 << 20 << 8.2305 << 1234.57 << 246.91;
    QTest::newRow("bulk 1000 x 0.1235, euro") << euro << 1000.0 << 0.1235 << 1.0 << 20 << 0.12 << 120.00 << 24.00;
    QTest::newRow("0.333 x 4.50, euro") << euro << 0.333 << 4.5 << 1.0 << 20 << 4.50 << 1.50 << 0.30;
    QTest::newRow("dollar price x rate, euro") << euro << 3.0 << 10.05 << 0.8 << 20 << 8.04 << 24.12 << 4.82;
    QTest::newRow("half cent line at 20 %, euro") << euro << 0.5 << 2.25 << 1.0 << 20 << 2.25 << 1.13 << 0.23;
    // 9 % of 10.50 is 0.945: euro rounds the half up to 0.95, while leva gives 0.94.
    QTest::newRow("half cent VAT at 9 %, euro") << euro << 1.0 << 10.50 << 1.0 << 9 << 10.50 << 10.50 << 0.95;
    QTest::newRow("half cent VAT at 9 %, leva") << leva << 1.0 << 10.50 << 1.0 << 9 << 10.50 << 10.50 << 0.94;
}

void TestRoutines::documentMoney()
{
    QFETCH(int, currency);
    QFETCH(double, qty);
    QFETCH(double, price);
    QFETCH(double, rate);
    QFETCH(int, tax);
    QFETCH(double, unit);
    QFETCH(double, line);
    QFETCH(double, vat);
    const Currency c = Currency(currency);
    // PricedLine gives the unit price as it will print and the line amount; rate scales the price,
    // e.g. 10.05 x 0.8 = 8.04 in the dollar row.
    const LineMoney m = PricedLine(c, qty, price, rate);
    QCOMPARE(m.unit, unit);
    QCOMPARE(m.amount, line);
    // A printed euro line multiplies out.
    if (c == Currency::Euro)
        QCOMPARE(FromCents(ProductCents(qty, m.unit)), m.amount);
    // WithVatIn works out the VAT from the line amount and a whole percent; the total must equal
    // amount plus VAT, rounded by RoundIn for the same currency.
    const TaxedAmount t = WithVatIn(c, m.amount, tax);
    QCOMPARE(t.vat, vat);
    QCOMPARE(t.total, RoundIn(c, m.amount + vat));
}

void TestRoutines::execSqlLogsFailedStatement()
{
    TestDb db;
    Td& td = db.open();
    const QString bad = QStringLiteral("UPDATE DOC SET NOSUCH = 1 WHERE ID = 1");
    // A failing statement returns false rather than throwing. It leaves exactly one CR
    // LF-terminated log line, which starts with a dd.mm.yyyy hh:mm:ss stamp and ends with the
    // statement.
    QVERIFY(!td.ExecSql(bad, true));
    const QStringList lines = db.logText().split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().endsWith(QLatin1Char(' ') + bad), qPrintable(lines.first()));
    QVERIFY(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d ").match(lines.first()).hasMatch());
    // The connection stays usable after the failure.
    QVERIFY(td.ExecSql("UPDATE DOC SET NOTE = 'ok'", true));
}

void TestRoutines::unwritableLogNeverDisturbs()
{
    TestDb db;
    Td& td = db.open();
    // LogFileName is global; pointing it into a missing folder makes log writes fail, and the slot
    // passes only if neither ExecSql nor WriteLog throws and later statements still run.
    LogFileName = db.dir() + QStringLiteral("/no/such/folder/qub.log");
    QVERIFY(!td.ExecSql("BROKEN STATEMENT"));
    WriteLog("x", true);
    QVERIFY(td.ExecSql("UPDATE DOC SET NOTE = 'ok'"));
}

void TestRoutines::timedLogLines()
{
    QTemporaryDir dir;
    LogFileName = dir.filePath("t.log");
    // LastLogTick is set 1500 ms back, so the timed line carries at least 1500 as its third field.
    // Date, time, elapsed milliseconds and the four words of the message make seven fields. The
    // untimed line has no such field, and its message starts at the third.
    LastLogTick = TickCount() - 1500;
    WriteLog("Most pricelist update started", true);
    WriteLog("untimed");
    QFile f(LogFileName);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    const QStringList parts = lines.at(0).split(' ');
    QCOMPARE(parts.size(), 2 + 1 + 4);
    QVERIFY(parts.at(2).toInt() >= 1500);
    QCOMPARE(lines.at(1).section(' ', 2), QStringLiteral("untimed"));
}

void TestRoutines::queryValueAndList()
{
    TestDb db(true);
    Td& td = db.open();
    QVERIFY(td.ExecSql("DELETE FROM SERVICE", true));
    // QueryValue gives a null variant both for a NULL result and for no row at all, and throws
    // fb::Error for a bad statement.
    QVERIFY(td.QueryValue("SELECT MAX(NUM) FROM SERVICE").isNull());
    QVERIFY(td.QueryValue("SELECT ID FROM DOC WHERE ID < 0").isNull());
    QVERIFY_THROWS_EXCEPTION(fb::Error, td.QueryValue("SELECT NOSUCH FROM DOC"));

    // With these flags, each row gives its first column to ids and its second to texts, in query
    // order.
    const TextList pairs = td.QueryList("SELECT ID, NM FROM CUST ORDER BY ID", true, true);
    QCOMPARE(pairs.texts.size(), 3);
    QCOMPARE(pairs.texts.first(), QStringLiteral("Стройинвест ЕООД"));
    QCOMPARE(pairs.ids.size(), 3);
    QCOMPARE(pairs.ids.first(), td.QueryValue("SELECT MIN(ID) FROM CUST").toInt());

    // Without the first flag, the texts are the first row's columns; with no row they are one
    // empty text per column.
    const TextList none = td.QueryList("SELECT ID, NM, DN FROM CUST WHERE ID < 0", false);
    QCOMPARE(none.texts, QStringList({"", "", ""}));
    const TextList firstRow = td.QueryList("SELECT ID, CAST (DOCDATE AS DATE) FROM DOC WHERE ID = 3", false);
    // Row 3's DOCDATE, cast to DATE, reads back in FormatDate's wording, and this database holds
    // it as two days before today.
    QCOMPARE(firstRow.texts.at(1), FormatDate(QDate::currentDate().addDays(-2)));
}

void TestRoutines::configStore()
{
    TestDb db;
    Td& td = db.open();
    // Counts CONFIG rows so each step can show whether it inserted one.
    const auto rows = [&] { return td.QueryValue("SELECT COUNT(*) FROM CONFIG").toInt(); };
    const int before = rows();
    // Reading a missing key returns empty text and adds no row.
    QCOMPARE(td.ConfigGet("main", "color"), QString());
    QCOMPARE(rows(), before);

    td.ConfigSet("params", "wr1", "12 месеца");
    QCOMPARE(rows(), before + 1);
    QCOMPARE(td.ConfigGet("params", "wr1"), QStringLiteral("12 месеца"));
    // Setting an existing key updates its row, and the apostrophe comes back as a double quote,
    // the same replacement SqlQuote makes.
    td.ConfigSet("params", "wr1", "it's");
    QCOMPARE(rows(), before + 1);
    QCOMPARE(td.ConfigGet("params", "wr1"), QStringLiteral("it\"s"));
    // A blank value reads back as empty text.
    td.ConfigSet("params", "wr1", "  ");
    QCOMPARE(td.ConfigGet("params", "wr1"), QString());
    QCOMPARE(td.ConfigGet("PARAMS", "wr1"), QString()); // letter case counts

    td.ConfigSet("db", "x", "0311");
    // ConfigGetInt reads "0311" as 311 but gives 0 for "3.11", which is not a whole number.
    QCOMPARE(td.ConfigGetInt("db", "x"), 311);
    td.ConfigSet("db", "x", "3.11");
    QCOMPARE(td.ConfigGetInt("db", "x"), 0);
    td.ConfigSetInt("main", "color", 16777215);
    QCOMPARE(td.ConfigGetInt("main", "color"), 16777215);
}

// The value is written through one Td, which is then closed, and read through a fresh one opened
// on the same database.
void TestRoutines::configSurvivesProgramEnd()
{
    TestDb db;
    db.open().ConfigSet("params", "wr2", "6 месеца");
    db.closeTd(); // the end of the program commits
    QCOMPARE(db.open().ConfigGet("params", "wr2"), QStringLiteral("6 месеца"));
}

void TestRoutines::pricePolicyRoundTrip()
{
    TestDb db(true);
    Td& td = db.open();
    // The policy as loaded from this database: tax 20 %, interest[1] 5 and column[1] 1.
    td.LoadPricePolicy();
    QCOMPARE(td.pricePolicy.taxRatio, 20);
    QCOMPARE(td.pricePolicy.interest[1], 5);
    QCOMPARE(td.pricePolicy.column[1], 1);
    td.pricePolicy.column[3] = 2;
    td.pricePolicy.interest[0] = 7;
    td.SavePricePolicy();
    // SavePricePolicy writes the fields as keys in the PRICE_POLICY section; column[3] lands under
    // pp_3_column as text.
    QCOMPARE(td.ConfigGet("PRICE_POLICY", "pp_3_column"), QStringLiteral("2"));
    // Clearing the struct before reloading shows the values come back from the database, not from
    // memory.
    td.pricePolicy = {};
    td.LoadPricePolicy();
    QCOMPARE(td.pricePolicy.interest[0], 7);
    QCOMPARE(td.pricePolicy.taxRatio, 20);
}

void TestRoutines::fillListView()
{
    TestDb db(true);
    Td& td = db.open();
    QTreeWidget list;
    SetupListView(&list);
    QVERIFY(FillListView(td, &list,
                         "SELECT ID, DOCNUM AS \"#\", CAST (DOCDATE AS DATE) AS \"ДАТА\", DOCTEXT AS \"ОПИСАНИЕ\", "
                         "CAST (0 AS NUMERIC(10,2)) AS \"нула\", CAST (12.5 AS NUMERIC(10,2)) AS \"сума\", "
                         "0 AS \"брой\" FROM DOC WHERE DOCTYPE = 0 ORDER BY ID"));
    // Seven query columns make eight list columns. Column 0 holds the ID as the row's caption, so
    // each query column moves one place right, and the first two columns are hidden.
    QCOMPARE(list.columnCount(), 8);
    QCOMPARE(list.headerItem()->text(3), QStringLiteral("ДАТА"));
    QVERIFY(list.isColumnHidden(0));
    QVERIFY(list.isColumnHidden(1));
    QCOMPARE(list.topLevelItemCount(), 3);
    QTreeWidgetItem* first = list.topLevelItem(0);
    QCOMPARE(first->text(0), first->text(1)); // the ID is the caption and the hidden first column
    // A zero NUMERIC shows as one blank, money as two decimals, and an integer zero as "0".
    QCOMPARE(first->text(5), QStringLiteral(" "));
    QCOMPARE(first->text(6), QStringLiteral("12.50"));
    QCOMPARE(first->text(7), QStringLiteral("0")); // an integer column shows its zero
    QVERIFY(list.columnWidth(3) >= 72);
    // Figures stand right, texts and dates as any list's cells.
    for (int c : {6, 7})
        QCOMPARE(qvariant_cast<Qt::Alignment>(first->data(c, Qt::TextAlignmentRole)),
                 Qt::AlignRight | Qt::AlignVCenter);
    for (int c : {3, 4})
        QVERIFY(!first->data(c, Qt::TextAlignmentRole).isValid());

    // A row changed or added by hand after the fill widens its figure's column at the next
    // layout.
    const auto needs = [&list](QTreeWidgetItem* row, int column) {
        return list.sizeHintForIndex(list.model()->index(list.indexOfTopLevelItem(row), column)).width();
    };
    // FitColumns measures the rows as they stand, so text set after the fill still gets room.
    first->setText(6, QStringLiteral("98765432.10"));
    FitColumns(&list);
    QVERIFY(list.columnWidth(6) >= needs(first, 6));
    auto* added = new QTreeWidgetItem(QStringList{"9", "9", "", "", "", "", "", "1234567890123"});
    // AlignListRow gives a hand-made row the same right alignment the fill gives its figures.
    AlignListRow(&list, added);
    list.addTopLevelItem(added);
    FitColumns(&list);
    QVERIFY(list.columnWidth(7) >= needs(added, 7));
    QCOMPARE(qvariant_cast<Qt::Alignment>(added->data(7, Qt::TextAlignmentRole)), Qt::AlignRight | Qt::AlignVCenter);

    // Later fills keep the first columns and their captions.
    QVERIFY(FillListView(td, &list,
                         "SELECT ID, DOCNUM AS \"X\", DOCDATE, DOCTEXT, 1.0, 2.0, 3 FROM DOC WHERE DOCTYPE = 1"));
    // The header keeps the first fill's captions, even though this query names its second column
    // X.
    QCOMPARE(list.headerItem()->text(3), QStringLiteral("ДАТА"));
    QCOMPARE(list.topLevelItemCount(), 1);
    // A bad statement throws, yet updates are switched back on afterwards.
    QVERIFY_THROWS_EXCEPTION(fb::Error, FillListView(td, &list, "SELECT NOSUCH FROM DOC"));
    QVERIFY(list.updatesEnabled());
    // An error in the middle of the rows (a division by zero in the last one read) leaves no
    // half list, and the rows made before it are freed (the sanitizers' build sees a leak).
    QVERIFY_THROWS_EXCEPTION(fb::Error, FillListView(td, &list,
                                                     "SELECT ID, DOCNUM AS \"X\", 1 / (ID - (SELECT MAX(ID) FROM "
                                                     "DOC)), DOCTEXT, 1.0, 2.0, 3 FROM DOC ORDER BY ID"));
    // The failure in the last row leaves the list empty rather than holding the rows read before
    // it.
    QCOMPARE(list.topLevelItemCount(), 0);
    QVERIFY(list.updatesEnabled());
}

// A list whose columns are fitted may go with the focus in it: the filter on its viewports
// must not ask the half-destroyed list which viewport an event is for.
void TestRoutines::fittedListTornDownWithFocus()
{
    // The slot passes if deleting the focused list, with its window still shown and active, does
    // not crash.
    TestDb db(true);
    Td& td = db.open();
    QWidget window;
    auto* list = new QTreeWidget(&window);
    SetupListView(list);
    QVERIFY(FillListView(td, list, "SELECT ID, DOCNUM AS \"#\", DOCTEXT AS \"ОПИСАНИЕ\" FROM DOC"));
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    list->setFocus();
    QVERIFY(list->hasFocus());
    delete list;
}

void TestRoutines::splashShownAndHidden()
{
    // ScriptedInteraction records every splash text and whether the splash is shown, for the
    // checks below to read.
    ScriptedInteraction ui;
    ShowSplash("Моля изчакайте ...");
    ShowSplash("01: Процесори");
    HideSplash();
    // Both texts are kept in call order, and after HideSplash the splash is not visible.
    QVERIFY(!ui.splashVisible);
    QCOMPARE(ui.splashTexts, QStringList({"Моля изчакайте ...", "01: Процесори"}));
}

// Creates a full application object, which the widget slots need.
QTEST_MAIN(TestRoutines)
#include "tst_routines.moc"
