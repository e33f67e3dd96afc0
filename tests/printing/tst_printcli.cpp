/*
 * Runs the qubctl command-line program from a temporary folder against a newly created database
 * and checks its print command end to end. A successful call exits with status 0 and writes a PDF
 * whose extracted text holds the expected headings, marks and names. A failed call exits with
 * status 1, writes its reason to the error stream and writes no PDF. initTestCase builds the
 * shared folder, the program copy and the database once, and the tests pass their arguments
 * through run, which always puts the print command and the database path first.
 */
#include "db/schema.h"
#include "printing/default_templates.h"

#include "pdf_text.h"
#include "testdb.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// qubctl print: a paper of a document or a service protocol as PDF, or a clear error.
class TestPrintCli : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void invoiceWithMark();
    void serviceProtocol();
    void errors_data();
    void errors();

private:
    int run(const QStringList& args, QString* err = nullptr);
    // Holds the program copy, the database and every PDF the tests write; QTemporaryDir removes it
    // together with the test object.
    QTemporaryDir m_dir;
    QString m_qubctl;
    QString m_db;
};

void TestPrintCli::initTestCase()
{
    // The template files qubctl writes beside itself stay in the test's folder.
    m_qubctl = CopyQubctlInto(m_dir.path());
    // A failure in initTestCase stops every test, so no later call runs without a program copy.
    QVERIFY2(!m_qubctl.isEmpty(), "qubctl could not be copied into the test folder");
    m_db = m_dir.filePath(QStringLiteral("shop.fdb"));
    // The new database gets the default templates, so print codes 102, 103 and 31 have something
    // to render.
    CreateDatabase(m_db, {QStringLiteral("SYSDBA"), QString()}, true, DefaultTemplates());
    fb::Connection db;
    db.open(m_db, {QStringLiteral("SYSDBA"), QString()});
    // Adds protocol ID 5 with number 17. The customer text contains &, < and >, so serviceProtocol
    // can show that it prints as written and not as markup. The late-evening time is checked
    // character for character there.
    db.execute(
        QStringLiteral("INSERT INTO SERVICE (ID, NUM, D1, CUST, COMP) VALUES (5, 17, ?, ?, ?)"),
        {QDateTime(QDate(2025, 1, 31), QTime(23, 30)), QStringLiteral("Петър & Син <ООД>"), QStringLiteral("Лаптоп")});
    // Committed and closed before any qubctl process opens the file through its own connection, so
    // those processes see the row.
    db.commit();
    db.close();
}

int TestPrintCli::run(const QStringList& args, QString* err)
{
    const QubctlRun run =
        RunQubctl(m_qubctl, QStringList{QStringLiteral("print"), QStringLiteral("--database"), m_db} + args);
    if (err)
        *err = run.err;
    return run.status;
}

void TestPrintCli::invoiceWithMark()
{
    const QString pdf = m_dir.filePath(QStringLiteral("invoice.pdf"));
    // Code 102 with --original: the text must hold the invoice heading, the original mark and the
    // two company names of the document with ID 1.
    QCOMPARE(run({QStringLiteral("--code"), QStringLiteral("102"), QStringLiteral("--id"), QStringLiteral("1"),
                  QStringLiteral("--pdf"), pdf, QStringLiteral("--original")}),
             0);
    const QString text = PdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("ФАКТУРА")) && text.contains(QStringLiteral("ОРИГИНАЛ")) &&
                 text.contains(QStringLiteral("Компютри Люлин ООД")) &&
                 text.contains(QStringLiteral("Стройинвест ЕООД")),
             qPrintable(text));
    // The program keeps the template beside itself, as the desktop program does.
    QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("00000102.frx"))));

    // Code 103 with --copy gives the warranty card with the copy mark, a serial number and a
    // 24-month term.
    const QString copy = m_dir.filePath(QStringLiteral("warranty.pdf"));
    QCOMPARE(run({QStringLiteral("--code"), QStringLiteral("103"), QStringLiteral("--id"), QStringLiteral("1"),
                  QStringLiteral("--pdf"), copy, QStringLiteral("--copy")}),
             0);
    const QString warranty = PdfText(copy);
    QVERIFY(warranty.contains(QStringLiteral("ГАРАНЦИОННА КАРТА")) && warranty.contains(QStringLiteral("КОПИЕ")));
    QVERIFY(warranty.contains(QStringLiteral("SRN4101A")) && warranty.contains(QStringLiteral("24 месеца")));
}

void TestPrintCli::serviceProtocol()
{
    const QString pdf = m_dir.filePath(QStringLiteral("service.pdf"));
    // Code 31 without a mark prints the protocol inserted in initTestCase.
    QCOMPARE(run({QStringLiteral("--code"), QStringLiteral("31"), QStringLiteral("--id"), QStringLiteral("5"),
                  QStringLiteral("--pdf"), pdf}),
             0);
    const QString text = PdfText(pdf);
    // The number 17, the customer text with its markup characters, and D1 as day.month.year,
    // hour:minute followed by the hour abbreviation must all appear.
    QVERIFY2(text.contains(QStringLiteral("СЕРВИЗЕН ПРОТОКОЛ № 17")) &&
                 text.contains(QStringLiteral("Петър & Син <ООД>")) &&
                 text.contains(QStringLiteral("31.01.2025, 23:30 ч.")),
             qPrintable(text));
}

void TestPrintCli::errors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // Each row gives the arguments and a piece of the expected error text; errors appends --pdf
    // itself. A negative service code is refused, and two marks at once or a code that is not a
    // number produce the usage text.
    QTest::newRow("unknown code") << QStringList{"--code", "120", "--id", "1"} << "unknown print code 120";
    QTest::newRow("service code negative") << QStringList{"--code", "-31", "--id", "5"} << "unknown print code -31";
    QTest::newRow("unknown document") << QStringList{"--code", "102", "--id", "9999"} << "no document with id 9999";
    QTest::newRow("unknown protocol") << QStringList{"--code", "31", "--id", "9999"}
                                      << "no service protocol with id 9999";
    QTest::newRow("both marks") << QStringList{"--code", "102", "--id", "1", "--original", "--copy"} << "usage:";
    QTest::newRow("code not a number") << QStringList{"--code", "x", "--id", "1"} << "usage:";
}

void TestPrintCli::errors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const QString pdf = m_dir.filePath(QStringLiteral("never.pdf"));
    QString err;
    // Every failure must exit with status 1, name its reason on the error stream and leave no PDF
    // behind, not even a partial one.
    QCOMPARE(run(args + QStringList{QStringLiteral("--pdf"), pdf}, &err), 1);
    QVERIFY2(err.contains(message), qPrintable(err));
    QVERIFY(!QFile::exists(pdf));
}

QTEST_MAIN(TestPrintCli)
#include "tst_printcli.moc"
