// Two workstations on one Firebird server, each with its own attachment, as two counters
// of a shop would be: invoice numbers taken at the same moment are each taken once, the
// counter that came second is told to try again, and no write is lost. A seller's own
// login works once it has been given a seller's rights, and is told what it lacks before.

#include "data/process.h"
#include "data/td.h"
#include "db/schema.h"
#include "documents/doc_operations.h"
#include "documents/sequences.h"
#include "printing/default_templates.h"
#include "rates/rates.h"
#include "scripted_interaction.h"
#include "testdb.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

class TestWorkstations : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void invoiceNumbersTakenOnce();
    void documentSavedWhileAnotherNumbersIt();
    void sellerLoginNeedsGrant();

private:
    int newSaleDocument(const QString& text);
    QVariant committedValue(const QString& sql);

    TestServer m_server = testServer();
    QTemporaryDir m_dir;
    QString m_name;
    std::unique_ptr<Td> m_counter1;
    std::unique_ptr<Td> m_counter2;
};

namespace {

std::unique_ptr<Td> workstation(const QString& name, const QString& password)
{
    auto td = std::make_unique<Td>();
    td->setCredentials({QStringLiteral("SYSDBA"), password});
    if (!td->ConnectDatabase(name))
        return {};
    return td;
}

} // namespace

void TestWorkstations::init()
{
    if (!m_server.available())
        QSKIP("no Firebird server for tests (scripts/test.sh starts one)");
    LogFileName = m_dir.filePath(QStringLiteral("qub.log"));
    m_name = m_server.host + QLatin1Char(':') + m_server.dir +
             QStringLiteral("/counters-%1.fdb").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    CreateDatabase(m_name, {QStringLiteral("SYSDBA"), m_server.password}, false, DefaultTemplates());
    m_counter1 = workstation(m_name, m_server.password);
    m_counter2 = workstation(m_name, m_server.password);
    QVERIFY(m_counter1 && m_counter2);
}

void TestWorkstations::cleanup()
{
    m_counter1.reset();
    m_counter2.reset();
    if (m_name.isEmpty())
        return;
    fb::Connection db;
    db.open(m_name, {QStringLiteral("SYSDBA"), m_server.password});
    db.drop();
    m_name.clear();
}

int TestWorkstations::newSaleDocument(const QString& text)
{
    Td& td = *m_counter1;
    const QVariantList id = td.db.execute(QStringLiteral("INSERT INTO DOC (DOCTYPE, DOCTEXT, DOCDATE, DOCNUM, FSALE) "
                                                         "VALUES (0, ?, CURRENT_DATE, 1, 1) RETURNING ID"),
                                          {text});
    td.commitRetaining();
    return id.value(0).toInt();
}

// What a third workstation opening the database now would read.
QVariant TestWorkstations::committedValue(const QString& sql)
{
    fb::Connection db;
    db.open(m_name, {QStringLiteral("SYSDBA"), m_server.password});
    fb::Cursor c = db.query(sql);
    return c.next() ? c.value(0) : QVariant();
}

void TestWorkstations::invoiceNumbersTakenOnce()
{
    const QString conflict = InvoiceNumberingConflictText();
    QSet<int> numbers;
    const int rounds = 6;
    for (int round = 0; round < rounds; ++round) {
        // Each round both counters number an invoice at once; the first one to get
        // there alternates.
        Td& first = round % 2 ? *m_counter2 : *m_counter1;
        Td& second = round % 2 ? *m_counter1 : *m_counter2;
        const int firstDoc = newSaleDocument(QStringLiteral("първа %1").arg(round));
        const int secondDoc = newSaleDocument(QStringLiteral("втора %1").arg(round));

        LockInvoiceNumbering(first); // the first one is in the middle of its numbering
        const InvoiceNumbering refused = AssignInvoiceNumber(second, secondDoc, QStringLiteral("NINV"));
        QCOMPARE(refused.refusal, conflict);
        QCOMPARE(refused.number, 0);
        const InvoiceNumbering given = AssignInvoiceNumber(first, firstDoc, QStringLiteral("NINV"));
        QCOMPARE(given.refusal, QString());
        const InvoiceNumbering retried = AssignInvoiceNumber(second, secondDoc, QStringLiteral("NINV"));
        QCOMPARE(retried.refusal, QString());

        for (const auto& [doc, number] : {std::pair{firstDoc, given.number}, std::pair{secondDoc, retried.number}}) {
            QVERIFY2(!numbers.contains(number), qPrintable(QString::number(number)));
            numbers.insert(number);
            QCOMPARE(committedValue(QStringLiteral("SELECT NINV FROM DOC WHERE ID=%1").arg(doc)).toInt(), number);
        }
    }
    // One sequence without gaps or doubles, as both counters see it.
    QCOMPARE(numbers.size(), 2 * rounds);
    QCOMPARE(*std::max_element(numbers.begin(), numbers.end()), 2 * rounds);
    QCOMPARE(FindDuplicateInvoiceNumbers(*m_counter1), QString());
    QCOMPARE(FindDuplicateInvoiceNumbers(*m_counter2), QString());
}

void TestWorkstations::documentSavedWhileAnotherNumbersIt()
{
    const int doc = newSaleDocument(QStringLiteral("оферта"));
    // Counter 1 saves the document's text and has not committed yet when counter 2
    // gives the same document its invoice number.
    m_counter1->db.execute(QStringLiteral("UPDATE DOC SET DOCTEXT=? WHERE ID=?"),
                           {QStringLiteral("продажба на каса 1"), doc});
    const InvoiceNumbering refused = AssignInvoiceNumber(*m_counter2, doc, QStringLiteral("NINV"));
    QCOMPARE(refused.refusal, InvoiceNumberingConflictText());
    QCOMPARE(refused.number, 0);
    QVERIFY(committedValue(QStringLiteral("SELECT NINV FROM DOC WHERE ID=%1").arg(doc)).isNull());

    m_counter1->commitRetaining();
    const InvoiceNumbering retried = AssignInvoiceNumber(*m_counter2, doc, QStringLiteral("NINV"));
    QCOMPARE(retried.refusal, QString());
    QCOMPARE(retried.number, 1);

    // Both writes are there: the text of counter 1 and the number of counter 2.
    QCOMPARE(committedValue(QStringLiteral("SELECT DOCTEXT FROM DOC WHERE ID=%1").arg(doc)).toString(),
             QStringLiteral("продажба на каса 1"));
    QCOMPARE(committedValue(QStringLiteral("SELECT NINV FROM DOC WHERE ID=%1").arg(doc)).toInt(), 1);
}

// A seller's login made on the server: refused with what it lacks, then, after
// "qubctl grant-seller", it saves a document and a rate and takes an invoice number.
void TestWorkstations::sellerLoginNeedsGrant()
{
    const QString seller =
        QStringLiteral("SELLER%1").arg(QRandomGenerator::global()->generate() % 1000000, 6, 10, QLatin1Char('0'));
    const fb::Credentials sellerLogin{seller, QStringLiteral("seller1")};
    fb::Connection admin;
    admin.open(m_name, {QStringLiteral("SYSDBA"), m_server.password});
    admin.execute(QStringLiteral("CREATE USER %1 PASSWORD 'seller1'").arg(seller));
    admin.commit();
    // The login goes whatever happens below.
    const auto dropUser = qScopeGuard([&] {
        try {
            admin.execute(QStringLiteral("DROP USER %1").arg(seller));
            admin.commit();
        } catch (const fb::Error& e) {
            qWarning("login %s not dropped: %s", qPrintable(seller), qPrintable(e.message()));
        }
    });

    {
        Td td;
        td.setCredentials(sellerLogin);
        const Outcome refused = td.ConnectDatabase(m_name);
        QVERIFY(!refused);
        QVERIFY(!td.db.isOpen());
        QCOMPARE(refused.notices.size(), 1);
        const QString text = refused.notices.first().text;
        QVERIFY2(text.contains(QStringLiteral("Потребителят %1 няма права").arg(seller)) &&
                     text.contains(QStringLiteral("таблица CONFIG")) &&
                     text.contains(QStringLiteral("qubctl grant-seller %1").arg(seller)) &&
                     !text.contains(QStringLiteral("версия")),
                 qPrintable(text));
    }

    QTemporaryDir bin;
    const QString qubctl = CopyQubctlInto(bin.path());
    QVERIFY(!qubctl.isEmpty());
    QProcess grant;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    env.insert(QStringLiteral("ISC_PASSWORD"), m_server.password);
    env.insert(QStringLiteral("QUB_LOG"), m_dir.filePath(QStringLiteral("qubctl.log")));
    grant.setProcessEnvironment(env);
    grant.start(qubctl, {QStringLiteral("grant-seller"), QStringLiteral("--database"), m_name, seller.toLower()});
    QVERIFY(grant.waitForFinished(120000));
    QVERIFY2(grant.exitCode() == 0, grant.readAllStandardError().constData());

    ScriptedInteraction ui;
    Td td;
    td.setCredentials(sellerLogin);
    const Outcome opened = td.ConnectDatabase(m_name);
    QVERIFY2(opened, qPrintable(opened.notices.isEmpty() ? QString() : opened.notices.first().text));
    const int doc = InsertNewDocument(td, 0);
    QVERIFY(doc > 0);
    QCOMPARE(ReplaceRatesFrom(td, QDate::currentDate(), QStringLiteral("1.75")), TodayRateResult::Stored);
    // The price list runs through a procedure.
    td.QueryList(QStringLiteral("SELECT * FROM PRICELIST(0)"), true, false);
    // Invoices are issued on sold documents.
    td.db.execute(QStringLiteral("UPDATE DOC SET FSALE=1 WHERE ID=?"), {doc});
    td.commitRetaining();
    const InvoiceNumbering given = AssignInvoiceNumber(td, doc, QStringLiteral("NINV"));
    QCOMPARE(given.refusal, QString());
    QVERIFY(given.number > 0);
    td.commitRetaining();
    QCOMPARE(committedValue(QStringLiteral("SELECT NINV FROM DOC WHERE ID=%1").arg(doc)).toInt(), given.number);
    QVERIFY2(ui.shown.isEmpty(), qPrintable(ui.shown.join('\n')));
}

QTEST_GUILESS_MAIN(TestWorkstations)
#include "tst_workstations.moc"
