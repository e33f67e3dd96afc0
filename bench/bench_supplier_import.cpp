// The MOST import of a generated 30,000-line list (300 groups) against a bare
// baseline: as many rows inserted through one prepared statement in one transaction.

#include "data/td.h"
#include "db/cp1251.h"
#include "pricelist/supplier_import.h"
#include "scripted_interaction.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>

#include <cstdio>
#include <ctime>

namespace {

// Wall time decides; processor time shows the work apart from waiting for the disk
// (new databases write pages through to it).
struct Timing {
    double wallMs = 0;
    double cpuMs = 0;
};

class Stopwatch {
public:
    Stopwatch() : m_cpu(std::clock()) { m_wall.start(); }
    Timing elapsed() const
    {
        return {m_wall.nsecsElapsed() / 1e6, 1000.0 * double(std::clock() - m_cpu) / CLOCKS_PER_SEC};
    }

private:
    QElapsedTimer m_wall;
    std::clock_t m_cpu;
};

constexpr int kGroups = 300;
constexpr int kLines = 30000;

QString writeList(const QString& path)
{
    QString text;
    const int elementsPerGroup = kLines / kGroups - 1;
    for (int g = 0; g < kGroups; ++g) {
        text += QStringLiteral("***** Група %1 Компоненти *****, , ,\r\n").arg(g);
        for (int e = 0; e < elementsPerGroup; ++e)
            text += QStringLiteral("Елемент %1-%2 с описание на модела,%3.%4,%5.50,в наличност,\r\n")
                        .arg(g)
                        .arg(e)
                        .arg(10 + e)
                        .arg(e % 100, 2, 10, QLatin1Char('0'))
                        .arg(12 + e);
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(*cp1251::tryEncode(text));
    return path;
}

qint64 mostRowCount(Td& td)
{
    return td
        .QueryValue(
            QStringLiteral("SELECT (SELECT COUNT(*) FROM PL WHERE NN=1) + (SELECT COUNT(*) FROM TXT WHERE NN=1) "
                           "FROM RDB$DATABASE"))
        .toLongLong();
}

Timing timedImport(Td& td, ScriptedInteraction& ui, const QString& path, const QDateTime& date)
{
    ui.answers << true;
    // Asked and shown as the window does it.
    SupplierUpdateOptions options;
    options.confirm = AskUser;
    options.progress = ShowProgress;
    const Stopwatch t;
    const SupplierUpdateResult result = ImportSupplierCsv(td, path, date, QStringLiteral("bench"), options);
    Tell(result.notices);
    if (result.outcome != SupplierUpdateOutcome::Imported)
        qFatal("the import failed: %s", qPrintable(ui.shown.join(QLatin1Char('|'))));
    return t.elapsed();
}

Timing timedBaseline(fb::Connection& db, qint64 rows)
{
    const QDateTime ts(QDate(2008, 3, 1), QTime(12, 0));
    const Stopwatch t;
    fb::Statement insert = db.prepare(QStringLiteral("INSERT INTO PL (NN,TS,PID,TID,P1,P2,P3) VALUES (?,?,?,?,?,?,?)"));
    for (qint64 i = 0; i < rows; ++i)
        insert.execute({5, ts, int(i / 100), int(i), 10.0 + i % 97, 12.5, 0.0});
    db.commit();
    return t.elapsed();
}

} // namespace

Timing fastest(const Timing& a, const Timing& b)
{
    return a.wallMs <= b.wallMs ? a : b;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Rounds alternate import and baseline on fresh databases; the fastest of each
    // counts, as the disk is shared with other work.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    ScriptedInteraction ui;
    QTemporaryDir listDir;
    const QString path = writeList(listDir.filePath(QStringLiteral("most.csv")));
    Timing first{1e300, 0}, repeat{1e300, 0}, firstBase{1e300, 0}, repeatBase{1e300, 0};
    qint64 firstRows = 0;
    qint64 repeatRows = 0;
    for (int round = 0; round < rounds; ++round) {
        {
            TestDb imports;
            Td& td = imports.open();
            // A first list: every text is new, so each line writes a TXT and a PL row.
            first = fastest(first, timedImport(td, ui, path, QDateTime(QDate(2008, 3, 10), QTime(9, 0), Qt::UTC)));
            firstRows = mostRowCount(td);
            // The daily case: the next day's list finds its texts and writes PL rows only.
            repeat = fastest(repeat, timedImport(td, ui, path, QDateTime(QDate(2008, 3, 11), QTime(9, 0), Qt::UTC)));
            repeatRows = mostRowCount(td) - firstRows;
            ui.splashTexts.clear();
            ui.shown.clear();
            ui.questions.clear();
        }
        {
            TestDb bare;
            Td& td = bare.open();
            firstBase = fastest(firstBase, timedBaseline(td.db, firstRows));
            repeatBase = fastest(repeatBase, timedBaseline(td.db, repeatRows));
        }
    }

    std::printf("list: %d lines, %d groups; fastest of %d rounds\n", kLines, kGroups, rounds);
    const auto report = [](const char* name, qint64 rows, const Timing& import, const Timing& base) {
        std::printf("%s: %lld rows; import %.0f ms (cpu %.0f ms), baseline %.0f ms (cpu %.0f ms), "
                    "ratio %.2f (cpu %.2f)\n",
                    name, static_cast<long long>(rows), import.wallMs, import.cpuMs, base.wallMs, base.cpuMs,
                    import.wallMs / base.wallMs, import.cpuMs / base.cpuMs);
    };
    report("first import, texts new   ", firstRows, first, firstBase);
    report("repeat import, texts found", repeatRows, repeat, repeatBase);
    std::printf("ratio=%.2f\n", first.wallMs / firstBase.wallMs);
    return 0;
}
