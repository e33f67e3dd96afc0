/*
 * Checks the pure helpers of the supplier import: splitting a CSV line into a blank, group or
 * element line, reading a price field, numbering group texts and reading the Last-Modified header.
 * The parsed lines keep their price fields as raw strings. The checks show that only plain
 * decimals with a point are accepted as prices. Bad or missing header dates come back as
 * ZeroDateTime rather than an invalid value.
 */
#include "pricelist/supplier_csv.h"
#include "pricelist/supplier_import.h"

#include <QTest>

class TestSupplierCsv : public QObject {
    Q_OBJECT

private slots:
    void parseLine_data();
    void parseLine();
    void price_data();
    void price();
    void numberedGroupText();
    void lastModified_data();
    void lastModified();
};

void TestSupplierCsv::parseLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text"); // title of a group, name of an element
    QTest::addColumn<QString>("price1");
    QTest::addColumn<QString>("price2");

    // Kinds are stored as int so they can go in a QTest column and be compared with the parsed
    // kind.
    const int blank = SupplierLine::Blank, group = SupplierLine::Group, element = SupplierLine::Element;
    // Blanks, tabs, the ", , ," run and the trailing \r all go, leaving nothing.
    QTest::newRow("blank after clean-up") << " \t, , ,\r" << blank << ""
                                          << ""
                                          << "";
    // The asterisks and blanks around the title go, and so does the trailing run.
    QTest::newRow("group with asterisks and , , , run") << "\t***** Процесори *****, , ,\r" << group << "Процесори"
                                                        << ""
                                                        << "";
    QTest::newRow("group: every asterisk goes") << "**Дънни*платки******" << group << "Дънниплатки"
                                                << ""
                                                << "";
    QTest::newRow("group with an empty title") << "**********" << group << ""
                                               << ""
                                               << "";
    // Four leading asterisks do not make a group; the line is read as an element whose name keeps
    // them.
    QTest::newRow("four asterisks are no group") << "**** A,1,2," << element << "**** A"
                                                 << "1"
                                                 << "2";
    // The name is trimmed, but the price fields keep their leading blanks; trimming is left to
    // ParseSupplierPrice.
    QTest::newRow("element: fourth field ignored")
        << "Intel E6550 , 189.50, 195.00,в наличност,x" << element << "Intel E6550"
        << " 189.50"
        << " 195.00";
    // A field counts only if a comma ends it, so 61.5 is dropped and price2 stays empty.
    QTest::newRow("element: last field needs a comma after it") << "AMD X2,60,61.5" << element << "AMD X2"
                                                                << "60"
                                                                << "";
    QTest::newRow("element: no comma gives an empty name") << "Само текст" << element << ""
                                                           << ""
                                                           << "";
    // Removing ", , ," leaves "Мишка,5,6,", which splits into a name and two prices.
    QTest::newRow("element: , , , inside is deleted") << "Мишка, , ,,5,6," << element << "Мишка"
                                                      << "5"
                                                      << "6";
}

void TestSupplierCsv::parseLine()
{
    QFETCH(QString, line);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, price1);
    QFETCH(QString, price2);
    const SupplierLine parsed = ParseSupplierLine(line);
    QCOMPARE(int(parsed.kind), kind);
    // Groups report their text in title and elements in name, so the one column checks whichever
    // applies.
    QCOMPARE(parsed.kind == SupplierLine::Group ? parsed.title : parsed.name, text);
    QCOMPARE(parsed.price1, price1);
    QCOMPARE(parsed.price2, price2);
}

void TestSupplierCsv::price_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");
    QTest::newRow("decimal point") << "189.50" << true << 189.5;
    QTest::newRow("blanks around") << "  7 " << true << 7.0;
    QTest::newRow("negative") << "-0.25" << true << -0.25;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("text") << "по запитване" << false << 0.0;
    // A decimal comma is rejected, not read as 12.5.
    QTest::newRow("decimal comma") << "12,5" << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << false << 0.0;
    // NaN and exponent forms are refused even though general float parsing would take them.
    QTest::newRow("no nan") << "nan" << false << 0.0;
    QTest::newRow("no exponent") << "1e300" << false << 0.0;
    // Anything that is not a plain number is rejected, so such text never gets through as a price.
    QTest::newRow("sql text") << "1); DELETE FROM PL; --" << false << 0.0;
}

void TestSupplierCsv::price()
{
    QFETCH(QString, field);
    QFETCH(bool, valid);
    QFETCH(double, value);
    const std::optional<double> p = ParseSupplierPrice(field);
    QCOMPARE(p.has_value(), valid);
    if (valid)
        QCOMPARE(*p, value);
}

void TestSupplierCsv::numberedGroupText()
{
    // Numbers are padded to two digits; 100 and above are written in full.
    QCOMPARE(NumberedGroupText(1, QStringLiteral("A")), QStringLiteral("01:A"));
    QCOMPARE(NumberedGroupText(99, QStringLiteral("A")), QStringLiteral("99:A"));
    QCOMPARE(NumberedGroupText(100, QStringLiteral("A")), QStringLiteral("100:A"));
}

void TestSupplierCsv::lastModified_data()
{
    QTest::addColumn<QString>("headers");
    QTest::addColumn<QDateTime>("expected");
    const QString head = QStringLiteral("HTTP/1.1 200 OK\r\nDate: Wed, 16 Nov 1994 10:00:00 GMT\r\n");
    const QDateTime zero = ZeroDateTime();
    // The result is in UTC with the written time, and no conversion to local time is done.
    QTest::newRow("GMT kept as written") << head + "Last-Modified: Tue, 15 Nov 1994 08:12:31 GMT\r\n\r\n"
                                         << QDateTime(QDate(1994, 11, 15), QTime(8, 12, 31), Qt::UTC);
    QTest::newRow("month in other case") << head + "Last-Modified: Sat, 01 MAR 2008 23:59:59 GMT\r\n"
                                         << QDateTime(QDate(2008, 3, 1), QTime(23, 59, 59), Qt::UTC);
    QTest::newRow("no header") << head + "\r\n" << zero;
    // The header name must match exactly in case, while the month name in the value need not.
    QTest::newRow("header name in other case") << head + "last-modified: Tue, 15 Nov 1994 08:12:31 GMT\r\n" << zero;
    // left(17) keeps only "HTTP/1.1 200 OK\r\n", so the Date line goes too and no GMT is left
    // anywhere in the text.
    QTest::newRow("no GMT") << head.left(17) + "Last-Modified: Tue, 15 Nov 1994 08:12:31\r\n" << zero;
    // 31 February is not a real date, so the header is rejected as a whole.
    QTest::newRow("not a date") << head + "Last-Modified: Tue, 31 Feb 1994 08:12:31 GMT\r\n" << zero;
    QTest::newRow("empty") << QString() << zero;
}

void TestSupplierCsv::lastModified()
{
    QFETCH(QString, headers);
    QFETCH(QDateTime, expected);
    QCOMPARE(LastModifiedDate(headers), expected);
}

// Builds main without creating an application object; the tested helpers work on plain strings
// only.
QTEST_APPLESS_MAIN(TestSupplierCsv)
#include "tst_supplier_csv.moc"
