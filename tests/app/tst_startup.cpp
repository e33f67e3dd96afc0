// Start-up: process values, the regional gate, the login dialog and the schema gate.

#include "app/first_start.h"
#include "app/regional.h"
#include "data/process.h"
#include "data/td.h"
#include "data/ui/form_login.h"
#include "db/schema.h"
#include "printing/default_templates.h"
#include "scripted_interaction.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <cstdio>
#include <langinfo.h>

// Checks the start-up steps one by one: table-driven slots feed date patterns, regional settings,
// locales, first-start choices, command lines and schema versions into the functions that decide
// whether the program may start. The process-wide values CurrentDatabase, LogFileName and
// CurrentUser are shared between the tests: InitProcessValues and TestDb set them, and TformLogin
// reads the database path from them and writes the accepted user back. ScriptedInteraction answers
// each question in queue order and records every question, message and error, which the checks
// then count. The login outcome is read from the dialog's result and from td.Tag, which is 1 only
// after a login that passed the schema gate.
class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void shortDateFormat_data();
    void shortDateFormat();
    void regionalGate_data();
    void regionalGate();
    void pinnedFormats_data();
    void pinnedFormats();
    void firstStart_data();
    void firstStart();
    void processValues();
    void loginOpensDatabase();
    void loginMissingFile();
    void loginWrongPasswordOnServer();
    void schemaGate_data();
    void schemaGate();
    void refusedLoginCommitsNothing();

private:
    // Fills both boxes and clicks OK, so each call runs one whole login attempt before it returns;
    // the same dialog can be driven again after a refusal.
    static void login(TformLogin& dialog, const QString& user, const QString& password)
    {
        dialog.findChild<QLineEdit*>("boxUsername")->setText(user);
        dialog.findChild<QLineEdit*>("boxPassword")->setText(password);
        dialog.findChild<QPushButton*>("btnOK")->click();
    }
};

// The strftime pattern of the locale is turned into the program's form: "%e", the space-padded
// day, yields a single d, "%y" two year digits, and "%F" expands to year-month-day.
void TestStartup::shortDateFormat_data()
{
    QTest::addColumn<QString>("strftime");
    QTest::addColumn<QString>("format");
    QTest::newRow("de_CH") << "%d.%m.%Y"
                           << "dd.mm.yyyy";
    QTest::newRow("C") << "%m/%d/%y"
                       << "mm/dd/yy";
    QTest::newRow("bg_BG") << "%e.%m.%Y"
                           << "d.mm.yyyy";
    QTest::newRow("ISO") << "%F"
                         << "yyyy-mm-dd";
}

void TestStartup::shortDateFormat()
{
    QFETCH(QString, strftime);
    QFETCH(QString, format);
    QCOMPARE(ShortDateFormat(strftime), format);
}

void TestStartup::regionalGate_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QChar>("decimal");
    QTest::addColumn<QString>("lastLine"); // empty: passes
    // When both the date and the decimal symbol are wrong, only the date line m1 is shown, as the
    // last row expects.
    const QString m1 = "Short Date Format [dd.MM.yyyy]  и  Date Separator [.]   /без квадратните скоби/";
    const QString m2 = "Decimal symbol [.]   /без квадратните скоби/";
    QTest::newRow("passes") << "dd.mm.yyyy" << QChar('.') << "";
    QTest::newRow("letter case ignored") << "dd.MM.yyyy" << QChar('.') << "";
    QTest::newRow("single-letter day") << "d.m.yyyy" << QChar('.') << m1;
    QTest::newRow("slash separator") << "dd/mm/yyyy" << QChar('.') << m1;
    QTest::newRow("decimal comma") << "dd.mm.yyyy" << QChar(',') << m2;
    QTest::newRow("both wrong: date first") << "mm/dd/yy" << QChar(',') << m1;
}

void TestStartup::regionalGate()
{
    QFETCH(QString, format);
    QFETCH(QChar, decimal);
    QFETCH(QString, lastLine);
    // The separator is taken from the format itself, so "dd/mm/yyyy" is tested with '/' and fails
    // on the separator alone.
    const QString message = RegionalGateMessage(format, DateSeparator(format), decimal);
    if (lastLine.isEmpty()) {
        QVERIFY(message.isEmpty());
        return;
    }
    // Lines are split on a bare carriage return; the third line ends with the settings page, Date
    // or Numbers, chosen by which check failed.
    const QStringList lines = message.split('\r');
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines.at(0), QStringLiteral("За да ме разбереш, ще ти го кажа на български и няма да повтарям :"));
    QCOMPARE(lines.at(1),
             QStringLiteral("Поради ред причини програмата не работи с твоите <bleep> регионални настройки. "));
    QVERIFY(lines.at(2).endsWith(lastLine.startsWith("Short") ? "Customize -> Date " : "Customize -> Numbers "));
    QCOMPARE(lines.at(3), QString());
    QCOMPARE(lines.at(4), QStringLiteral("Хайде сега да ги замениш ето така: "));
    QCOMPARE(lines.at(5), lastLine);
}

void TestStartup::pinnedFormats_data()
{
    QTest::addColumn<QString>("lang");
    QTest::newRow("Bulgarian") << "bg_BG.UTF-8";
    QTest::newRow("German") << "de_DE.UTF-8";
    QTest::newRow("English") << "en_US.UTF-8";
    QTest::newRow("C") << "C.UTF-8";
    QTest::newRow("not generated") << "xx_YY.UTF-8";
}

// Whatever the desktop's language, and whether or not its locale is generated, the
// program's numbers take a decimal point and the gate lets it start.
void TestStartup::pinnedFormats()
{
    QFETCH(QString, lang);
    // Every value is captured before LC_ALL and the pinned formats are restored, and only then
    // compared, because a failed QCOMPARE returns at once and would leave later tests running in
    // the test's locale.
    const QByteArray saved = qgetenv("LC_ALL");
    qputenv("LC_ALL", lang.toLatin1());
    PinRegionalFormats();
    // Both nl_langinfo and snprintf read the C library's current locale, so they show what
    // PinRegionalFormats set, not Qt's own locale.
    const QString radix = QString::fromLocal8Bit(nl_langinfo(RADIXCHAR));
    const QString gate = RegionalGateMessage();
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", 1.5);
    qputenv("LC_ALL", saved);
    PinRegionalFormats();
    QCOMPARE(radix, QStringLiteral("."));
    QCOMPARE(QString::fromLatin1(text), QStringLiteral("1.50"));
    QCOMPARE(gate, QString());
}

void TestStartup::firstStart_data()
{
    QTest::addColumn<bool>("newShop");
    QTest::newRow("new shop") << true;
    QTest::newRow("demo shop") << false;
}

// The first start makes either an empty shop in the shop's file or the demo shop in a
// file of its own; never the demo in the shop's file.
void TestStartup::firstStart()
{
    QFETCH(bool, newShop);
    QTemporaryDir dir;
    // The log goes into the temporary directory, which is removed when the test ends.
    LogFileName = dir.filePath("qub.log");
    const QString shop = dir.filePath("qub.dba");
    const QString demo = dir.filePath("demo.dba");
    ScriptedInteraction ui;
    // The single question is answered yes for a new shop and no for the demo.
    ui.answers << newShop;
    const QString opened = ChooseFirstShop(shop, demo);
    QCOMPARE(ui.questions.size(), 1);
    QVERIFY(ui.errors.isEmpty());
    QCOMPARE(opened, newShop ? shop : demo);
    QCOMPARE(QFileInfo::exists(shop), newShop);
    QCOMPARE(QFileInfo::exists(demo), !newShop);
    // No file named after the opened database with ".new" added may remain beside it.
    QVERIFY(!QFileInfo::exists(opened + ".new"));

    fb::Connection db;
    db.open(opened, {"SYSDBA", {}});
    // A query that returns no row gives -1, so it cannot pass as an empty count of 0.
    const auto count = [&](const char* sql) {
        fb::Cursor c = db.query(QString::fromLatin1(sql));
        return c.next() ? c.value(0).toInt() : -1;
    };
    const int documents = count("SELECT COUNT(*) FROM DOC");
    const int customers = count("SELECT COUNT(*) FROM CUST");
    const int invoices =
        count("SELECT COUNT(*) FROM DOC WHERE NINV IS NOT NULL OR NCCB1 IS NOT NULL OR NCCB2 IS NOT NULL");
    // Only company entries with a non-empty value are counted.
    const int company = count("SELECT COUNT(*) FROM CONFIG WHERE SECTION = 'whoami' AND VALUE1 > ''");
    db.close();
    if (newShop) {
        QCOMPARE(documents, 0);
        QCOMPARE(customers, 0);
        QCOMPARE(invoices, 0);
        QCOMPARE(company, 0);
    } else {
        QVERIFY(documents > 0 && customers > 0 && invoices > 0 && company > 0);
    }

    // The demo is opened again later from the menu: made once, then reused.
    const QString again = PrepareDemoShop(demo);
    QCOMPARE(again, demo);
    QVERIFY(QFileInfo::exists(demo));
    QVERIFY(ui.errors.isEmpty());
}

void TestStartup::processValues()
{
    const QString exe = QCoreApplication::applicationFilePath();
    // The default names sit beside the executable: for /opt/qub/qub.bin the base is /opt/qub/qub,
    // giving qub.dba and qub.log.
    const QString base = exe.left(exe.lastIndexOf('/') + 1) + QFileInfo(exe).completeBaseName();
    InitProcessValues({exe});
    QCOMPARE(CurrentDatabase, base + ".dba");
    QCOMPARE(LogFileName, base + ".log");
    // An empty first argument falls back to the default database; a non-empty one is taken as the
    // database, and any arguments after it are ignored.
    InitProcessValues({exe, ""});
    QCOMPARE(CurrentDatabase, base + ".dba");
    InitProcessValues({exe, "server:/data/qub.fdb", "ignored"});
    QCOMPARE(CurrentDatabase, QStringLiteral("server:/data/qub.fdb"));
    QVERIFY(CurrentUser.isEmpty());
}

void TestStartup::loginOpensDatabase()
{
    ScriptedInteraction ui;
    TestDb db;
    Td td;
    TformLogin dialog(td);
    // The dialog shows the database that TestDb made current and does not let it be edited.
    QCOMPARE(dialog.findChild<QLineEdit*>("boxDatabase")->text(), db.path());
    QVERIFY(dialog.findChild<QLineEdit*>("boxDatabase")->isReadOnly());
    QCOMPARE(dialog.findChild<QLineEdit*>("boxPassword")->echoMode(), QLineEdit::Password);
    login(dialog, "SYSDBA", "x");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(td.db.isOpen());
    QCOMPARE(td.Tag, 1);
    QCOMPARE(CurrentUser, QStringLiteral("SYSDBA"));
    // A successful login shows nothing at all to the user.
    QVERIFY(ui.shown.isEmpty());
}

void TestStartup::loginMissingFile()
{
    ScriptedInteraction ui;
    TestDb db;
    // Set after TestDb, so it replaces the path TestDb made current.
    CurrentDatabase = db.dir() + "/missing.fdb";
    Td td;
    TformLogin dialog(td);
    login(dialog, "SYSDBA", "");
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(ui.errors.size(), 1);
    QVERIFY2(ui.errors.first().startsWith("не мога да отворя " + CurrentDatabase + "\r\n"),
             qPrintable(ui.errors.first()));
    QVERIFY(ui.errors.first().contains("missing.fdb", Qt::CaseInsensitive));
    QVERIFY(!td.db.isOpen());
    QCOMPARE(td.Tag, 0);
    // Even for a missing file, the log's last entry is this line, ended by CRLF.
    QVERIFY(db.logText().endsWith("Incorrect username/password combination\r\n"));
}

void TestStartup::loginWrongPasswordOnServer()
{
    const TestServer server = testServer();
    if (!server.available())
        QSKIP("no Firebird server (scripts/test.sh starts one)");
    ScriptedInteraction ui;
    TestDb local; // log and process values
    const QString name =
        server.host + ":" + server.dir + "/login-" + QString::number(QCoreApplication::applicationPid()) + ".fdb";
    // A fresh database is made on the server for this process alone; its name carries the pid.
    CreateDatabase(name, {"SYSDBA", server.password}, false, DefaultTemplates());
    CurrentDatabase = name;
    Td td;
    TformLogin dialog(td);
    login(dialog, "SYSDBA", "wrong-" + server.password);
    QCOMPARE(ui.errors.size(), 1);
    QVERIFY(ui.errors.first().startsWith("не мога да отворя " + name + "\r\n"));
    QVERIFY2(ui.errors.first().contains("Your user name and password are not defined"), qPrintable(ui.errors.first()));
    // The user name box shows the last accepted user again, as the dialog becomes active.
    QCOMPARE(td.Tag, 0);
    // The correct password on the same dialog is accepted after the refusal.
    login(dialog, "SYSDBA", server.password);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(td.Tag, 1);
    // The accepted connection works; a second connection opened beside it still works after td's
    // is closed.
    td.db.execute("SELECT 1 FROM RDB$DATABASE");
    fb::Connection owner;
    owner.open(name, {"SYSDBA", server.password});
    td.db.close();
    owner.execute("SELECT 1 FROM RDB$DATABASE");
    owner.close();
    QFile::remove(server.dir + "/login-" + QString::number(QCoreApplication::applicationPid()) + ".fdb");
}

void TestStartup::schemaGate_data()
{
    QTest::addColumn<QString>("version"); // "-" removes the row
    QTest::addColumn<bool>("accepted");
    QTest::newRow("311") << "311" << true;
    QTest::newRow("leading zero") << "0311" << true;
    QTest::newRow("newer") << "400" << true;
    // Versions are compared as whole numbers: "0311" reads as 311 and passes, 310 and "400" fall
    // below and above 311, and "3.11" is not a whole number and is refused.
    QTest::newRow("3.11") << "3.11" << false;
    QTest::newRow("310") << "310" << false;
    QTest::newRow("missing") << "-" << false;
}

void TestStartup::schemaGate()
{
    QFETCH(QString, version);
    QFETCH(bool, accepted);
    ScriptedInteraction ui;
    TestDb db;
    {
        fb::Connection c;
        // Opened directly with empty credentials, outside Td, so the changed version is committed
        // before the dialog reads it.
        c.open(db.path(), {});
        if (version == "-")
            c.execute("DELETE FROM CONFIG WHERE SECTION = 'db'");
        else
            c.execute("UPDATE CONFIG SET VALUE1 = ? WHERE SECTION = 'db' AND KEYWORD = 'ver'", {version});
        c.commit();
    }
    Td td;
    TformLogin dialog(td);
    login(dialog, "SYSDBA", "");
    QCOMPARE(td.Tag == 1, accepted);
    if (accepted) {
        QVERIFY(ui.shown.isEmpty());
        return;
    }
    QCOMPARE(ui.messages,
             QStringList({"Несъвместима версия на базата данни " + (version == "-" ? QString() : version)}));
    // A second OK closes and reopens: still one connection, still refused.
    login(dialog, "SYSDBA", "");
    QCOMPARE(ui.messages.size(), 2);
    QCOMPARE(td.Tag, 0);
}

void TestStartup::refusedLoginCommitsNothing()
{
    ScriptedInteraction ui;
    TestDb db;
    {
        fb::Connection c;
        c.open(db.path(), {});
        // Version 200 lies below 311, so the login below is refused.
        c.execute("UPDATE CONFIG SET VALUE1 = '200' WHERE SECTION = 'db'");
        c.commit();
    }
    {
        Td td;
        TformLogin dialog(td);
        login(dialog, "SYSDBA", "");
        QCOMPARE(td.Tag, 0);
        // A statement is run on the refused Td; once td is destroyed, a new connection finds
        // SERVICE still empty, so nothing from the refused session was committed.
        td.ExecSql("INSERT INTO SERVICE (NUM) VALUES (1)");
    }
    fb::Connection c;
    c.open(db.path(), {});
    QCOMPARE(c.execute("SELECT COUNT(*) FROM SERVICE").value(0).toInt(), 0);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
