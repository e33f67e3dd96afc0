// The installed programs as a user runs them: installed with DESTDIR into a temporary
// prefix, started with HOME in a temporary folder. Their own files go to the user's data
// folder; the install tree stays as it was installed.

#include "db/fb.h"

#include "pdf_text.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestInstall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void installedFiles_data();
    void installedFiles();
    void batchJobsWriteToDataFolder();
    void startsUnderDesktopLanguages_data();
    void startsUnderDesktopLanguages();
    void firstStartAsksBeforeMakingAnything();

private:
    QProcessEnvironment userEnvironment(const QString& home) const;
    QString bin(const QString& program) const { return m_root + QStringLiteral("/usr/bin/") + program; }
    // Every file of the install tree with its size and modification time.
    QStringList installTree() const;

    QTemporaryDir m_dir;
    QString m_root;
    QStringList m_installed;
};

namespace {

int run(const QString& program, const QStringList& args, const QProcessEnvironment& env, QString* err = nullptr)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(300000))
        return -1;
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

int fileMode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QVariant firstValue(fb::Connection& db, const QString& sql)
{
    fb::Cursor cursor = db.query(sql);
    return cursor.next() ? cursor.value(0) : QVariant();
}

} // namespace

QProcessEnvironment TestInstall::userEnvironment(const QString& home) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    // As cron starts a job: no login session, so no runtime folder either.
    for (const char* name :
         {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "QUB_BIN_DIR", "FIREBIRD"})
        env.remove(QString::fromLatin1(name));
    return env;
}

QStringList TestInstall::installTree() const
{
    QStringList files;
    QDirIterator it(m_root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        files << QStringLiteral("%1 %2 %3")
                     .arg(info.filePath())
                     .arg(info.size())
                     .arg(info.lastModified().toMSecsSinceEpoch());
    }
    files.sort();
    return files;
}

void TestInstall::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_root = m_dir.filePath(QStringLiteral("root"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DESTDIR"), m_root);
    QString err;
    const int status = run(QStringLiteral(QUB_CMAKE_COMMAND),
                           {QStringLiteral("--install"), QStringLiteral(QUB_BUILD_DIR), QStringLiteral("--prefix"),
                            QStringLiteral("/usr")},
                           env, &err);
    QVERIFY2(status == 0, qPrintable(err));
    m_installed = installTree();
}

void TestInstall::installedFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("executable");
    QTest::newRow("qub") << "usr/bin/qub" << true;
    QTest::newRow("qubctl") << "usr/bin/qubctl" << true;
    QTest::newRow("invoice template") << "usr/share/qub/templates/00000102.frx" << false;
    QTest::newRow("service template") << "usr/share/qub/templates/00000031.frx" << false;
    QTest::newRow("demo price list") << "usr/share/qub/demo/most.csv" << false;
    QTest::newRow("menu entry") << "usr/share/applications/qub.desktop" << false;
    QTest::newRow("icon") << "usr/share/icons/hicolor/scalable/apps/qub.svg" << false;
    QTest::newRow("copyright") << "usr/share/doc/qub/copyright" << false;
    QTest::newRow("qub manual") << "usr/share/man/man1/qub.1.gz" << false;
    QTest::newRow("qubctl manual") << "usr/share/man/man1/qubctl.1.gz" << false;
    QTest::newRow("lintian overrides") << "usr/share/lintian/overrides/qub" << false;
}

void TestInstall::installedFiles()
{
    QFETCH(QString, file);
    QFETCH(bool, executable);
    const QFileInfo info(m_root + QLatin1Char('/') + file);
    QVERIFY2(info.isFile() && info.size() > 0, qPrintable(file));
    QCOMPARE(info.isExecutable(), executable);
}

void TestInstall::batchJobsWriteToDataFolder()
{
    const QString home = m_dir.filePath(QStringLiteral("home1"));
    QVERIFY(QDir().mkpath(home));
    const QProcessEnvironment env = userEnvironment(home);
    const QString data = home + QStringLiteral("/.local/share/qub");

    QString err;
    QCOMPARE(
        run(bin(QStringLiteral("qubctl")), {QStringLiteral("create-database"), QStringLiteral("--demo")}, env, &err),
        0);
    const QString database = data + QStringLiteral("/qub.dba");
    QVERIFY2(QFileInfo(database).isFile(), qPrintable(err));

    int offer = 0;
    {
        fb::Connection db;
        db.open(database, {QStringLiteral("SYSDBA"), QString()});
        offer = firstValue(db, QStringLiteral("SELECT MIN(ID) FROM DOC WHERE DOCTYPE = 0")).toInt();
        db.close();
    }
    QVERIFY(offer > 0);

    // The default database, as the desktop program beside it would open it.
    const QString pdf = m_dir.filePath(QStringLiteral("offer.pdf"));
    QCOMPARE(run(bin(QStringLiteral("qubctl")),
                 {QStringLiteral("print"), QStringLiteral("--code"), QStringLiteral("101"), QStringLiteral("--id"),
                  QString::number(offer), QStringLiteral("--pdf"), pdf},
                 env, &err),
             0);
    QVERIFY2(PdfText(pdf).contains(QStringLiteral("ОФЕРТА"), Qt::CaseInsensitive), qPrintable(err));
    // Nothing on standard error for a job that went well: cron would mail every word.
    QCOMPARE(err, QString());
    // The first print writes the template file that the designer edits.
    QVERIFY(QFileInfo(data + QStringLiteral("/00000101.frx")).isFile());

    QCOMPARE(installTree(), m_installed);
}

void TestInstall::startsUnderDesktopLanguages_data()
{
    QTest::addColumn<QString>("lang");
    QTest::newRow("Bulgarian") << "bg_BG.UTF-8";
    QTest::newRow("English") << "en_US.UTF-8";
    QTest::newRow("German") << "de_DE.UTF-8";
    QTest::newRow("C") << "C.UTF-8";
}

// Started as the menu entry starts it, with the desktop's language and nothing else: the
// batch program makes the shop's database without a word on standard error, and the
// desktop program passes the regional check and waits in the login dialog.
void TestInstall::startsUnderDesktopLanguages()
{
    QFETCH(QString, lang);
    const QString home = m_dir.filePath(QStringLiteral("home-") + lang);
    QVERIFY(QDir().mkpath(home));
    QProcessEnvironment env = userEnvironment(home);
    for (const char* name : {"LC_ALL", "LC_TIME", "LC_NUMERIC", "LANGUAGE", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), lang);
    const QString data = home + QStringLiteral("/.local/share/qub");

    QString err;
    QCOMPARE(run(bin(QStringLiteral("qubctl")), {QStringLiteral("create-database")}, env, &err), 0);
    QCOMPARE(err, QString());
    QVERIFY(QFileInfo(data + QStringLiteral("/qub.dba")).isFile());
    // The shop's data (customers' names, identity cards) is the user's alone.
    QCOMPARE(fileMode(data), 0700);
    QCOMPARE(fileMode(data + QStringLiteral("/qub.dba")), 0600);

    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess qub;
    qub.setProcessEnvironment(env);
    qub.start(bin(QStringLiteral("qub")));
    QVERIFY(qub.waitForStarted());
    const QString log = data + QStringLiteral("/qub.log");
    const auto started = [&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("Started on");
    };
    QTRY_VERIFY_WITH_TIMEOUT(started() || qub.state() == QProcess::NotRunning, 60000);
    // The login dialog keeps it running; a refusal would have ended it.
    QTest::qWait(500);
    const QString qubErr = QString::fromUtf8(qub.readAllStandardError());
    QVERIFY2(qub.state() == QProcess::Running, qPrintable(qubErr));
    QVERIFY2(!qubErr.contains(QStringLiteral("регионални")), qPrintable(qubErr));
    qub.kill();
    qub.waitForFinished();
    QCOMPARE(installTree(), m_installed);
}

// The first start asks for a new shop or the demo (the question is answered in the
// start-up test); until it is answered, no database exists.
void TestInstall::firstStartAsksBeforeMakingAnything()
{
    const QString home = m_dir.filePath(QStringLiteral("home2"));
    QVERIFY(QDir().mkpath(home));
    QProcessEnvironment env = userEnvironment(home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString data = home + QStringLiteral("/.local/share/qub");

    QProcess qub;
    qub.setProcessEnvironment(env);
    qub.start(bin(QStringLiteral("qub")));
    QVERIFY(qub.waitForStarted());
    const auto started = [&] {
        QFile f(data + QStringLiteral("/qub.log"));
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("Started on");
    };
    QTRY_VERIFY_WITH_TIMEOUT(started() || qub.state() == QProcess::NotRunning, 60000);
    QTest::qWait(1000);
    const QString err = QString::fromUtf8(qub.readAllStandardError());
    QVERIFY2(qub.state() == QProcess::Running, qPrintable(err));
    qub.kill();
    qub.waitForFinished();
    QVERIFY(!QFileInfo::exists(data + QStringLiteral("/qub.dba")));
    QVERIFY(!QFileInfo::exists(data + QStringLiteral("/demo.dba")));
    QCOMPARE(installTree(), m_installed);
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
