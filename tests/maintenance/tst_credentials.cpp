/*
 * Checks how LoadServiceCredentials picks the service user and password. The settings file named
 * by QUB_SETTINGS is used only when only its owner may read it, and QUB_SERVER_USER and
 * QUB_SERVER_PASSWORD take precedence over it. With nothing usable the user is sysdba and the
 * password is empty. Each row also reads the log, which must mention "not used" exactly when a
 * file was skipped and must never hold the file's password.
 */
#include "data/process.h"
#include "maintenance/credentials.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestCredentials : public QObject {
    Q_OBJECT

private slots:
    void load_data();
    void load();
};

void TestCredentials::load_data()
{
    QTest::addColumn<QByteArray>("file"); // settings file content; empty: no file
    QTest::addColumn<bool>("private_");   // only the owner may read it
    QTest::addColumn<QByteArray>("envUser");
    QTest::addColumn<QByteArray>("envPassword");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("logged"); // the log says the file was not used

    // No file is written for this row, yet QUB_SETTINGS still points at a path in the temporary
    // directory, so the loader meets a missing file and falls back without logging anything.
    QTest::newRow("nothing set") << QByteArray() << true << QByteArray() << QByteArray() << "sysdba"
                                 << "" << false;
    QTest::newRow("private file") << QByteArray("# services\nServerUser=backup\nServerPassword = s3cret\n") << true
                                  << QByteArray() << QByteArray() << "backup"
                                  << "s3cret" << false;
    QTest::newRow("file others can read")
        << QByteArray("ServerUser=backup\nServerPassword=s3cret\n") << false << QByteArray() << QByteArray() << "sysdba"
        << "" << true;
    QTest::newRow("environment wins") << QByteArray("ServerUser=backup\nServerPassword=s3cret\n") << true
                                      << QByteArray("admin") << QByteArray("other") << "admin"
                                      << "other" << false;
}

void TestCredentials::load()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, private_);
    QFETCH(QByteArray, envUser);
    QFETCH(QByteArray, envPassword);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, logged);

    QTemporaryDir dir;
    // The log goes into this row's own temporary directory, so the log checks below see only what
    // this one call wrote.
    LogFileName = dir.filePath(QStringLiteral("qub.log"));
    const QString settings = dir.filePath(QStringLiteral("qub.conf"));
    if (!file.isEmpty()) {
        QFile f(settings);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        // Owner read and write only; a row with private_ false adds group and other read, and that
        // is what makes the loader skip the file.
        QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
        if (!private_)
            p |= QFile::ReadGroup | QFile::ReadOther;
        QVERIFY(f.setPermissions(p));
    }
    qputenv("QUB_SETTINGS", QFile::encodeName(settings));
    // An empty column unsets the variable, so a value set by an earlier row cannot carry into the
    // next one.
    envUser.isEmpty() ? qunsetenv("QUB_SERVER_USER") : qputenv("QUB_SERVER_USER", envUser);
    envPassword.isEmpty() ? qunsetenv("QUB_SERVER_PASSWORD") : qputenv("QUB_SERVER_PASSWORD", envPassword);

    const ServiceCredentials c = LoadServiceCredentials();
    QCOMPARE(c.user, user);
    QCOMPARE(c.password, password);
    QFile log(LogFileName);
    const QString logText = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    QCOMPARE(logText.contains(QLatin1String("not used")), logged);
    QVERIFY(!logText.contains(QLatin1String("s3cret")));
}

QTEST_MAIN(TestCredentials)
#include "tst_credentials.moc"
