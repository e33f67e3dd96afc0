/*
 * Tests the report engine on real test databases. Data is loaded into ReportData. A template comes
 * either from a file in a given folder or from the FILES table. prepare fills and lays out the
 * template, and the result is exported to PDF, RTF or JPEG. Exports are read back by other
 * programs: pdftotext and pdffonts for PDF, unrtf for RTF, and QImage for JPEG. Each test that
 * reads the laid-out document or exports it calls prepare after its last setting. Tests that need
 * a sold document open TestDb(true); the others open TestDb(false).
 */
#include "data/amount_in_words.h"
#include "data/money.h"
#include "printing/default_templates.h"
#include "printing/report_data.h"
#include "printing/report_engine.h"
#include "printing/report_template.h"
#include "printing/template_store.h"
#include "scripted_interaction.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

// The engine on real databases: the papers' data, the template look-up, and the exports
// read back by other programs.
class TestReportEngine : public QObject {
    Q_OBJECT

private slots:
    void newDatabaseHasDefaultTemplates();
    void demoInvoiceAsPdf();
    void watermarkOnlyInMarkedPrints();
    void rtfOpensInAReader();
    void jpegOneImagePerPage();
    void templateFileWinsOverFiles();
    void templateFromFilesIsWrittenToFile();
    void newCodeAppendsFilesRow();
    void unreadableStoredTemplateIsCleared();
    void queryMasterIsTheFirstRow();
    void companyTextWithQuote();
    void pictures();
};

namespace {

// The text a PDF shows, with runs of blanks and line breaks made single blanks.
QString pdfText(const QString& path)
{
    // Returns a marker string instead of failing, so a missing or failing pdftotext shows up as a
    // failed contains check whose message holds the marker.
    QProcess p;
    // The output name "-" sends the text to standard output, which is read back below as UTF-8.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    // simplified folds the line breaks between lines and table cells into single blanks, so
    // phrases can be matched across them.
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// What a reader of the RTF shows: unrtf's HTML rendering as plain text (its text mode
// knows no Cyrillic), and whether it found tables.
QString rtfText(const QString& path, bool* tables)
{
    QProcess unrtf;
    unrtf.start(QStringLiteral("unrtf"), {QStringLiteral("--html"), path});
    if (!unrtf.waitForFinished(30000) || unrtf.exitCode() != 0)
        return QStringLiteral("<unrtf failed>");
    QString html = QString::fromUtf8(unrtf.readAllStandardOutput());
    *tables = html.contains(QStringLiteral("<table"), Qt::CaseInsensitive);
    // Comments are removed lazily and across lines, so text inside them is not counted as shown
    // text.
    html.remove(QRegularExpression(QStringLiteral("<!--.*?-->"), QRegularExpression::DotMatchesEverythingOption));
    // Each tag becomes a blank, which keeps the contents of neighbouring cells apart; simplified
    // folds the blanks later.
    html.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral(" "));
    QString text;
    // Numeric entities and the five named ones are decoded by hand; any other entity stays as
    // written. For example, &#65; becomes A, &amp; becomes & and &nbsp; becomes a blank.
    static const QRegularExpression entity(QStringLiteral("&(#(\\d+)|amp|lt|gt|quot|nbsp);"));
    qsizetype last = 0;
    for (auto it = entity.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Copies the plain text between the previous entity and this one.
        text += html.mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        // Group 2 holds only the digits of a numeric entity; if it is empty, the entity is one of
        // the named ones in group 1.
        if (!m.captured(2).isEmpty())
            text += QChar(m.captured(2).toInt());
        else
            text += name == QLatin1String("amp")    ? QStringLiteral("&")
                    : name == QLatin1String("lt")   ? QStringLiteral("<")
                    : name == QLatin1String("gt")   ? QStringLiteral(">")
                    : name == QLatin1String("quot") ? QStringLiteral("\"")
                                                    : QStringLiteral(" ");
        last = m.capturedEnd();
    }
    // Adds the text after the last entity, or the whole text when there were no entities.
    text += html.mid(last);
    return text.simplified();
}

// Two decimals with a point, the form the templates print amounts in; for example, 240 gives
// 240.00.
QString money(double v)
{
    return QString::number(v, 'f', 2);
}

// FIRST 1 without ORDER BY returns whichever matching row the server yields first.
int soldDocument(Td& td)
{
    return td.QueryValue(QStringLiteral("SELECT FIRST 1 ID FROM DOC WHERE FSALE=1 AND DOCTYPE=0")).toInt();
}

// Loads the price policy before the document. The optional docId receives the document's ID. A
// missing document ends the whole run through qFatal, not just the current test.
ReportData invoiceData(Td& td, int* docId = nullptr)
{
    td.LoadPricePolicy();
    const int id = soldDocument(td);
    if (docId)
        *docId = id;
    ReportData data;
    if (!LoadDocumentData(td, id, &data))
        qFatal("the demo's sold document is missing");
    return data;
}

// Returns "<missing>" for a file that cannot be opened, so a comparison fails visibly instead of
// matching the text of an empty file.
QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

} // namespace

void TestReportEngine::newDatabaseHasDefaultTemplates()
{
    TestDb db(false);
    Td& td = db.open();
    QList<int> codes;
    fb::Cursor c = td.db.query(QStringLiteral("SELECT ID, CODE, REPORT FROM FILES ORDER BY CODE"));
    while (c.next()) {
        // Each FILES row must have ID equal to CODE and must decode to non-empty text; the failure
        // message names the code.
        QCOMPARE(c.value(0).toInt(), c.value(1).toInt());
        QString text;
        QVERIFY2(DecodeTemplate(c.value(2).toByteArray(), &text), qPrintable(c.value(1).toString()));
        QVERIFY(!text.isEmpty());
        codes << c.value(1).toInt();
    }
    // ORDER BY CODE makes the list ascending, so the service protocol code 31 comes before the
    // hundreds.
    QCOMPARE(codes, (QList<int>{31, 101, 102, 103, 104, 105, 106, 107, 108, 109}));
}

// The paper the shop hands out most: every figure right to the stotinka, as text.
void TestReportEngine::demoInvoiceAsPdf()
{
    TestDb db(true);
    Td& td = db.open();
    td.LoadPricePolicy();
    const int id = soldDocument(td);
    // A customer name that is also HTML: it must print as written.
    td.db.execute(QStringLiteral("UPDATE CUST SET NM=? WHERE ID=(SELECT CUSTID FROM DOC WHERE ID=?)"),
                  {QStringLiteral("Смит & Син <ООД>"), id});
    ReportData data;
    QVERIFY(LoadDocumentData(td, id, &data));

    ReportEngine engine;
    // prepare fills and lays out the template; fillError stays empty when the fill succeeded.
    engine.setTemplateText(QString::fromUtf8(DefaultTemplate(102)));
    engine.setData(data);
    engine.prepare();
    QVERIFY(engine.fillError().isEmpty());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("invoice.pdf"));
    QVERIFY(engine.exportPdf(pdf));
    const QString text = pdfText(pdf);

    // Totals computed here from the items, not from the engine's record: the base is the
    // sum of the line amounts as printed.
    long double net = 0;
    QStringList names;
    fb::Cursor items = td.db.query(QStringLiteral("SELECT KTBGL, NAME FROM DOC_ITEMS(?)"), {id});
    while (items.next()) {
        // Each line amount is rounded before it is summed, and the sum is rounded again. Two lines
        // of 10.004 give 10.00 + 10.00 = 20.00, whereas summing first would give 20.008 and then
        // 20.01.
        net += RoundMoney(items.value(0).toDouble());
        names << items.value(1).toString();
    }
    QVERIFY(names.size() >= 2);
    const double bgl = RoundMoney(net);
    // VAT is 20% of the rounded base, computed in long double and rounded again, and the total
    // adds the two rounded figures. For example, a base of 100.03 gives VAT 20.01 (from 20.006)
    // and a total of 120.04.
    const double vat = RoundMoney(static_cast<long double>(bgl) * 0.2L);
    const double total = bgl + vat;

    // The invoice heading, the number padded to ten digits, the whoami settings 01 to 04 and 09,
    // the edited customer name, the address, the three amounts with the currency, the total in
    // words and the payment method.
    const QStringList expected = {QStringLiteral("ФАКТУРА"),
                                  QStringLiteral("0000000001"),
                                  td.ConfigGet(QStringLiteral("whoami"), QStringLiteral("01")),
                                  td.ConfigGet(QStringLiteral("whoami"), QStringLiteral("02")),
                                  td.ConfigGet(QStringLiteral("whoami"), QStringLiteral("03")),
                                  td.ConfigGet(QStringLiteral("whoami"), QStringLiteral("04")),
                                  td.ConfigGet(QStringLiteral("whoami"), QStringLiteral("09")),
                                  QStringLiteral("Смит & Син <ООД>"),
                                  QStringLiteral("София, бул. България 58"),
                                  money(bgl) + QStringLiteral(" лв."),
                                  money(vat) + QStringLiteral(" лв."),
                                  money(total) + QStringLiteral(" лв."),
                                  AmountInWords(total),
                                  QStringLiteral("по банков път")};
    // Item names are checked as well, so every line of the document must have reached the PDF.
    for (const QString& e : expected + names)
        QVERIFY2(text.contains(e), qPrintable(e + QStringLiteral(" not in: ") + text));
    // No watermark mode was set, and the plain print must carry neither mark.
    QVERIFY(!text.contains(QStringLiteral("ОРИГИНАЛ")));
    QVERIFY(!text.contains(QStringLiteral("КОПИЕ")));

    // Real text in embedded fonts.
    QProcess fonts;
    // pdffonts prints two header lines and then one line per font. Requiring more than two lines
    // demands at least one font, and each font line must contain " yes " in its flag columns, such
    // as the emb column.
    fonts.start(QStringLiteral("pdffonts"), {pdf});
    QVERIFY(fonts.waitForFinished(30000));
    const QStringList lines =
        QString::fromUtf8(fonts.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.size() > 2);
    for (const QString& line : lines.mid(2))
        QVERIFY2(line.contains(QStringLiteral(" yes ")), qPrintable(line));
}

// Renders six default templates in each of the three modes: mode 1 must add only the original
// mark, mode 2 only the copy mark, and mode 0 neither. The data is set once and prepare follows
// every template and mode change, so one engine serves all eighteen exports.
void TestReportEngine::watermarkOnlyInMarkedPrints()
{
    TestDb db(true);
    Td& td = db.open();
    QTemporaryDir dir;
    ReportEngine engine;
    engine.setData(invoiceData(td));
    for (int code : {101, 102, 103, 104, 105, 106}) {
        engine.setTemplateText(QString::fromUtf8(DefaultTemplate(code)));
        for (int mode : {0, 1, 2}) {
            engine.setWatermarkMode(mode);
            engine.prepare();
            // Names such as 102-1.pdf keep each export apart in the one folder.
            const QString pdf = dir.filePath(QStringLiteral("%1-%2.pdf").arg(code).arg(mode));
            QVERIFY(engine.exportPdf(pdf));
            const QString text = pdfText(pdf);
            QCOMPARE(text.contains(QStringLiteral("ОРИГИНАЛ")), mode == 1);
            QCOMPARE(text.contains(QStringLiteral("КОПИЕ")), mode == 2);
        }
    }
}

// The RTF is checked twice. First its raw header and table control words are checked, which needs
// no tool. Then the text unrtf reads from it is checked; that step is skipped when unrtf is not
// installed.
void TestReportEngine::rtfOpensInAReader()
{
    TestDb db(true);
    Td& td = db.open();
    const ReportData data = invoiceData(td);
    ReportEngine engine;
    engine.setTemplateText(QString::fromUtf8(DefaultTemplate(102)));
    engine.setData(data);
    engine.prepare();
    QTemporaryDir dir;
    const QString rtf = dir.filePath(QStringLiteral("qub.rtf"));
    QVERIFY(engine.exportRtf(rtf));
    const QString raw = readFile(rtf);
    QVERIFY(raw.startsWith(QStringLiteral("{\\rtf1")));
    // \trowd starts an RTF table row and \cellx sets a cell's right edge, so their presence means
    // real tables were written.
    QVERIFY(raw.contains(QStringLiteral("\\trowd")) && raw.contains(QStringLiteral("\\cellx")));

    if (QStandardPaths::findExecutable(QStringLiteral("unrtf")).isEmpty())
        QSKIP("unrtf is not installed");
    // Setting QUB_KEEP_RTF to a path keeps a copy of the export to open by hand, because the
    // temporary folder is removed at the end of the test.
    if (!qEnvironmentVariableIsEmpty("QUB_KEEP_RTF"))
        QFile::copy(rtf, qEnvironmentVariable("QUB_KEEP_RTF"));
    bool tables = false;
    const QString text = rtfText(rtf, &tables);
    QVERIFY(tables);
    // The expected texts come from the loaded data itself: who[1], the customer name, the total
    // with two decimals, the total in words, and each detail row's name.
    QStringList expected = {QStringLiteral("ФАКТУРА"), data.who[1],
                            data.master.value(QStringLiteral("CUST_NM")).toString(),
                            money(data.master.value(QStringLiteral("_ALL")).toDouble()),
                            data.master.value(QStringLiteral("_SLOVOM")).toString()};
    for (const ReportRecord& row : data.detail)
        expected << row.value(QStringLiteral("NAME")).toString();
    for (const QString& e : expected)
        QVERIFY2(text.contains(e), qPrintable(e + QStringLiteral(" not in: ") + text));
}

// Each page becomes its own file, named by adding _1, _2 and so on before the extension. 1240 by
// 1754 pixels is 8.27 by 11.69 inches times 150.
void TestReportEngine::jpegOneImagePerPage()
{
    QTemporaryDir dir;
    ReportEngine engine;
    engine.setTemplateText(QStringLiteral("<p>one</p><p style=\"page-break-before: always\">two</p>"
                                          "<p style=\"page-break-before: always\">three</p>"));
    engine.prepare();
    // Each page-break-before starts a new page, so three paragraphs give three pages.
    QCOMPARE(engine.pageCount(), 3);
    const QStringList files = engine.exportJpeg(dir.filePath(QStringLiteral("qub.jpg")));
    QCOMPARE(files, (QStringList{dir.filePath(QStringLiteral("qub_1.jpg")), dir.filePath(QStringLiteral("qub_2.jpg")),
                                 dir.filePath(QStringLiteral("qub_3.jpg"))}));
    for (const QString& f : files) {
        const QImage image(f);
        QCOMPARE(image.size(), QSize(1240, 1754)); // A4 at 150 dpi
    }
    // An export of several pages never writes the name it was given.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("qub.jpg"))));

    engine.setTemplateText(QString());
    engine.prepare();
    QCOMPARE(engine.pageCount(), 1); // an empty template is an empty page
    // A single page keeps the given name, without the _1 suffix.
    QCOMPARE(engine.exportJpeg(dir.filePath(QStringLiteral("empty.jpg"))),
             QStringList{dir.filePath(QStringLiteral("empty.jpg"))});
    QString error;
    // A folder that does not exist gives an empty list and fills the error text.
    QVERIFY(engine.exportJpeg(dir.filePath(QStringLiteral("no/such/folder/x.jpg")), &error).isEmpty());
    QVERIFY(!error.isEmpty());

    // "%1", "%2" and "'" in the folder and the name are kept as they are.
    const QString folder = dir.filePath(QStringLiteral("Оферти %2 '50%1'"));
    QVERIFY(QDir().mkpath(folder));
    engine.setTemplateText(QStringLiteral("<p>one</p><p style=\"page-break-before: always\">two</p>"));
    engine.prepare();
    // The suffix goes before .jpg and the %1 already in the name stays, so "оферта %1.jpg" yields
    // "оферта %1_1.jpg" and "оферта %1_2.jpg".
    const QStringList named = engine.exportJpeg(folder + QStringLiteral("/оферта %1.jpg"));
    QCOMPARE(named,
             (QStringList{folder + QStringLiteral("/оферта %1_1.jpg"), folder + QStringLiteral("/оферта %1_2.jpg")}));
    for (const QString& f : named)
        QVERIFY2(QFile::exists(f), qPrintable(f));
}

// A file named by TemplateFileName in the given folder is used in place of the FILES row, and the
// FILES row is left unchanged.
void TestReportEngine::templateFileWinsOverFiles()
{
    TestDb db(false);
    Td& td = db.open();
    QTemporaryDir dir;
    QFile file(TemplateFileName(101, dir.path()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<p>из файла {{who1}}</p>");
    file.close();
    ReportEngine engine;
    LoadTemplate(td, engine, 101, dir.path());
    QCOMPARE(engine.templateText(), QStringLiteral("<p>из файла {{who1}}</p>"));
    // FILES keeps its own template.
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT REPORT FROM FILES WHERE CODE=101")).toByteArray(),
             DefaultTemplate(101));
}

// With no file present, LoadTemplate takes the FILES template and writes it out as 00000102.frx.
// From then on the file is read, so a later change in FILES has no effect.
void TestReportEngine::templateFromFilesIsWrittenToFile()
{
    TestDb db(false);
    Td& td = db.open();
    QTemporaryDir dir;
    ReportEngine engine;
    LoadTemplate(td, engine, 102, dir.path());
    QCOMPARE(engine.templateText(), QString::fromUtf8(DefaultTemplate(102)));
    const QString file = dir.filePath(QStringLiteral("00000102.frx"));
    QCOMPARE(readFile(file), QString::fromUtf8(DefaultTemplate(102)));

    // From now on the file is used, whatever FILES holds.
    td.db.execute(QStringLiteral("UPDATE FILES SET REPORT=? WHERE CODE=102"), {QByteArray("<p>changed</p>")});
    LoadTemplate(td, engine, 102, dir.path());
    QCOMPARE(engine.templateText(), QString::fromUtf8(DefaultTemplate(102)));
}

// A negative code with no FILES row: LoadTemplate adds a row whose ID and CODE are both -103 and
// whose REPORT is null, creates an empty 10000103.frx and clears the engine's template. The empty
// template prepares to one page, and ui.shown stays empty.
void TestReportEngine::newCodeAppendsFilesRow()
{
    TestDb db(false);
    Td& td = db.open();
    ScriptedInteraction ui;
    QTemporaryDir dir;
    ReportEngine engine;
    // Left-over text proves that LoadTemplate replaces the engine's template even when the new
    // template is empty.
    engine.setTemplateText(QStringLiteral("<p>left over</p>"));
    LoadTemplate(td, engine, -103, dir.path());
    QVERIFY(engine.templateText().isEmpty());
    // QueryList returns the row's columns as text, in SELECT order.
    const TextList row = td.QueryList(QStringLiteral("SELECT ID, CODE, REPORT FROM FILES WHERE CODE=-103"), false);
    QCOMPARE(row.texts.value(0), QStringLiteral("-103"));
    QCOMPARE(row.texts.value(1), QStringLiteral("-103"));
    QVERIFY(td.QueryValue(QStringLiteral("SELECT REPORT FROM FILES WHERE CODE=-103")).isNull());
    const QString file = dir.filePath(QStringLiteral("10000103.frx"));
    QVERIFY(QFile::exists(file));
    QCOMPARE(QFileInfo(file).size(), 0);
    engine.prepare();
    QCOMPARE(engine.pageCount(), 1);
    QVERIFY(ui.shown.isEmpty());
}

// A FILES row in the old engine's XML format cannot be decoded. LoadTemplate then gives an empty
// template, the 00000104.frx path holds no bytes, ui.shown stays empty, and the stored bytes in
// FILES are kept as they were.
void TestReportEngine::unreadableStoredTemplateIsCleared()
{
    TestDb db(false);
    Td& td = db.open();
    ScriptedInteraction ui;
    const QByteArray old("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport "
                         "Version=\"3.20\"><TfrxReportPage/></TfrxReport>");
    td.db.execute(QStringLiteral("UPDATE FILES SET REPORT=? WHERE CODE=104"), {old});
    QTemporaryDir dir;
    ReportEngine engine;
    LoadTemplate(td, engine, 104, dir.path());
    QVERIFY(engine.templateText().isEmpty());
    QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("00000104.frx"))).size(), 0);
    QVERIFY(ui.shown.isEmpty());
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT REPORT FROM FILES WHERE CODE=104")).toByteArray(), old);

    // A template file the engine cannot read gives an empty page and is left alone.
    QFile bad(TemplateFileName(105, dir.path()));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(old);
    bad.close();
    LoadTemplate(td, engine, 105, dir.path());
    QVERIFY(engine.templateText().isEmpty());
    // The unreadable file still holds its bytes after LoadTemplate.
    QCOMPARE(readFile(bad.fileName()).toUtf8(), old);
}

// LoadQueryData accepts any SELECT. The first row becomes master, with the query's column names in
// order, and detail stays empty. ORDER BY NUM puts number 1 first even though it was inserted
// second, so the protocol must show that row's customer and not the other one.
void TestReportEngine::queryMasterIsTheFirstRow()
{
    TestDb db(false);
    Td& td = db.open();
    td.db.execute(QStringLiteral("INSERT INTO SERVICE (NUM, D1, CUST, PRC) VALUES (2, ?, 'Втори', 10)"),
                  {QDateTime(QDate(2025, 1, 31), QTime(23, 30))});
    td.db.execute(QStringLiteral("INSERT INTO SERVICE (NUM, D1, CUST, PRC) VALUES (1, ?, 'Първи', 45.5)"),
                  {QDateTime(QDate(2025, 1, 30), QTime(9, 0))});
    ReportData data;
    QVERIFY(LoadQueryData(td, QStringLiteral("SELECT * FROM SERVICE ORDER BY NUM"), &data));
    QCOMPARE(data.master.names,
             (QStringList{"ID", "NUM", "D1", "D2", "CUST", "COMP", "FAIL", "SERN", "NOTE", "PRC", "CURR"}));
    QCOMPARE(data.master.value(QStringLiteral("CUST")).toString(), QStringLiteral("Първи"));
    QVERIFY(data.detail.isEmpty());

    ReportEngine engine;
    engine.setTemplateText(QString::fromUtf8(DefaultTemplate(31)));
    engine.setData(data);
    engine.prepare();
    const QString text = engine.document().toPlainText();
    QVERIFY2(text.contains(QStringLiteral("Първи")) && !text.contains(QStringLiteral("Втори")), qPrintable(text));
    // D1 prints as day.month.year, hour:minute followed by the hour abbreviation, and PRC prints
    // with two decimals and the currency.
    QVERIFY(text.contains(QStringLiteral("30.01.2025, 09:00 ч.")));
    QVERIFY(text.contains(QStringLiteral("45.50 лв.")));

    // A query with no rows returns false, yet master's 11 column names are still filled. A query
    // that fails throws fb::Error instead of returning false.
    QVERIFY(!LoadQueryData(td, QStringLiteral("SELECT * FROM SERVICE WHERE ID=-1"), &data));
    QCOMPARE(data.master.names.size(), 11);
    QVERIFY_THROWS_EXCEPTION(fb::Error, LoadQueryData(td, QStringLiteral("SELECT * FROM NO_SUCH_TABLE"), &data));
}

// An apostrophe and an ampersand in the company setting must pass through LoadWhoAmI and the
// template as plain text, with no HTML escapes left visible.
void TestReportEngine::companyTextWithQuote()
{
    TestDb db(false);
    Td& td = db.open();
    // Stored by hand: the program's own dialog turns apostrophes into double quotes.
    td.db.execute(QStringLiteral("INSERT INTO CONFIG (SECTION, KEYWORD, VALUE1) VALUES ('whoami', '01', ?)"),
                  {QStringLiteral("Д'Артанян & синове")});
    ReportData data;
    // who[1] receives the whoami '01' value, the one {{who1}} prints.
    data.who = LoadWhoAmI(td);
    QCOMPARE(data.who[1], QStringLiteral("Д'Артанян & синове"));
    ReportEngine engine;
    engine.setTemplateText(QStringLiteral("<p>{{who1}}</p>"));
    engine.setData(data);
    engine.prepare();
    QCOMPARE(engine.document().toPlainText(), QStringLiteral("Д'Артанян & синове"));
}

// With a picture file set, the document holds two images, both named qub-picture, and the RTF
// embeds them. With a file that does not exist, only the template's own none.png source remains
// and the empty sources give no image.
void TestReportEngine::pictures()
{
    QTemporaryDir dir;
    const QString jpg = dir.filePath(QStringLiteral("qub.jpg"));
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    // Saving as JPG needs Qt's JPEG image plugin; the check stops the test if the save fails.
    QVERIFY(logo.save(jpg, "JPG"));

    const QString tmpl = QStringLiteral("<p><img name=\"picture1\" src=\"\" width=\"80\"/>"
                                        "<img id='Picture11' src='none.png'/><img name=\"picture2\" src=\"\"/>x</p>");
    // Collects the name of every image fragment in the laid-out document, in document order.
    auto images = [](const ReportEngine& engine) {
        QStringList names;
        for (QTextBlock b = engine.document().begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat())
                    names << it.fragment().charFormat().toImageFormat().name();
        return names;
    };
    ReportEngine engine;
    engine.setTemplateText(tmpl);
    engine.setPictureFile(jpg);
    engine.prepare();
    QCOMPARE(images(engine), (QStringList{"qub-picture", "qub-picture"}));
    const QString rtf = dir.filePath(QStringLiteral("p.rtf"));
    QVERIFY(engine.exportRtf(rtf));
    // \pngblip means the picture is stored in the RTF as PNG data, even though the source file is
    // a JPEG.
    QVERIFY(readFile(rtf).contains(QStringLiteral("\\pngblip")));

    // Without the file the pictures keep what the template holds; an empty source shows nothing.
    engine.setPictureFile(dir.filePath(QStringLiteral("missing.jpg")));
    engine.prepare();
    QCOMPARE(images(engine), QStringList{"none.png"});
}

QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
