/*
 * Tests how documents, invoices, service protocols and printed papers handle the move from leva to
 * euro, in Firebird databases made with and without the per-document currency columns. Some cases
 * build database files directly through fb::Connection and print them by running the copied qubctl
 * tool into PDFs whose text is read back. Others open a TestDb and call the program's document
 * functions through a Td. initTestCase must run first: it copies qubctl into m_dir and builds the
 * shared old database that oldDatabasePrintsAsBefore prints and then inspects. ScriptedInteraction
 * objects answer and record the dialogs that the code under test raises, and amounts are checked
 * against worked figures and recomputed in whole cents.
 */
#include "data/amount_in_words.h"
#include "data/currency.h"
#include "data/format.h"
#include "data/money.h"
#include "data/td.h"
#include "db/schema.h"
#include "documents/doc_operations.h"
#include "documents/doc_record.h"
#include "documents/document_lists.h"
#include "documents/invoice_register.h"
#include "element_price.h"
#include "pdf_text.h"
#include "printing/default_templates.h"
#include "printing/report_data.h"
#include "printing/report_engine.h"
#include "rates/ui/rate_commands.h"
#include "scripted_interaction.h"
#include "service/service_protocols.h"
#include "testdb.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <cmath>

// The shop's leva past and its euro present side by side: a database made before
// documents recorded their currency, its papers, euro papers and the switch between.
class TestEuroPapers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void oldDatabasePrintsAsBefore_data();
    void oldDatabasePrintsAsBefore();
    void euroInvoiceAddsUp();
    void upgradeRefusedChangesNothing();
    void levaAdvanceDeductedInEuro();
    void firstPaperAfterTheSwitchIsInEuro();
    void todayRateInEuro();
    void newDocumentsTakeTheirDaysCurrency();
    void bulkLinesMultiplyOut();
    void serviceProtocolsKnowTheirCurrency();
    void switchDayHeld_data();
    void switchDayHeld();
    void demoShopRecomputes();

private:
    // Prints paper `code` of document `id` from database `db` through qubctl and stores the PDF's
    // text in *text. Returns qubctl's exit status, where 0 is success.
    int print(const QString& db, int code, int id, QString* text);
    // Holds the qubctl copy, the PDFs and every database file made by these cases; QTemporaryDir
    // removes it when the test object goes away.
    QTemporaryDir m_dir;
    // Path of the qubctl copy inside m_dir. It is empty if copying failed, and initTestCase stops
    // the run in that case.
    QString m_qubctl;
    // The database in the old layout built once by initTestCase. oldDatabasePrintsAsBefore opens
    // it for every data row, so the upgrade that printing triggers has already run on later rows.
    QString m_oldDb;
};

namespace {

// SYSDBA with an empty password. It is used for every direct connection and for every Td in these
// cases.
const fb::Credentials kUser{QStringLiteral("SYSDBA"), QString()};

// What the program before this database change wrote for a sold leva document (its items
// first: once the document holds its invoice numbers, its items stay as they are).
const char* const kLegacyDocument[] = {
    "INSERT INTO CONFIG (SECTION, KEYWORD, VALUE1) VALUES ('whoami', '01', 'Компютри Витоша ООД')",
    "INSERT INTO CONFIG (SECTION, KEYWORD, VALUE1) VALUES ('whoami', '02', 'BG204111222')",
    "INSERT INTO CONFIG (SECTION, KEYWORD, VALUE1) VALUES ('whoami', '03', '204111222')",
    "INSERT INTO CONFIG (SECTION, KEYWORD, VALUE1) VALUES ('whoami', '04', 'София, бул. България 1')",
    "INSERT INTO CONFIG (SECTION, KEYWORD, VALUE1) VALUES ('whoami', '05', 'Георги Димитров')",
    "INSERT INTO CONFIG (SECTION, KEYWORD, VALUE1) VALUES ('PRICE_POLICY', 'pp_0_taxRatio', '20')",
    "INSERT INTO CUST (ID, NUM, NM, DN, BS, ADDRESS, MOL1) VALUES (7, '0007', 'Стройинвест ЕООД', '201234567', "
    "'BG201234567', 'Пловдив, ул. Гладстон 5', 'Петър Иванов')",
    "INSERT INTO TXT (ID, NN, LVL, TEXT) VALUES (501, 0, 3, 'Лаптоп Lenovo ThinkPad E14')",
    "INSERT INTO TXT (ID, NN, LVL, TEXT) VALUES (502, 0, 3, 'Мишка Logitech M185')",
    "INSERT INTO TXT (ID, NN, LVL, TEXT) VALUES (503, 0, 3, 'Инсталиране на операционна система')",
    "INSERT INTO ITEM (ID, DOCID, TID, KTQTY, KTPRC, KTRAT, KTBGL, SERIAL, WR1, WR2) VALUES (901, 41, 501, 1, "
    "689.50, 1.71234, 1180.66, 'PF4XK2', '24 месеца', '12 месеца')",
    "INSERT INTO ITEM (ID, DOCID, TID, KTQTY, KTPRC, KTRAT, KTBGL, SERIAL, WR1, WR2) VALUES (902, 41, 502, 2, "
    "14.20, 1.71234, 48.63, '', '12 месеца', '12 месеца')",
    "INSERT INTO ITEM (ID, DOCID, TID, KTQTY, KTPRC, KTRAT, KTBGL, SERIAL, WR1, WR2) VALUES (903, 41, 503, 1, "
    "23.76, 1.71234, 40.69, '', '', '')",
    "INSERT INTO DOC (ID, DOCTYPE, DOCNUM, DOCDATE, DOCTEXT, NOTE, CUSTID, FSALE, PAYCURR, PAYSUM, NOFF, DOFF, NINV, "
    "DINV, NWAR, DWAR, NPRO, DPRO, NCCB1, DCCB1, NCCB2, DCCB2, PAYWAY, PAYWAY1, PAYWAY2) VALUES (41, 0, 41, "
    "'2025-06-10', 'Лаптоп за офиса', 'Доставка до офиса', 7, 1, 'BGN', 1523.96, 41, '2025-06-10', 120, "
    "'2025-06-12', 33, '2025-06-12', 12, '2025-06-12', 118, '2025-06-05', 121, '2025-06-20', 'bank', 'cash', "
    "'bank')",
};

// A database as the program made it before documents recorded their currency: the
// same tables without the currency columns and settings.
void makeOldDatabase(const QString& path)
{
    // Creates the current full schema first; the lines below then strip out what the older layout
    // lacked.
    CreateDatabase(path, kUser, false, DefaultTemplates());
    fb::Connection db;
    db.open(path, kUser);
    // Nor had it the invoice register.
    DropInvoiceRegister(db);
    // Drops the per-document currency columns and all 'currency' settings, so the file looks as if
    // it came from before documents recorded their currency.
    for (const char* sql : {"ALTER TABLE DOC DROP CURR", "ALTER TABLE DOC DROP ADVCURR", "ALTER TABLE DOC DROP ADVNET",
                            "DELETE FROM CONFIG WHERE SECTION='currency'"})
        db.execute(QString::fromUtf8(sql));
    // Commits the schema changes before the legacy rows go in, so the inserts run against the
    // altered DOC table.
    db.commit();
    // The legacy rows name no currency columns, so they fit this stripped layout as well as the
    // full one.
    for (const char* sql : kLegacyDocument)
        db.execute(QString::fromUtf8(sql));
    db.commit();
    db.close();
}

// Tells whether table DOC has a field of this name in Firebird's system catalogue. Only DOC is
// searched, and the name must be given as stored, that is upper case for unquoted identifiers such
// as CURR.
bool hasColumn(fb::Connection& db, const char* column)
{
    fb::Cursor c = db.query(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS "
                                           "WHERE RDB$RELATION_NAME='DOC' AND RDB$FIELD_NAME='%1'")
                                .arg(QLatin1String(column)));
    return c.next() && c.value(0).toInt() > 0;
}

// Parses text with ParseNumber. Because v starts at 0, that value is returned wherever ParseNumber
// leaves it untouched.
double number(const QString& text)
{
    double v = 0;
    ParseNumber(text, &v);
    return v;
}

// The text between two markers of a paper.
double amountAfter(const QString& text, const QString& label, const QString& sign)
{
    // Matches the label, one space, a number with exactly two decimals and an optional minus, one
    // space, then the sign. For example "Сума за плащане 208.94 €" gives 208.94. If there is no
    // match the function returns -1, which fails any comparison with a real amount.
    const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral(" (-?\\d+\\.\\d\\d) ") +
                                QRegularExpression::escape(sign));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? number(m.captured(1)) : -1;
}

} // namespace

void TestEuroPapers::initTestCase()
{
    // Runs once before all cases: every qubctl run in print() uses this copy.
    m_qubctl = CopyQubctlInto(m_dir.path());
    QVERIFY2(!m_qubctl.isEmpty(), "qubctl could not be copied into the test folder");
    m_oldDb = m_dir.filePath(QStringLiteral("old.fdb"));
    // Built here once and shared, so the reference comparison always sees the same legacy document
    // 41.
    makeOldDatabase(m_oldDb);
}

int TestEuroPapers::print(const QString& db, int code, int id, QString* text)
{
    // Each paper gets its own file named by code and id, so printing one paper never overwrites
    // the PDF of another.
    const QString pdf = m_dir.filePath(QStringLiteral("paper_%1_%2.pdf").arg(code).arg(id));
    const QubctlRun run = RunQubctl(m_qubctl, {QStringLiteral("print"), QStringLiteral("--database"), db,
                                               QStringLiteral("--code"), QString::number(code), QStringLiteral("--id"),
                                               QString::number(id), QStringLiteral("--pdf"), pdf});
    // On failure qubctl's error output is written to the test log. The PDF text is still read, so
    // the caller sees both the status and whatever was produced.
    if (run.status != 0)
        qWarning("%s", qPrintable(run.err));
    *text = PdfText(pdf);
    return run.status;
}

// pdftotext of each paper of document 41 as the program printed it before documents
// recorded their currency.
#include "europapers_reference.inc"

// One row per reference paper, named by its code. Whitespace in the reference is collapsed with
// simplified() before it is compared.
void TestEuroPapers::oldDatabasePrintsAsBefore_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("before");
    for (const auto& [code, text] : kPrintedBefore)
        QTest::newRow(QByteArray::number(code)) << code << QString::fromUtf8(text).simplified();
}

void TestEuroPapers::oldDatabasePrintsAsBefore()
{
    QFETCH(int, code);
    QFETCH(QString, before);
    QString text;
    // Printing through qubctl opens the old file, and opening it is what upgrades it; the checks
    // after the text comparison rely on that.
    QCOMPARE(print(m_oldDb, code, 41, &text), 0);
    // The text must match the reference exactly, so the upgrade must not change even one character
    // of the leva papers.
    QCOMPARE(text, before);

    // Opening it added the currency, and the document there is a leva document.
    fb::Connection db;
    db.open(m_oldDb, kUser);
    // CURR now exists, which shows the earlier print upgraded the file in place.
    QVERIFY(hasColumn(db, "CURR"));
    fb::Cursor c = db.query(QStringLiteral("SELECT CURR, ADVCURR FROM DOC WHERE ID=41"));
    QVERIFY(c.next());
    // The legacy document is labelled as leva, and it has no advance currency because it had no
    // advance recorded in one.
    QCOMPARE(c.value(0).toString(), QStringLiteral("BGN"));
    QVERIFY(c.value(1).isNull());
}

void TestEuroPapers::euroInvoiceAddsUp()
{
    const QString path = m_dir.filePath(QStringLiteral("euro.fdb"));
    // A fresh database in the current layout, which already has the currency columns, so document
    // 42 can set CURR directly.
    CreateDatabase(path, kUser, false, DefaultTemplates());
    {
        fb::Connection db;
        db.open(path, kUser);
        for (const char* sql : kLegacyDocument)
            db.execute(QString::fromUtf8(sql));
        // 1.25 dollars for a euro: the items keep 0.8 euro for a dollar.
        const double rate = static_cast<double>(1.0L / 1.25L);
        // Each euro line: element, quantity and dollar unit price. Stored amounts are 1×125×0.8 =
        // 100.00, 2×31.25×0.8 = 50.00 and 3×10.05×0.8 = 24.12, which add up to 174.12.
        const struct {
            int tid;
            double qty, usd;
        } lines[] = {{501, 1, 125.00}, {502, 2, 31.25}, {503, 3, 10.05}};
        for (const auto& l : lines)
            db.execute(QStringLiteral("INSERT INTO ITEM (DOCID, TID, KTQTY, KTPRC, KTRAT, KTBGL) VALUES (42, ?, ?, "
                                      "?, ?, ?)"),
                       {l.tid, l.qty, l.usd, rate, RoundMoney(l.qty * l.usd * rate)});
        // PAYSUM 208.94 is 174.12 plus 20 % VAT (34.824 rounds to 34.82). The document is dated in
        // 2026 and marked EUR in both CURR and PAYCURR.
        db.execute(QStringLiteral(
            "INSERT INTO DOC (ID, DOCTYPE, DOCNUM, DOCDATE, DOCTEXT, CUSTID, FSALE, PAYCURR, PAYSUM, NINV, DINV, "
            "PAYWAY, CURR) VALUES (42, 0, 42, '2026-02-10', 'Работно място', 7, 1, 'EUR', 208.94, 122, "
            "'2026-02-10', 'bank', 'EUR')"));
        db.commit();
    }
    QString text;
    // Paper 102 is printed for the euro document. No leva sign or word may appear, and the
    // unit-price column heading must show the euro sign.
    QCOMPARE(print(path, 102, 42, &text), 0);
    QVERIFY2(!text.contains(QStringLiteral("лв")) && !text.contains(QStringLiteral("лева")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Ед. цена, €")), qPrintable(text));

    // Each item row: quantity, unit price, amount; their amounts add up to the base.
    const QRegularExpression row(QStringLiteral("бр\\. (\\d+) (\\d+\\.\\d+) (\\d+\\.\\d\\d)"));
    long double lines = 0;
    int rows = 0;
    for (auto it = row.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const double amount = number(m.captured(3));
        // Recomputes each row from its printed figures in long double and rounds to money, so a
        // rounding error in any row fails here.
        QCOMPARE(RoundMoney(number(m.captured(1)) * static_cast<long double>(number(m.captured(2)))), amount);
        lines += amount;
        ++rows;
    }
    // All three items must have printed as rows that the pattern recognises.
    QCOMPARE(rows, 3);
    const double base = amountAfter(text, QStringLiteral("Данъчна основа"), QStringLiteral("€"));
    const double vat = amountAfter(text, QStringLiteral("Начислен ДДС"), QStringLiteral("€"));
    const double total = amountAfter(text, QStringLiteral("Сума за плащане"), QStringLiteral("€"));
    QCOMPARE(base, RoundMoney(lines));
    QCOMPARE(base, 174.12);
    // VAT is 20 % of the printed base, 174.12 × 0.2 = 34.824, which rounds to 34.82, and the total
    // is 208.94.
    QCOMPARE(vat, RoundMoney(base * 0.2L));
    QCOMPARE(total, RoundMoney(static_cast<long double>(base) + vat));
    // The amount in words is derived from the printed total and also checked literally for 208.94.
    QVERIFY2(text.contains(AmountInWordsEuro(total)), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("двеста и осем евро и 94 цента")));

    // A leva document of the same database still prints in leva.
    QCOMPARE(print(path, 102, 41, &text), 0);
    QVERIFY2(text.contains(QStringLiteral("Сума за плащане 1523.98 лв.")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("€")));
}

void TestEuroPapers::upgradeRefusedChangesNothing()
{
    const QString path = m_dir.filePath(QStringLiteral("locked.fdb"));
    // A separate file in the old layout, so the failed upgrade cannot spoil m_oldDb.
    makeOldDatabase(path);
    {
        // A setting in the way: the upgrade fails half-way through its statements.
        fb::Connection db;
        db.open(path, kUser);
        // A 'currency' setting with a bad value already exists, so the upgrade meets it part-way
        // through its statements and fails.
        db.execute(QStringLiteral("INSERT INTO CONFIG (SECTION, KEYWORD, VALUE1) VALUES ('currency', 'since', 'x')"));
        db.commit();
    }
    // Created outside the inner scope so that the messages it records are still readable after the
    // Td is gone.
    ScriptedInteraction ui;
    {
        // The Td lives only in this scope, so it is gone before the file is reopened below.
        Td td;
        td.setCredentials(kUser);
        const Outcome opened = td.ConnectDatabase(path);
        // Reports the refusal through the interaction layer; ui records that message.
        Tell(opened);
        QVERIFY(!opened);
    }
    // The first recorded message must be the upgrade-refused text. If not, all messages are
    // printed, joined with '|'.
    QVERIFY2(!ui.messages.isEmpty() &&
                 ui.messages.first().startsWith(QStringLiteral("Базата данни не може да бъде обновена: ")),
             qPrintable(ui.messages.join(QLatin1Char('|'))));
    fb::Connection db;
    db.open(path, kUser);
    // Neither the currency column nor the advance-net column exists, and the single setting is
    // still there. So the statements that did run before the failure were undone too.
    QVERIFY(!hasColumn(db, "CURR"));
    QVERIFY(!hasColumn(db, "ADVNET"));
    fb::Cursor c = db.query(QStringLiteral("SELECT COUNT(*) FROM CONFIG WHERE SECTION='currency'"));
    QVERIFY(c.next());
    QCOMPARE(c.value(0).toInt(), 1);
}

void TestEuroPapers::levaAdvanceDeductedInEuro()
{
    // A database in the current layout with the default switch day.
    TestDb testDb(false, DefaultEuroSince());
    Td& td = testDb.open();
    ScriptedInteraction ui;
    td.ExecSql(QStringLiteral("INSERT INTO CONFIG (SECTION, KEYWORD, VALUE1) VALUES ('PRICE_POLICY', "
                              "'pp_0_taxRatio', '20')"));
    // Reloads the price policy so the 20 % tax ratio just stored takes effect.
    td.LoadPricePolicy();
    // An offer of December 2025 with its advance invoiced in leva.
    td.db.execute(QStringLiteral("INSERT INTO TXT (ID, NN, LVL, TEXT) VALUES (501, 0, 3, 'Сървър Dell T150')"));
    // One item at 1000 $ and 1.66 leva per dollar, stored as 1660 leva.
    td.db.execute(QStringLiteral("INSERT INTO ITEM (DOCID, TID, KTQTY, KTPRC, KTRAT, KTBGL) VALUES (50, 501, 1, "
                                 "1000, 1.66, 1660)"));
    // The offer and its advance invoice (NCCB1 130) are dated December 2025 and the document is
    // leva.
    td.db.execute(QStringLiteral(
        "INSERT INTO DOC (ID, DOCTYPE, DOCNUM, DOCDATE, DOCTEXT, NOFF, DOFF, NCCB1, DCCB1, CURR) VALUES (50, 0, 50, "
        "'2025-12-10', 'Сървър', 50, '2025-12-10', 130, '2025-12-10', 'BGN')"));
    // A rate of 1.25 dollars per euro, dated after the switch, so it counts as a euro rate for
    // today.
    td.db.execute(QStringLiteral("INSERT INTO RATIO (RDATE, RUSD) VALUES ('2026-01-02', 1.25)"));
    td.commitRetaining();
    // Today's rate is taken from RATIO, the same way the program reads it.
    td.TodayUsdRate = td.UsdRateAt(QDate::currentDate());
    QCOMPARE(double(td.TodayUsdRate), 1.25);

    // Recalculated after the switch: a euro document priced at today's euro rate.
    QVERIFY(RecalculateToday(td, 50));
    QCOMPARE(DocumentCurrency(td, 50), Currency::Euro);
    ReportData data;
    QVERIFY(LoadDocumentData(td, 50, &data));
    const ReportRecord& m = data.master;
    // _BGL holds the document's base in its own currency, here euro.
    QCOMPARE(m.value(QStringLiteral("_BGL")).toDouble(), 800.00);
    // The advance stated 20 % of 1660.00 leva = 332.00 leva; 332 / 1.95583 = 169.7489...
    QCOMPARE(m.value(QStringLiteral("ADVNET")).toDouble(), 332.00);
    QCOMPARE(m.value(QStringLiteral("_BGL_20")).toDouble(), 169.75);
    // 800.00 − 169.75 = 630.25 is what remains after the advance. VAT is 20 % of it, 126.05, and
    // 756.30 is to be paid.
    QCOMPARE(m.value(QStringLiteral("_BGL_80")).toDouble(), 630.25);
    QCOMPARE(m.value(QStringLiteral("_DDS_80")).toDouble(), 126.05);
    QCOMPARE(m.value(QStringLiteral("_ALL_80")).toDouble(), 756.30);
    QCOMPARE(m.value(QStringLiteral("_SLOVOM_80")).toString(),
             QStringLiteral("седемстотин петдесет и шест евро и 30 цента"));

    // The final invoice states the leva advance and its euro value.
    ReportEngine engine;
    // Template 106 is read from the database's FILES table and filled with the loaded data,
    // without going through qubctl.
    engine.loadTemplate(td.QueryValue(QStringLiteral("SELECT REPORT FROM FILES WHERE CODE=106")).toByteArray());
    engine.setData(data);
    engine.prepare();
    const QString html = engine.document().toPlainText();
    // The leva advance and its euro value must both appear, along with the remaining base and the
    // total in euro.
    QVERIFY2(html.contains(QStringLiteral("332.00 лв.")) && html.contains(QStringLiteral("169.75 €")) &&
                 html.contains(QStringLiteral("630.25 €")) && html.contains(QStringLiteral("756.30 €")),
             qPrintable(html));
}

namespace {

// Builds one paper in-process and returns its plain text with whitespace collapsed. It returns an
// empty string if the data cannot be loaded. LoadPaperData gets the code as given, while the
// template is looked up by its absolute value, so a negative code uses the same template as its
// positive one.
QString paperText(Td& td, int code, int docId)
{
    ReportData data;
    if (!LoadPaperData(td, code, docId, &data))
        return {};
    ReportEngine engine;
    engine.loadTemplate(
        td.QueryValue(QStringLiteral("SELECT REPORT FROM FILES WHERE CODE=%1").arg(std::abs(code))).toByteArray());
    engine.setData(data);
    engine.prepare();
    return engine.document().toPlainText().simplified();
}

} // namespace

// A leva sale of 2025 whose final invoice is issued in 2026 is invoiced in euro: its agreed
// price converted at exactly 1.95583, its leva advance deducted, the advance paper as issued.
// An unsold leva offer numbered after the switch is priced at the day's rate; a sale wholly
// invoiced in leva stays in leva.
void TestEuroPapers::firstPaperAfterTheSwitchIsInEuro()
{
    TestDb testDb(false, DefaultEuroSince());
    Td& td = testDb.open();
    ScriptedInteraction ui;
    // Sets the tax ratio on the loaded policy directly instead of storing a setting.
    td.pricePolicy.taxRatio = 20;
    td.db.execute(QStringLiteral("INSERT INTO TXT (ID, NN, LVL, TEXT) VALUES (501, 0, 3, 'Сървър Dell T150')"));
    // Three leva documents of 10 December 2025, each with 1000 $ at 1.66, that is 1660.00 лв.
    // Documents 60 and 62 are sold; 61 is an unsold offer (FSALE 0).
    for (int id : {60, 61, 62}) {
        td.db.execute(
            QStringLiteral("INSERT INTO DOC (ID, DOCTYPE, DOCNUM, DOCDATE, DOCTEXT, FSALE, CURR) VALUES (?, 0, "
                           "?, '2025-12-10', 'Сървър', ?, 'BGN')"),
            {id, id, id == 61 ? 0 : 1});
        td.db.execute(QStringLiteral("INSERT INTO ITEM (DOCID, TID, KTQTY, KTPRC, KTRAT, KTBGL) VALUES (?, 501, 1, "
                                     "1000, 1.66, 1660)"),
                      {id});
    }
    td.db.execute(QStringLiteral("INSERT INTO RATIO (RDATE, RUSD) VALUES ('2026-01-02', 1.25)"));
    td.commitRetaining();
    td.TodayUsdRate = td.UsdRateAt(QDate::currentDate());
    const QDate december(2025, 12, 10);
    // Document 62 is invoiced in full in December. An empty refusal means the invoice was issued.
    QCOMPARE(IssueInvoice(td, 62, InvoiceKind::Invoice, 0, december).refusal, QString());
    // Document 60 gets only an advance in December and stays a leva document.
    const InvoiceIssue advance = IssueInvoice(td, 60, InvoiceKind::Advance, 0, december);
    QCOMPARE(advance.refusal, QString());
    QCOMPARE(DocumentCurrency(td, 60), Currency::Leva);

    // The final invoice is issued on today's date, after the switch, which turns document 60 into
    // a euro document.
    const InvoiceIssue final = IssueInvoice(td, 60, InvoiceKind::Final);
    QCOMPARE(final.refusal, QString());
    QCOMPARE(DocumentCurrency(td, 60), Currency::Euro);
    // 1660.00 лв. / 1.95583 = 848.74 €; the advance 332.00 лв. = 169.75 €; 848.74 - 169.75
    // = 678.99 €, VAT 135.80 €, 814.79 € to pay.
    const std::optional<InvoiceRegisterRow> row = ReadInvoiceRegisterRow(td, final.number);
    QVERIFY(row && row->hasAmounts);
    QCOMPARE(row->currency, QStringLiteral("EUR"));
    QCOMPARE(row->base, 678.99);
    QCOMPARE(row->vat, 135.80);
    QCOMPARE(row->total, 814.79);
    const QString finalPaper = paperText(td, 106, 60);
    QVERIFY2(finalPaper.contains(QStringLiteral("848.74")) && finalPaper.contains(QStringLiteral("332.00 лв.")) &&
                 finalPaper.contains(QStringLiteral("169.75 €")) && finalPaper.contains(QStringLiteral("814.79 €")),
             qPrintable(finalPaper));
    // The advance reprints in leva as issued: 332.00 + 66.40 = 398.40 лв.
    const QString advancePaper = paperText(td, 105, 60);
    QVERIFY2(advancePaper.contains(QStringLiteral("332.00 лв.")) &&
                 advancePaper.contains(QStringLiteral("66.40 лв.")) &&
                 advancePaper.contains(QStringLiteral("398.40 лв.")) && !advancePaper.contains(QStringLiteral("€")),
             qPrintable(advancePaper));

    // A paper of the document numbered today through the numbers dialog's save.
    const auto numberToday = [&td](int docId, const QString& number, const QString& date) {
        std::optional<DocRecord> record = ReadDocRecord(td, docId);
        if (!record)
            return QStringLiteral("no document %1").arg(docId);
        record->values.insert(number, docId);
        record->values.insert(date, QDateTime(QDate::currentDate(), QTime(0, 0)));
        const QString refusal = SaveDocRecordChecked(td, *record);
        td.commitRetaining();
        return refusal;
    };

    // The unsold offer numbered today: 1000 $ at 1.25 $ per euro is 800.00 €.
    QCOMPARE(numberToday(61, QStringLiteral("NOFF"), QStringLiteral("DOFF")), QString());
    QCOMPARE(DocumentCurrency(td, 61), Currency::Euro);
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT KTBGL FROM ITEM WHERE DOCID=61")).toDouble(), 800.00);

    // Wholly invoiced in leva: its warranty card of today follows that invoice.
    QCOMPARE(numberToday(62, QStringLiteral("NWAR"), QStringLiteral("DWAR")), QString());
    QCOMPARE(DocumentCurrency(td, 62), Currency::Leva);
}

void TestEuroPapers::todayRateInEuro()
{
    TestDb testDb(false, DefaultEuroSince());
    Td& td = testDb.open();
    ScriptedInteraction ui;
    // A leva rate from before the switch is no euro rate.
    td.db.execute(QStringLiteral("INSERT INTO RATIO (RDATE, RUSD) VALUES ('2025-12-30', 1.66)"));
    td.commitRetaining();
    // Today finds no rate and gives 0, while a date before the switch still finds the leva rate of
    // 30 December.
    QCOMPARE(td.UsdRateAt(QDate::currentDate()), 0.0);
    QCOMPARE(td.UsdRateAt(QDate(2025, 12, 31)), 1.66);

    // The answer uses a decimal comma, so the parse must accept a comma; the result is 1.1734.
    ui.inputAnswers << QStringLiteral("1,1734");
    AskTodayRate(td, nullptr, {});
    // No euro rate stored yet: nothing to compare with, the leva rate of before is none.
    QCOMPARE(ui.inputs,
             QStringList{QStringLiteral("Въведете|Курс USD/EUR %1: 1 € = ? $|").arg(FormatDate(QDate::currentDate()))});
    QVERIFY(ui.questions.isEmpty());
    QCOMPARE(double(td.TodayUsdRate), 1.1734);

    // A custom element priced in leva becomes euro at the fixed rate: 195.583 leva are
    // 100 euro, 117.34 dollars, and the item's amount 100.00 euro again.
    td.db.execute(QStringLiteral("INSERT INTO TXT (ID, NN, LVL, TEXT) VALUES (600, 0, 2, 'Услуги')"));
    td.db.execute(QStringLiteral("INSERT INTO TXT (ID, NN, LVL, TEXT) VALUES (601, 0, 3, 'Услуга')"));
    const int group =
        td.db.execute(QStringLiteral("INSERT INTO PL (PID, TID) VALUES (0, 600) RETURNING ID")).value(0).toInt();
    // A price-list entry under the new group, with P1 195.583 in leva. At the fixed 1.95583 that
    // is 100 €, and × 1.1734 it is 117.34 $.
    const int pl = td.db
                       .execute(QStringLiteral("INSERT INTO PL (PID, TID, P1, P2, P3) VALUES (?, 601, 195.583, 0, 0) "
                                               "RETURNING ID"),
                                {group})
                       .value(0)
                       .toInt();
    td.commitRetaining();
    QCOMPARE(PriceOfElement(td, 601)->usd, 117.34);
    // The new document is created today, after the switch, so it is a euro document.
    QVERIFY(InsertNewDocument(td, 0));
    const int doc = td.QueryValue(QStringLiteral("SELECT MAX(ID) FROM DOC")).toInt();
    QCOMPARE(DocumentCurrency(td, doc), Currency::Euro);
    const int item = AddElementItem(td, doc, pl);
    QVERIFY(item > 0);
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT KTBGL FROM ITEM WHERE ID=%1").arg(item)).toDouble(), 100.00);
    // The item's rate is the inverse of today's dollars-per-euro figure, computed in long double
    // the same way.
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT KTRAT FROM ITEM WHERE ID=%1").arg(item)).toDouble(),
             static_cast<double>(1.0L / 1.1734L));

    // Sold in the home currency: the sum is in euro.
    td.pricePolicy.payCurrency = 1;
    // Answers yes to the confirmation that MarkAsSold asks. The question must quote the base as
    // 100.00 EUR.
    ui.answers << true;
    QVERIFY(MarkAsSold(td, doc, AskUser));
    QVERIFY2(ui.questions.last().contains(QStringLiteral("цената от 100.00 EUR без ДДС")),
             qPrintable(ui.questions.last()));
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT PAYCURR FROM DOC WHERE ID=%1").arg(doc)).toString(),
             QStringLiteral("EUR"));
}

void TestEuroPapers::newDocumentsTakeTheirDaysCurrency()
{
    // With the switch still to come a new document is a leva one, and the switch can
    // move while no euro document exists.
    TestDb testDb(false, QDate::currentDate().addDays(1));
    Td& td = testDb.open();
    QVERIFY(InsertNewDocument(td, 0));
    const int leva = td.QueryValue(QStringLiteral("SELECT MAX(ID) FROM DOC")).toInt();
    QCOMPARE(DocumentCurrency(td, leva), Currency::Leva);
    // Moving the switch to today is allowed because no euro document exists yet.
    QVERIFY(SetEuroSince(td, QDate::currentDate()));
    QVERIFY(InsertNewDocument(td, 1));
    const int euro = td.QueryValue(QStringLiteral("SELECT MAX(ID) FROM DOC")).toInt();
    QCOMPARE(DocumentCurrency(td, euro), Currency::Euro);
    // The earlier document keeps leva even though today is now past the switch.
    QCOMPARE(DocumentCurrency(td, leva), Currency::Leva);
    // Now that a euro document exists, the day stays.
    QVERIFY(!SetEuroSince(td, QDate::currentDate().addDays(5)));
    QCOMPARE(EuroSince(td), QDate::currentDate());

    // A copy of the leva offer, made today, is a euro offer.
    const int copy = CopyDocument(td, leva, QStringLiteral("1"));
    QVERIFY(copy > 0);
    QCOMPARE(DocumentCurrency(td, copy), Currency::Euro);
}

void TestEuroPapers::bulkLinesMultiplyOut()
{
    const QString path = m_dir.filePath(QStringLiteral("bulk.fdb"));
    // A current-layout database, so document 43 can be marked EUR directly.
    CreateDatabase(path, kUser, false, DefaultTemplates());
    {
        fb::Connection db;
        db.open(path, kUser);
        for (const char* sql : kLegacyDocument)
            db.execute(QString::fromUtf8(sql));
        db.execute(QStringLiteral("INSERT INTO TXT (ID, NN, LVL, TEXT) VALUES (504, 0, 3, 'Кабел UTP Cat.6')"));
        db.execute(QStringLiteral(
            "INSERT INTO DOC (ID, DOCTYPE, DOCNUM, DOCDATE, DOCTEXT, CUSTID, FSALE, PAYCURR, PAYSUM, PAYWAY, CURR) "
            "VALUES (43, 0, 43, '2026-03-10', 'Консумативи', 7, 1, 'EUR', 0, 'bank', 'EUR')"));
        // Unit prices of four decimals, bulk quantities, a fraction, a dollar price at a
        // rate of 1.1734 dollars for a euro; the stored amounts as an older program wrote them.
        const double rate = static_cast<double>(1.0L / 1.1734L);
        // Quantity, unit price and rate for each line. Three lines are priced directly in euro
        // (rate 1); 13.37 $ at 1 / 1.1734 is about 11.3943 €.
        const struct {
            int tid;
            double qty, usd, rate;
        } lines[] = {{501, 150, 8.2305, 1}, {502, 1000, 0.1235, 1}, {503, 0.333, 4.5, 1}, {504, 7, 13.37, rate}};
        // Stored amounts are the unrounded products rounded once. For example 150 × 8.2305 =
        // 1234.575 is stored, although the printed row shows 150 × 8.23 = 1234.50.
        for (const auto& l : lines)
            db.execute(QStringLiteral("INSERT INTO ITEM (DOCID, TID, KTQTY, KTPRC, KTRAT, KTBGL) VALUES (43, ?, ?, "
                                      "?, ?, ?)"),
                       {l.tid, l.qty, l.usd, l.rate, RoundMoney(l.qty * l.usd * l.rate)});
        // The invoice is issued on the finished document.
        db.execute(QStringLiteral("UPDATE DOC SET NINV=123, DINV='2026-03-10' WHERE ID=43"));
        db.commit();
    }
    QString text;
    QCOMPARE(print(path, 102, 43, &text), 0);

    // Every row: quantity x the printed unit price (two decimals) is the printed amount.
    const QRegularExpression row(QStringLiteral("бр\\. (\\d+(?:\\.\\d+)?) (\\d+\\.\\d+) (\\d+\\.\\d\\d)"));
    long long lines = 0;
    QStringList seen;
    for (auto it = row.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Every printed unit price has exactly two decimals, however many the stored price had.
        QCOMPARE(m.captured(2).section(QLatin1Char('.'), 1).size(), 2);
        const long long amount = CentsHalfUp(number(m.captured(3)));
        // The printed amount must equal quantity × the printed price in whole cents. For example
        // 0.333 × 4.50 = 1.4985 is printed as 1.50, and 7 × 11.39 = 79.73.
        QCOMPARE(ProductCents(number(m.captured(1)), number(m.captured(2))), amount);
        lines += amount;
        seen << m.captured(0);
    }
    // Rows in printed order with their recomputed amounts. 1000 × 0.12 gives 120.00, not the
    // stored 123.50.
    QCOMPARE(seen, (QStringList{QStringLiteral("бр. 0.333 4.50 1.50"), QStringLiteral("бр. 7 11.39 79.73"),
                                QStringLiteral("бр. 150 8.23 1234.50"), QStringLiteral("бр. 1000 0.12 120.00")}));
    const double base = amountAfter(text, QStringLiteral("Данъчна основа"), QStringLiteral("€"));
    // The printed base is the sum of the printed rows, 1435.73 €, rather than the stored amounts.
    QCOMPARE(CentsHalfUp(base), lines);
    // VAT is 20 % of the base in cents, 287.146, which gives 287.15 €.
    QCOMPARE(amountAfter(text, QStringLiteral("Начислен ДДС"), QStringLiteral("€")),
             FromCents(PercentCents(lines, 20)));
}

void TestEuroPapers::serviceProtocolsKnowTheirCurrency()
{
    // A database of before: its protocol, received after the switch, was priced in leva.
    const QString old = m_dir.filePath(QStringLiteral("oldservice.fdb"));
    makeOldDatabase(old);
    {
        fb::Connection db;
        db.open(old, kUser);
        // Drops the protocol currency column as well, so the protocol row carries no currency at
        // all.
        db.execute(QStringLiteral("ALTER TABLE SERVICE DROP CURR"));
        db.commit();
        // Received in December 2026, after the switch, yet priced by the older program, which knew
        // only leva.
        db.execute(QStringLiteral("INSERT INTO SERVICE (NUM, D1, D2, CUST, PRC) VALUES (1, '2026-12-04 10:00', "
                                  "'2026-12-06 10:00', 'Иван', 45)"));
        db.commit();
    }
    {
        ScriptedInteraction ui;
        Td td;
        td.setCredentials(kUser);
        // Connecting upgrades the file. The old protocol is then labelled BGN, whatever its date.
        QVERIFY(td.ConnectDatabase(old));
        QCOMPARE(td.QueryValue(QStringLiteral("SELECT CURR FROM SERVICE WHERE NUM=1")).toString(),
                 QStringLiteral("BGN"));
    }

    TestDb testDb(false, DefaultEuroSince());
    Td& td = testDb.open();
    ScriptedInteraction ui;
    const auto received = [](int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(10, 0)); };
    // Two protocols received on either side of the switch day.
    const NewServiceProtocol leva = AddServiceProtocol(td, received(2025, 12, 10));
    const NewServiceProtocol euro = AddServiceProtocol(td, received(2026, 12, 4));
    // Each is given the same price of 45 and saved.
    for (const NewServiceProtocol& n : {leva, euro}) {
        ServiceProtocol p = LoadServiceProtocol(td, n.id);
        p.prc = 45.0;
        SaveServiceProtocol(td, p);
    }
    FinishServiceEdit(td);
    QCOMPARE(LoadServiceProtocol(td, leva.id).curr, QStringLiteral("BGN"));
    QCOMPARE(LoadServiceProtocol(td, euro.id).curr, QStringLiteral("EUR"));
    // The info list ends with the price and its currency sign: leva for the December 2025 protocol
    // and euro for the 2026 one.
    QCOMPARE(ReadServiceInfo(td, leva.id).mid(8), (QStringList{QStringLiteral("45.00"), QStringLiteral("лв.")}));
    QCOMPARE(ReadServiceInfo(td, euro.id).mid(8), (QStringList{QStringLiteral("45.00"), QStringLiteral("€")}));
    QStringList listed;
    {
        // The last column of the service list is the currency sign. The cursor lives only in this
        // scope.
        fb::Cursor list = td.db.query(ServiceListSql());
        while (list.next())
            listed << list.value(list.columnCount() - 1).toString().trimmed();
    }
    QCOMPARE(listed, (QStringList{QStringLiteral("лв."), QStringLiteral("€")}));

    // Builds printed paper 31 for one protocol from its print query and returns the simplified
    // plain text.
    const auto paper = [&td](int id) {
        ReportData data;
        LoadQueryData(td, ServicePrintSql(id), &data);
        ReportEngine engine;
        engine.loadTemplate(td.QueryValue(QStringLiteral("SELECT REPORT FROM FILES WHERE CODE=31")).toByteArray());
        engine.setData(data);
        engine.prepare();
        return engine.document().toPlainText().simplified();
    };
    QVERIFY2(paper(leva.id).contains(QStringLiteral("Цена 45.00 лв.")), qPrintable(paper(leva.id)));
    QVERIFY2(paper(euro.id).contains(QStringLiteral("Цена 45.00 €")), qPrintable(paper(euro.id)));

    // Received on another day across the switch: the price is taken in that day's currency.
    ServiceProtocol moved = LoadServiceProtocol(td, euro.id);
    moved.d1 = received(2025, 12, 30);
    SaveServiceProtocol(td, moved);
    FinishServiceEdit(td);
    // Saving again recomputes the currency from the new receipt date, so the protocol becomes BGN.
    QCOMPARE(LoadServiceProtocol(td, euro.id).curr, QStringLiteral("BGN"));
}

// Each row gives the data to insert, the day to move the switch to, and the expected reason text.
// An empty reason means the move is allowed.
void TestEuroPapers::switchDayHeld_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("reason");
    const QDate later(2026, 3, 1);
    QTest::newRow("nothing after it") << QString() << later << QString();
    QTest::newRow("a rate after it") << "INSERT INTO RATIO (RDATE, RUSD) VALUES ('2026-02-01', 1.17)" << later
                                     << "има валутен курс от 01.02.2026";
    QTest::newRow("a leva rate after the earlier day") << "INSERT INTO RATIO (RDATE, RUSD) VALUES ('2025-12-15', 1.67)"
                                                       << QDate(2025, 12, 1) << "има валутен курс от 15.12.2025";
    // A rate dated before both days does not matter.
    QTest::newRow("a leva rate before both")
        << "INSERT INTO RATIO (RDATE, RUSD) VALUES ('2025-11-15', 1.67)" << QDate(2025, 12, 1) << QString();
    QTest::newRow("a leva document after it")
        << "INSERT INTO DOC (DOCTYPE, DOCNUM, DOCDATE, DOCTEXT, CURR) VALUES (0, 7, '2026-01-05', 'x', 'BGN')" << later
        << "има документ № 7 от 05.01.2026";
    // The invoice is issued on 03.01.2026 but the document is dated 05.12.2025. The invoice date
    // holds the switch, while the message names the document's own date.
    QTest::newRow("a leva invoice issued after it")
        << "INSERT INTO DOC (DOCTYPE, DOCNUM, DOCDATE, DOCTEXT, CURR, NINV, DINV) VALUES (0, 8, '2025-12-05', 'x', "
           "'BGN', 1, '2026-01-03')"
        << later << "има документ № 8 от 05.12.2025";
    // A service protocol received on 10.01.2026 also holds the day.
    QTest::newRow("a service protocol after it")
        << "INSERT INTO SERVICE (NUM, D1, CURR) VALUES (3, '2026-01-10 10:00', 'EUR')" << later
        << "има сервизен протокол № 3 от 10.01.2026";
}

void TestEuroPapers::switchDayHeld()
{
    QFETCH(QString, sql);
    QFETCH(QDate, to);
    QFETCH(QString, reason);
    TestDb testDb(false, DefaultEuroSince());
    Td& td = testDb.open();
    // The "nothing after it" row inserts nothing.
    if (!sql.isEmpty())
        td.db.execute(sql);
    td.commitRetaining();
    const QString lock = EuroSinceLock(td, to);
    // When a reason is expected, the lock text only has to contain it, so extra wording around the
    // reason is allowed.
    QVERIFY2(reason.isEmpty() ? lock.isEmpty() : lock.contains(reason), qPrintable(lock));
    // SetEuroSince succeeds exactly when no reason is expected. After a refusal the stored day
    // stays at its default.
    QCOMPARE(SetEuroSince(td, to), reason.isEmpty());
    QCOMPARE(EuroSince(td), reason.isEmpty() ? to : DefaultEuroSince());
}

void TestEuroPapers::demoShopRecomputes()
{
    // Opens a database that already holds the demo data.
    TestDb testDb(true, DefaultEuroSince());
    Td& td = testDb.open();
    td.LoadPricePolicy();
    QCOMPARE(td.pricePolicy.taxRatio, 20);

    // Invoices numbered 1, 2, ... in the order of their days.
    QList<int> sold;
    {
        // Sales in order of invoice date and then number must carry invoice numbers 1, 2, 3 and so
        // on with no gap.
        fb::Cursor c = td.db.query(QStringLiteral("SELECT ID, NINV FROM DOC WHERE FSALE=1 ORDER BY DINV, NINV"));
        for (int expected = 1; c.next(); ++expected) {
            QCOMPARE(c.value(1).toInt(), expected);
            sold << c.value(0).toInt();
        }
    }
    // There are at least two sales, and exactly one of them is in leva.
    QVERIFY(sold.size() >= 2);
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM DOC WHERE CURR='BGN' AND FSALE=1")).toInt(), 1);

    // The sale sum is what a sale in the program stores: the tax base.
    for (int id : sold)
        QCOMPARE(td.QueryValue(QStringLiteral("SELECT PAYSUM FROM DOC WHERE ID=%1").arg(id)).toDouble(),
                 static_cast<double>(DocNetAmount(td, id)));

    // Every paper's lines multiply out and add up to its base; every stored line is the printed one.
    QList<std::pair<int, Currency>> all;
    {
        // Collects every document of type 0 with its currency; at least four are required.
        fb::Cursor docs = td.db.query(QStringLiteral("SELECT ID, CURR FROM DOC WHERE DOCTYPE=0"));
        while (docs.next())
            all << std::pair{docs.value(0).toInt(), CurrencyFromCode(docs.value(1))};
    }
    QVERIFY(all.size() >= 4);
    for (const auto& [id, currency] : all) {
        ReportData data;
        QVERIFY(LoadDocumentData(td, id, &data));
        long long lines = 0;
        for (const ReportRecord& row : data.detail) {
            const double qty = row.value(QStringLiteral("KTQTY")).toDouble();
            const double price = row.value(QStringLiteral("_PRICE")).toDouble();
            const double amount = row.value(QStringLiteral("KTBGL")).toDouble();
            // Euro lines must multiply out to the exact cent. Leva lines only need to lie within
            // half a cent of quantity × price.
            if (currency == Currency::Euro)
                QCOMPARE(ProductCents(qty, price), CentsHalfUp(amount));
            else
                QVERIFY(std::fabs(qty * price - amount) < 0.005);
            lines += CentsHalfUp(amount);
            // The amount shown on the paper is the one stored in ITEM for that line.
            QCOMPARE(
                td.QueryValue(
                      QStringLiteral("SELECT KTBGL FROM ITEM WHERE ID=%1").arg(row.value(QStringLiteral("ID")).toInt()))
                    .toDouble(),
                amount);
        }
        const ReportRecord& m = data.master;
        // Base, VAT and total are checked in cents against the summed lines and 20 % of them.
        QCOMPARE(CentsHalfUp(m.value(QStringLiteral("_BGL")).toDouble()), lines);
        QCOMPARE(CentsHalfUp(m.value(QStringLiteral("_DDS")).toDouble()), PercentCents(lines, 20));
        QCOMPARE(CentsHalfUp(m.value(QStringLiteral("_ALL")).toDouble()), lines + PercentCents(lines, 20));
    }
}

// Runs all slots in declaration order, with initTestCase first.
QTEST_MAIN(TestEuroPapers)
#include "tst_europapers.moc"
