// `qubctl backup` and `qubctl restore` of a shop with a large supplier list (200,000
// price rows by default; the number on the command line), each as a whole process
// beside gbak running the same service in its own process (`gbak -b -se service_mgr`,
// `gbak -c -se service_mgr`), measured in the same run, in turn. Times are the wall
// clock (the runs wait for the disk), the best of three; the processor time of each
// process and its children is printed below each line.

#include "bench_figure.h"
#include "data/td.h"
#include "db/fbroot.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

constexpr int kElementsPerGroup = 200;
constexpr int kRuns = 3;

void fill(Td& td, int rows)
{
    fb::Statement text = td.db.prepare(QStringLiteral("INSERT INTO TXT (NN, LVL, TEXT) VALUES (1, ?, ?) RETURNING ID"));
    fb::Statement row = td.db.prepare(QStringLiteral(
        "INSERT INTO PL (NN, TS, PID, TID, P1, P2) VALUES (1, '2008-03-12 10:00:00', ?, ?, ?, ?) RETURNING ID"));
    const int groups = std::max(1, rows / (kElementsPerGroup + 1));
    for (int g = 0; g < groups; ++g) {
        const int gt = text.execute({1, QStringLiteral("Група %1").arg(g)}).value(0).toInt();
        const int gid = row.execute({0, gt, QVariant(), QVariant()}).value(0).toInt();
        for (int e = 0; e < kElementsPerGroup; ++e) {
            const int et = text.execute({3, QStringLiteral("Елемент %1 от група %2, 16GB DDR5")
                                                .arg(QString::number(e), QString::number(g))})
                               .value(0)
                               .toInt();
            row.execute({gid, et, 10.0 + e, 9.5 + e});
        }
    }
    td.db.commitRetaining();
}

double childrenCpuMs()
{
    rusage u{};
    ::getrusage(RUSAGE_CHILDREN, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

struct RunTime {
    double wallMs = 1e300;
    double cpuMs = 1e300;
};

// One run of a program to its end; the wall clock and the processor time it and its
// children took. Exits the bench when the program fails: a failed run measures nothing.
// gbak with the embedded services manager crashes while it unloads the engine, after
// its work is done: such an end counts when it said nothing and `output` was written.
void runOnce(const QString& program, const QStringList& args, const QString& output, RunTime* best)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    const double cpu = childrenCpuMs();
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    const bool ended = p.waitForFinished(600000);
    const double wall = double(t.nsecsElapsed()) / 1e6;
    const QByteArray errors = p.readAllStandardError();
    const bool ok =
        ended && errors.trimmed().isEmpty() &&
        (p.exitStatus() == QProcess::NormalExit ? p.exitCode() == 0
                                                : program == QLatin1String("gbak") && QFileInfo(output).size() > 0);
    if (!ok) {
        std::fprintf(stderr, "%s %s failed: %s\n", qPrintable(program), qPrintable(args.join(QLatin1Char(' '))),
                     errors.constData());
        std::exit(1);
    }
    best->wallMs = std::min(best->wallMs, wall);
    best->cpuMs = std::min(best->cpuMs, childrenCpuMs() - cpu);
}

void print(const char* what, int rows, const RunTime& step, const RunTime& baseline)
{
    PrintFigure(what, rows, step.wallMs, baseline.wallMs);
    std::printf("  processor time: %.1f ms, baseline %.1f ms, ratio %.2f\n", step.cpuMs, baseline.cpuMs,
                baseline.cpuMs > 0 ? step.cpuMs / baseline.cpuMs : 0.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qputenv("QUB_SETTINGS", "/nonexistent/qub.conf");
    const int wanted = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 200000;
    TestDb db;
    {
        Td& td = db.open();
        fill(td, wanted);
        std::printf("database: %lld price rows, %lld text rows, %lld bytes\n",
                    td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM PL")).toLongLong(),
                    td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM TXT")).toLongLong(),
                    qlonglong(QFileInfo(db.path()).size()));
        db.closeTd();
    }
    // Both programs run in the environment this process prepared for the engine (its
    // private Firebird root).
    fbroot::prepare();
    const QString qubctl = CopyQubctlInto(db.dir());
    if (qubctl.isEmpty()) {
        std::fprintf(stderr, "qubctl was not found\n");
        return 1;
    }
    const QString gbak = QStringLiteral("gbak");
    const QString user = QStringLiteral("SYSDBA");
    const QString bare = db.dir() + QStringLiteral("/bare.fbk");
    const QString file = db.dir() + QStringLiteral("/program.dbk");

    RunTime backup;
    RunTime bareBackup;
    for (int run = 0; run < kRuns; ++run) {
        QFile::remove(bare);
        runOnce(gbak,
                {QStringLiteral("-b"), QStringLiteral("-se"), QStringLiteral("service_mgr"), QStringLiteral("-user"),
                 user, db.path(), bare},
                bare, &bareBackup);
        runOnce(
            qubctl,
            {QStringLiteral("backup"), QStringLiteral("--database"), db.path(), QStringLiteral("--overwrite"), file},
            file, &backup);
    }
    print("qubctl backup", wanted, backup, bareBackup);

    RunTime restore;
    RunTime bareRestore;
    const QString bareRestored = db.dir() + QStringLiteral("/bare.fdb");
    for (int run = 0; run < kRuns; ++run) {
        QFile::remove(bareRestored);
        runOnce(gbak,
                {QStringLiteral("-c"), QStringLiteral("-se"), QStringLiteral("service_mgr"), QStringLiteral("-user"),
                 user, bare, bareRestored},
                bareRestored, &bareRestore);
        runOnce(qubctl, {QStringLiteral("restore"), QStringLiteral("--database"), db.path(), file}, db.path(),
                &restore);
    }
    print("qubctl restore", wanted, restore, bareRestore);
    if (!fbroot::folder().isEmpty())
        QDir(fbroot::folder()).removeRecursively();
    return 0;
}
