// Backup and restore of a shop with a full supplier list (30,300 price rows): the
// program's way (service in a helper process, manifest, restore into a new file,
// checks, swap) beside the bare in-process service run it is built on.

#include "data/td.h"
#include "db/fbroot.h"
#include "maintenance/backup.h"
#include "maintenance/credentials.h"
#include "maintenance/service.h"
#include "maintenance/sidefiles.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

namespace {

void fill(Td& td)
{
    fb::Statement text = td.db.prepare(QStringLiteral("INSERT INTO TXT (NN, LVL, TEXT) VALUES (1, ?, ?) RETURNING ID"));
    fb::Statement row = td.db.prepare(QStringLiteral(
        "INSERT INTO PL (NN, TS, PID, TID, P1, P2) VALUES (1, '2008-03-12 10:00:00', ?, ?, ?, ?) RETURNING ID"));
    for (int g = 0; g < 100; ++g) {
        const int gt = text.execute({1, QStringLiteral("Група %1").arg(g)}).value(0).toInt();
        const int gid = row.execute({0, gt, QVariant(), QVariant()}).value(0).toInt();
        for (int e = 0; e < 302; ++e) {
            const int et =
                text.execute({3, QStringLiteral("Елемент %1 от група %2, 16GB DDR5").arg(e).arg(g)}).value(0).toInt();
            row.execute({gid, et, 10.0 + e, 9.5 + e});
        }
    }
    td.db.commitRetaining();
}

double ms(QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qputenv("QUB_SETTINGS", "/nonexistent/qub.conf");
    TestDb db(true);
    Td& td = db.open();
    SetMaintenanceFileBase(db.dir() + QStringLiteral("/qub"));
    fill(td);
    const qlonglong rows = td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM PL")).toLongLong();
    td.db.close();

    const QString bare = db.dir() + QStringLiteral("/bare.dbk");
    const QString file = db.dir() + QStringLiteral("/program.dbk");
    const ServiceCredentials creds = LoadServiceCredentials();
    QElapsedTimer t;

    t.start();
    RunServiceHere({ServiceJob::Action::Backup, QStringLiteral("service_mgr"), db.path(), bare, false}, creds,
                   [](const QString&) {});
    const double bareBackup = ms(t);
    t.start();
    const bool backedUp = BackupDatabase(td, file, true);
    const double programBackup = ms(t);

    t.start();
    RunServiceHere({ServiceJob::Action::Restore, QStringLiteral("service_mgr"), db.dir() + QStringLiteral("/bare.fdb"),
                    bare, false},
                   creds, [](const QString&) {});
    const double bareRestore = ms(t);
    t.start();
    const bool restored = RestoreDatabase(td, file, true);
    const double programRestore = ms(t);

    std::printf("database: %lld price rows, %lld bytes; backup file %lld bytes\n", rows,
                qlonglong(QFileInfo(db.path()).size()), qlonglong(QFileInfo(file).size()));
    std::printf("%-28s %10s %10s\n", "", "bare (ms)", "QUB (ms)");
    std::printf("%-28s %10.0f %10.0f%s\n", "backup", bareBackup, programBackup, backedUp ? "" : "  FAILED");
    std::printf("%-28s %10.0f %10.0f%s\n", "restore", bareRestore, programRestore, restored ? "" : "  FAILED");
    std::fflush(stdout);
    // The bare runs used this process's engine: it must not unload under their threads.
    if (!fbroot::folder().isEmpty())
        QDir(fbroot::folder()).removeRecursively();
    ::_exit(backedUp && restored ? 0 : 1);
}
