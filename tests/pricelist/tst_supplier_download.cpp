// The online update against a real HTTP server on 127.0.0.1.

#include "data/td.h"
#include "db/cp1251.h"
#include "local_http_server.h"
#include "pricelist/supplier_import.h"
#include "pricelist/supplier_update_state.h"
#include "scripted_interaction.h"
#include "supplier_update_talk.h"
#include "testdb.h"

#include <QFile>
#include <QTest>

// Runs the online MOST price-list update against a LocalHttpServer on the loopback address, with a
// ScriptedInteraction playing the user and a fresh TestDb for each test. Each test writes the
// server's host under the 'update'/'mostServer' config key, calls StartOnlineUpdate with options
// built by optionsIn, and then checks the outcome, the texts the user was shown, the stored rows
// and the list and tag files left in the database folder. goodList follows one good 200 answer
// through the request, the date question and the import. failedDownloadChangesNothing runs six
// broken answers and checks that the stored rows survive and the old list file is kept unless a
// whole 200 body arrived.
class TestSupplierDownload : public QObject {
    Q_OBJECT

private slots:
    void goodList();
    void failedDownloadChangesNothing_data();
    void failedDownloadChangesNothing();
};

namespace {

// Request path the update must ask for; goodList checks that the GET line names exactly this
// target.
const char* const kTarget = "/Pricelist/PricelistUSD.csv";

// One title line and two priced rows, each ended by CR LF. tryEncode's result is dereferenced
// unchecked, so this text must stay within Windows-1251.
QByteArray listBody()
{
    return *cp1251::tryEncode(QStringLiteral("***** Процесори *****, , ,\r\n"
                                             "Intel Core 2 Duo E6550,189.50,195.00,\r\n"
                                             "AMD Athlon X2 4000+,60,61.5,\r\n"));
}

// Latin-1 maps each byte to one character, so the text compares byte for byte with
// QString::fromLatin1 of an expected body. A file that cannot be opened yields "<missing>", so a
// comparison fails instead of matching an empty file.
QString fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QStringLiteral("<missing>");
}

// The MOST rows of every version, as "TS|text|P1|P2".
QStringList mostRows(Td& td)
{
    QStringList rows;
    // NN = 1 picks the MOST rows; ordering by TS and then ID puts versions oldest first, each in
    // insertion order, so a group node comes before its elements.
    fb::Cursor c = td.db.query(QStringLiteral("SELECT P.TS, T.TEXT, P.P1, P.P2 FROM PL P JOIN TXT T ON T.ID = "
                                              "P.TID WHERE P.NN = 1 ORDER BY P.TS, P.ID"));
    while (c.next())
        rows << c.value(0).toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('|') +
                    c.value(1).toString() + QLatin1Char('|') + c.value(2).toString() + QLatin1Char('|') +
                    c.value(3).toString();
    return rows;
}

// The list and tag files go into the test database's folder. refresh counts calls through the
// pointer, so the caller can check how many times the view was refreshed. The 20 s stall timeout
// is meant not to fire on a normal answer; only the hang case passes a shorter one.
SupplierUpdateOptions optionsIn(const TestDb& db, int* refreshed, int stallTimeoutMs = 20000)
{
    SupplierUpdateOptions options = asking();
    options.directory = db.dir();
    options.stallTimeoutMs = stallTimeoutMs;
    options.refresh = [refreshed] { ++*refreshed; };
    return options;
}

} // namespace

void TestSupplierDownload::goodList()
{
    TestDb db;
    Td& td = db.open();
    ScriptedInteraction ui;
    // A single yes for the date question; failedDownloadChangesNothing checks that no failure ever
    // reaches it.
    ui.answers << true;
    LocalHttpServer server;
    // The answer carries both Date and Last-Modified; the version is dated by Last-Modified, as
    // the question and the stored TS below show.
    server.setAnswer(LocalHttpServer::answer(
        "HTTP/1.1 200 OK", {"Date: Wed, 16 Nov 1994 10:00:00 GMT", "Last-Modified: Tue, 15 Nov 1994 08:12:31 GMT"},
        listBody()));
    td.ConfigSet(QStringLiteral("update"), QStringLiteral("mostServer"), server.host());
    int refreshed = 0;

    const SupplierUpdateOutcome outcome =
        shown(StartOnlineUpdate(td, QStringLiteral("most"), optionsIn(db, &refreshed)));

    QCOMPARE(outcome, SupplierUpdateOutcome::Imported);
    QCOMPARE(ui.errors, QStringList());
    // Only the two element rows count as priced; the title line becomes a group node instead.
    QCOMPARE(ui.messages, QStringList{QStringLiteral("Импортирани редове с цена: 2.")});
    // The request as the supplier's server has always seen it.
    QCOMPARE(server.requests().size(), 1);
    const QByteArray request = server.requests().first();
    QVERIFY2(request.startsWith(QByteArray("GET ") + kTarget + " HTTP/1.1\r\n"), request);
    QVERIFY2(request.contains("\r\nUser-Agent: IE 5.0\r\n"), request);
    QVERIFY2(request.contains("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), request);
    QVERIFY2(request.contains("\r\nCache-Control: no-cache\r\n"), request);
    // Dated by Last-Modified exactly as sent, against nothing stored yet.
    QCOMPARE(ui.questions,
             QStringList{QStringLiteral("Текущата ценова листа в програмата е от '30.12.1899 00:00:00'\n\r"
                                        "Посочената (новата)   ценова листа е от '15.11.1994 08:12:31'\n\r"
                                        "Желаете ли да продължим ?")});
    // All three rows carry the Last-Modified time. The title becomes "01:Процесори" with NULL
    // prices, printed as an empty pair, and "189.50" and "195.00" come back as 189.5 and 195.
    QCOMPARE(mostRows(td), (QStringList{QStringLiteral("1994-11-15 08:12:31|01:Процесори||"),
                                        QStringLiteral("1994-11-15 08:12:31|Intel Core 2 Duo E6550|189.5|195"),
                                        QStringLiteral("1994-11-15 08:12:31|AMD Athlon X2 4000+|60|61.5")}));
    QCOMPARE(CurrentSupplierListDate(td), QDateTime(QDate(1994, 11, 15), QTime(8, 12, 31), Qt::UTC));
    // Both files beside the program, each with one line end added.
    QCOMPARE(fileText(db.dir() + QStringLiteral("/most.csv")), QString::fromLatin1(listBody() + "\r\n"));
    const QString tag = fileText(db.dir() + QStringLiteral("/most.csv.tag"));
    QVERIFY2(tag.startsWith(QStringLiteral("HTTP/1.1 200 OK\r\n")), qPrintable(tag));
    QVERIFY2(tag.contains(QStringLiteral("\r\nLast-Modified: Tue, 15 Nov 1994 08:12:31 GMT\r\n")), qPrintable(tag));
    // The header block's own blank line gives two CR LF and the added line end gives the third,
    // which is why LastResponseHeaders plus one CR LF equals the tag.
    QVERIFY(tag.endsWith(QStringLiteral("\r\n\r\n\r\n")));
    QCOMPARE(SupplierUpdateProgress().LastResponseHeaders + QStringLiteral("\r\n"), tag);
    QVERIFY(ui.splashTexts.contains(QStringLiteral("Моля изчакайте, свързвам се с ") + server.host()));
    // The saved body gained a line end: four lines.
    QVERIFY(ui.splashTexts.contains(QStringLiteral("01:Процесори\n1 от 4 реда")));
    QVERIFY(!ui.splashVisible);
    // One refresh after a successful import.
    QCOMPARE(refreshed, 1);
    QVERIFY(!SupplierUpdateProgress().UpdateBusy);
    const QString log = db.logText();
    QVERIFY(log.contains(QStringLiteral("Most pricelist update started")));
    QVERIFY(log.contains(QStringLiteral("MOST pricelist update finished")));
}

void TestSupplierDownload::failedDownloadChangesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expectedShown"); // "|" separated; %1 is the host
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("tagStart");
    const int noConnection = int(SupplierUpdateOutcome::NoConnection);
    // A 200 answer with no Last-Modified header cannot date the list and ends as NoDate.
    QTest::newRow("no Last-Modified") << "noDate"
                                      << "Връзката с %1 неуспешна" << int(SupplierUpdateOutcome::NoDate)
                                      << "HTTP/1.1 200 OK\r\n";
    // A Last-Modified header sent only in lower case is handled like a missing one, so this case
    // also ends as NoDate.
    QTest::newRow("last-modified in other case")
        << "lowerCase"
        << "Връзката с %1 неуспешна" << int(SupplierUpdateOutcome::NoDate) << "HTTP/1.1 200 OK\r\n";
    // A 404 answer with a body counts as no connection; its status line is still written to the
    // tag.
    QTest::newRow("404 with a body") << "notFound"
                                     << "Няма връзка с %1" << noConnection << "HTTP/1.1 404 Not Found\r\n";
    // Nothing is received from a refusing host, so the tag holds only a line end.
    QTest::newRow("connection refused") << "refused"
                                        << "Could not retrieve data|Няма връзка с %1" << noConnection << "\r\n";
    // The answer is cut after its first 40 bytes, past the status line but short of the whole
    // body.
    QTest::newRow("body cut short") << "cut"
                                    << "Could not retrieve data|Няма връзка с %1" << noConnection
                                    << "HTTP/1.1 200 OK\r\n";
    // The same 40 bytes are sent, but the connection then stays open with no further data, so only
    // the stall timeout can end the download.
    QTest::newRow("no progress") << "hang"
                                 << "Could not retrieve data|Няма връзка с %1" << noConnection << "HTTP/1.1 200 OK\r\n";
}

void TestSupplierDownload::failedDownloadChangesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, expectedShown);
    QFETCH(int, outcome);
    QFETCH(QString, tagStart);

    // The true argument gives a database that already holds MOST rows, as the check on before
    // requires.
    TestDb db(true);
    Td& td = db.open();
    const QStringList before = mostRows(td);
    QVERIFY(!before.isEmpty());
    const QString listFile = db.dir() + QStringLiteral("/most.csv");
    {
        QFile f(listFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The previous list file, which only a whole 200 answer may replace.
        f.write("the last good list\r\n");
    }
    ScriptedInteraction ui;
    ui.answers << true;
    LocalHttpServer server;
    const QByteArray modified = "Last-Modified: Tue, 15 Nov 1994 08:12:31 GMT";
    LocalHttpServer::Answer answer = LocalHttpServer::answer("HTTP/1.1 200 OK", {modified}, listBody());
    // Kept as a variable because the refused case swaps in another host and the expected messages
    // name whichever host was used.
    QString host = server.host();
    if (kind == QLatin1String("noDate"))
        answer = LocalHttpServer::answer("HTTP/1.1 200 OK", {}, listBody());
    else if (kind == QLatin1String("lowerCase"))
        answer = LocalHttpServer::answer("HTTP/1.1 200 OK", {modified.toLower()}, listBody());
    else if (kind == QLatin1String("notFound"))
        answer = LocalHttpServer::answer("HTTP/1.1 404 Not Found", {modified}, "<html>Not here</html>");
    else if (kind == QLatin1String("refused"))
        host = LocalHttpServer::refusingHost();
    else if (kind == QLatin1String("cut"))
        answer.sendBytes = 40;
    else if (kind == QLatin1String("hang"))
        answer.sendBytes = 40, answer.hang = true;
    server.setAnswer(answer);
    td.ConfigSet(QStringLiteral("update"), QStringLiteral("mostServer"), host);
    int refreshed = 0;

    // 300 ms lets the hang case give up quickly; every other case keeps 20 s, so a slow machine is
    // not taken for a stall.
    const int stallTimeoutMs = kind == QLatin1String("hang") ? 300 : 20000;
    const SupplierUpdateOutcome result =
        shown(StartOnlineUpdate(td, QStringLiteral("most"), optionsIn(db, &refreshed, stallTimeoutMs)));

    QCOMPARE(int(result), outcome);
    // Every shown text in order, joined with "|", with the host filled in for %1.
    QCOMPARE(ui.shown.join(QLatin1Char('|')), expectedShown.arg(host));
    // Every failure ends before the date question is asked.
    QVERIFY(ui.questions.isEmpty());
    QCOMPARE(mostRows(td), before);
    QCOMPARE(refreshed, 0);
    QVERIFY(!SupplierUpdateProgress().UpdateBusy);
    QVERIFY(!ui.splashVisible);
    // The tag file is written even on failure and begins with whatever part of the answer arrived.
    QVERIFY(fileText(listFile + QStringLiteral(".tag")).startsWith(tagStart));
    // Only a whole 200 answer takes the place of the list file.
    const bool replaced = kind == QLatin1String("noDate") || kind == QLatin1String("lowerCase");
    QCOMPARE(fileText(listFile),
             replaced ? QString::fromLatin1(listBody() + "\r\n") : QStringLiteral("the last good list\r\n"));
}

QTEST_MAIN(TestSupplierDownload)
#include "tst_supplier_download.moc"
