// The MOST import of generated lists of 100 lines a group (10,000, 30,000 and 100,000
// lines by default, or the counts on the command line), from reading the file to the
// commit, against a bare baseline: as many rows inserted through one prepared statement
// in one transaction.

#include "bench_figure.h"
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

constexpr int kLinesPerGroup = 100;
constexpr int kRounds = 2;

QString writeList(const QString& path, int lines)
{
    QString text;
    const int elementsPerGroup = kLinesPerGroup - 1;
    for (int g = 0; g < lines / kLinesPerGroup; ++g) {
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
    const Stopwatch t;
    if (ImportSupplierCsv(td, path, date, QStringLiteral("bench")) != SupplierUpdateOutcome::Imported)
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
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << std::max(kLinesPerGroup, std::atoi(argv[i]));
    if (sizes.isEmpty())
        sizes = {10000, 30000, 100000};
    // Rounds alternate import and baseline on fresh databases; the fastest of each
    // counts, as the disk is shared with other work.
    ScriptedInteraction ui;
    for (int lines : std::as_const(sizes)) {
        QTemporaryDir listDir;
        const QString path = writeList(listDir.filePath(QStringLiteral("most.csv")), lines);
        Timing first{1e300, 0}, repeat{1e300, 0}, firstBase{1e300, 0}, repeatBase{1e300, 0};
        qint64 firstRows = 0;
        qint64 repeatRows = 0;
        for (int round = 0; round < kRounds; ++round) {
            {
                TestDb imports;
                Td& td = imports.open();
                // A first list: every text is new, so each line writes a TXT and a PL row.
                first = fastest(first, timedImport(td, ui, path, QDateTime(QDate(2008, 3, 10), QTime(9, 0), Qt::UTC)));
                firstRows = mostRowCount(td);
                // The daily case: the next day's list finds its texts and writes PL rows only.
                repeat =
                    fastest(repeat, timedImport(td, ui, path, QDateTime(QDate(2008, 3, 11), QTime(9, 0), Qt::UTC)));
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
        // The rows written: a first import writes a text and a price row for each line.
        PrintFigure("supplier import, texts new", lines, first.wallMs, firstBase.wallMs);
        std::printf("  %lld rows; processor time %.0f ms, baseline %.0f ms\n", static_cast<long long>(firstRows),
                    first.cpuMs, firstBase.cpuMs);
        PrintFigure("supplier import, texts found", lines, repeat.wallMs, repeatBase.wallMs);
        std::printf("  %lld rows; processor time %.0f ms, baseline %.0f ms\n", static_cast<long long>(repeatRows),
                    repeat.cpuMs, repeatBase.cpuMs);
    }
    return 0;
}
