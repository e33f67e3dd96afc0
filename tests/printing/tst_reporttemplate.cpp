/*
 * Tests the template filling and its helpers without a database: TemplateFileName, FormatNumber,
 * FillTemplate with its mustache-style tags, sections, inverted sections and lambdas,
 * DecodeTemplate and CalcDocTotals. Most tests fill a template with sampleData through fill and
 * compare the plain text a QTextDocument shows after laying out the HTML. Escaping is therefore
 * judged by what a reader sees, not by the raw markup.
 */
#include "data/format.h"
#include "documents/doc_record.h"
#include "printing/report_data.h"
#include "printing/report_template.h"
#include "printing/template_store.h"

#include <QTest>
#include <QTextDocument>

// Filling templates: names, formats, escaping, the functions and the stored format.
class TestReportTemplate : public QObject {
    Q_OBJECT

private slots:
    void templateFileName_data();
    void templateFileName();
    void formatNumber_data();
    void formatNumber();
    void fieldsAreFormattedAndEscaped();
    void detailRows();
    void slovom();
    void watermarkModes_data();
    void watermarkModes();
    void emptyValuesAreFalse();
    void lambdasAndRawValues();
    void decodeTemplate_data();
    void decodeTemplate();
    void fillErrorIsReported();
    void totals();
};

namespace {

ReportData sampleData()
{
    ReportData data;
    data.master.set(QStringLiteral("NINV"), 12);
    data.master.set(QStringLiteral("DINV"), QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
    data.master.set(QStringLiteral("DOCDATE"), QDate(2024, 3, 4));
    data.master.set(QStringLiteral("CUST_NM"), QStringLiteral("Смит & Син <ООД>"));
    data.master.set(QStringLiteral("_ALL"), 1200.0);
    data.master.set(QStringLiteral("CUST_EGN"), QVariant());
    for (int i = 0; i < 2; ++i) {
        ReportRecord row;
        row.set(QStringLiteral("NAME"), i == 0 ? QStringLiteral("Кабел \"A\" & 'B'") : QStringLiteral("Мишка"));
        row.set(QStringLiteral("KTQTY"), i == 0 ? 2.0 : 0.0, QStringLiteral("0.00;; "));
        row.set(QStringLiteral("_LINE"), i + 1);
        data.detail << row;
    }
    data.who[1] = QStringLiteral("Д'Артанян ЕООД");
    data.who[0] = QStringLiteral("STSABGSF");
    return data;
}

// The text a reader sees once the HTML is laid out.
QString shown(const QString& html)
{
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

// Only warns on a fill error, so a broken template shows up as a wrong comparison together with a
// warning.
QString fill(const QString& tmpl, int mode = 0)
{
    QString error;
    const QString out = FillTemplate(tmpl, sampleData(), mode, &error);
    if (!error.isEmpty())
        qWarning() << "template error" << error;
    return out;
}

} // namespace

void TestReportTemplate::templateFileName_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("offer") << 101 << "00000101.frx";
    QTest::newRow("offer, alternative") << -101 << "10000101.frx";
    QTest::newRow("warranty, alternative") << -103 << "10000103.frx";
    QTest::newRow("service protocol") << 31 << "00000031.frx";
    QTest::newRow("zero") << 0 << "00000000.frx";
    // The field is eight digits padded with zeros. A negative code gets a 1 in front instead of
    // its sign, so -101 gives 10000101, and 123456789 keeps only 23456789.
    QTest::newRow("only the rightmost 8 digits") << 123456789 << "23456789.frx";
}

void TestReportTemplate::templateFileName()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    QCOMPARE(TemplateFileName(code, QStringLiteral("/opt/qub")), QStringLiteral("/opt/qub/") + name);
}

void TestReportTemplate::formatNumber_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("invoice number") << "0000000000" << 12.0 << "0000000012";
    // Rounds to the pattern's two decimals: 1917.675 gives 1917.68 and -3.456 gives -3.46.
    QTest::newRow("money") << "0.00" << 1917.675 << "1917.68";
    QTest::newRow("negative") << "0.00" << -3.456 << "-3.46";
    // The part after the second semicolon is used for zero, here a single blank.
    QTest::newRow("zero as blank") << "0.00;; " << 0.0 << " ";
    // 0.### drops trailing zeros: 2.0 gives 2 and 2.5 gives 2.5.
    QTest::newRow("quantity, whole") << "0.###" << 2.0 << "2";
    QTest::newRow("quantity, fraction") << "0.###" << 2.5 << "2.5";
    QTest::newRow("text around") << "0.00 лв." << 7.0 << "7.00 лв.";
}

void TestReportTemplate::formatNumber()
{
    QFETCH(QString, pattern);
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(FormatNumber(pattern, value), text);
}

void TestReportTemplate::fieldsAreFormattedAndEscaped()
{
    const QString html =
        fill(QStringLiteral("<p>{{frxMaster.NINV}}|{{frxMaster.DINV}}|{{frxMaster.DOCDATE}}|"
                            "{{frxMaster._ALL}}|{{frxMaster.CUST_NM}}|{{who1}}|{{frxMaster.MISSING}}</p>"));
    // The raw HTML must not contain the literal <ООД>, so the name was escaped; the shown text
    // gets the original characters back. DINV shows only its date although it holds a time, and
    // MISSING fills as nothing.
    QVERIFY(!html.contains(QLatin1String("<ООД>")));
    QCOMPARE(shown(html), QStringLiteral("12|05.03.2024|04.03.2024|1200.00|Смит & Син <ООД>|Д'Артанян ЕООД|"));
}

void TestReportTemplate::detailRows()
{
    // The frxDetail section repeats its body once per detail row, with the row's fields named
    // without a prefix. KTQTY uses the row's own "0.00;; " pattern, so the second row's zero shows
    // as a blank between the brackets.
    const QString html = fill(QStringLiteral("<table>{{#frxDetail}}<tr><td>{{_LINE}}</td><td>{{NAME}}</td>"
                                             "<td>[{{KTQTY}}]</td></tr>{{/frxDetail}}</table>"));
    const QString text = shown(html);
    QVERIFY2(text.contains(QStringLiteral("1\nКабел \"A\" & 'B'\n[2.00]")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("2\nМишка\n[ ]")), qPrintable(text));

    // The inverted frxDetail section shows its body only when there are no detail rows.
    ReportData none = sampleData();
    none.detail.clear();
    QCOMPARE(
        shown(FillTemplate(QStringLiteral("{{#frxDetail}}x{{/frxDetail}}{{^frxDetail}}няма{{/frxDetail}}"), none, 0)),
        QStringLiteral("няма"));
}

void TestReportTemplate::slovom()
{
    // slovom writes its filled body in words: a literal 1200, the formatted _ALL value 1200.00,
    // and 1125.40 with the stotinki as digits.
    QCOMPARE(shown(fill(QStringLiteral("{{#slovom}}1200{{/slovom}}"))), QStringLiteral("хиляда и двеста лева"));
    QCOMPARE(shown(fill(QStringLiteral("{{#slovom}}{{frxMaster._ALL}}{{/slovom}}"))),
             QStringLiteral("хиляда и двеста лева"));
    QCOMPARE(shown(fill(QStringLiteral("{{#slovom}}1125.40{{/slovom}}"))),
             QStringLiteral("хиляда сто двадесет и пет лева и 40 ст."));
}

void TestReportTemplate::watermarkModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << 0 << "0||plain";
    QTest::newRow("original") << 1 << "1|ОРИГИНАЛ|original";
    QTest::newRow("copy") << 2 << "2|КОПИЕ|copy";
}

void TestReportTemplate::watermarkModes()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    // watermark gives the mode number and watermarkText the mark word, which is empty in mode 0;
    // each watermarkN section shows only in mode N.
    const QString tmpl = QStringLiteral("{{watermark}}|{{watermarkText}}|{{#watermark0}}plain{{/watermark0}}"
                                        "{{#watermark1}}original{{/watermark1}}{{#watermark2}}copy{{/watermark2}}");
    QCOMPARE(shown(fill(tmpl, mode)), text);
}

void TestReportTemplate::emptyValuesAreFalse()
{
    // A null field counts as false in a section, so only the inverted section's text appears; a
    // filled who0 counts as true.
    const QString tmpl = QStringLiteral("{{#frxMaster.CUST_EGN}}ЕГН {{frxMaster.CUST_EGN}}{{/frxMaster.CUST_EGN}}"
                                        "{{^frxMaster.CUST_EGN}}без ЕГН{{/frxMaster.CUST_EGN}};"
                                        "{{#who0}}BIC {{who0}}{{/who0}}");
    QCOMPARE(shown(fill(tmpl)), QStringLiteral("без ЕГН;BIC STSABGSF"));
}

void TestReportTemplate::lambdasAndRawValues()
{
    // format and formatdate take "pattern|value". _RAW gives the unformatted value, so _RAW._ALL
    // prints 1200 without decimals and the row quantities go through 0.### as 2 and 0. A missing
    // field inside format gives an empty result, not zeros.
    const QString tmpl =
        QStringLiteral("{{#format}}0000000000|{{frxMaster.NINV}}{{/format}};"
                       "{{#formatdate}}dd.mm.yyyy hh:nn|{{frxMaster._RAW.DINV}}{{/formatdate}};"
                       "{{frxMaster._RAW._ALL}};{{#format}}0000000000|{{frxMaster.MISSING}}{{/format}};"
                       "{{#frxDetail}}{{#format}}0.###|{{_RAW.KTQTY}}{{/format}},{{/frxDetail}}");
    QCOMPARE(shown(fill(tmpl)), QStringLiteral("0000000012;05.03.2024 14:30;1200;;2,0,"));
}

void TestReportTemplate::decodeTemplate_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    // Readable: HTML, empty bytes, and UTF-8 with a BOM. Unreadable: the old engine's XML, binary
    // data, bytes that are not valid UTF-8, and a section that is opened but never closed.
    QTest::newRow("html with tags") << QByteArray("<p>{{frxMaster.NINV}}</p>") << true;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("utf-8 with BOM") << QByteArray("\xEF\xBB\xBF<p>Фактура</p>") << true;
    QTest::newRow("report of the old engine") << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport "
                                                            "Version=\"3.20\"></TfrxReport>")
                                              << false;
    QTest::newRow("binary") << QByteArray("TPF0\0\x0bTfrxReport", 16) << false;
    QTest::newRow("not utf-8") << QByteArray("<p>\xD4\xE0\xEA\xF2\xF3\xF0\xE0</p>") << false;
    QTest::newRow("unclosed section") << QByteArray("{{#frxDetail}}<p>{{NAME}}</p>") << false;
}

void TestReportTemplate::decodeTemplate()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    // text starts non-empty so the test can see that DecodeTemplate clears it on failure; on
    // success the BOM must have been stripped.
    QString text = QStringLiteral("old");
    QCOMPARE(DecodeTemplate(bytes, &text), readable);
    if (!readable)
        QVERIFY(text.isEmpty());
    else
        QVERIFY(!text.startsWith(QChar(0xFEFF)));
}

void TestReportTemplate::fillErrorIsReported()
{
    QString error;
    // A lambda used as a plain tag cannot be filled.
    QVERIFY(FillTemplate(QStringLiteral("<p>{{slovom}}</p>"), sampleData(), 0, &error).isEmpty());
    // The fill returns an empty string and reports the reason through the error text.
    QVERIFY(!error.isEmpty());
}

void TestReportTemplate::totals()
{
    // CalcDocTotals takes the net amount and the VAT percent. bgl, dds and all are the net, the
    // VAT and the total, and the 20 and 80 fields split them in those shares: 20% of 1000 is 200
    // with 40 VAT, and 80% is 800 with 160.
    const DocTotals t = CalcDocTotals(1000.0, 20);
    QCOMPARE(t.bgl, 1000.0);
    QCOMPARE(t.dds, 200.0);
    QCOMPARE(t.all, 1200.0);
    QCOMPARE(t.slovom, QStringLiteral("хиляда и двеста лева"));
    QCOMPARE(t.bgl20, 200.0);
    QCOMPARE(t.dds20, 40.0);
    QCOMPARE(t.all20, 240.0);
    QCOMPARE(t.bgl80, 800.0);
    QCOMPARE(t.dds80, 160.0);
    QCOMPARE(t.all80, 960.0);

    // Rounded at each step: net 0.125 gives 0.12 (half to even), VAT 0.02.
    const DocTotals small = CalcDocTotals(0.125, 20);
    QCOMPARE(small.bgl, 0.12);
    QCOMPARE(small.dds, 0.02);
    // The words come from the rounded total 0.12 + 0.02 = 0.14, not from 0.125 × 1.2 = 0.15.
    QCOMPARE(small.slovom, QStringLiteral("нула лева и 14 ст."));
    const DocTotals none = CalcDocTotals(0, 20);
    // A zero total gives the zero-leva text with no stotinki part.
    QCOMPARE(none.slovom, QStringLiteral("нула лева"));
}

QTEST_MAIN(TestReportTemplate)
#include "tst_reporttemplate.moc"
