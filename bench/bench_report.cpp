// Time to fill and lay out a paper and to write each export, for the demo invoice and for
// an invoice of 300 items (several pages).

#include "printing/default_templates.h"
#include "printing/report_data.h"
#include "printing/report_engine.h"
#include "testdb.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Average wall time of one call, in milliseconds: one timer spans all runs and the total is
// divided by their count, so five calls taking 50 ms in all give 10 ms.
template <typename F> double millis(F&& f, int runs = 5)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < runs; ++i)
        f();
    return double(t.nsecsElapsed()) / 1e6 / runs;
}

void measure(const char* label, const ReportData& data, const QString& dir)
{
    ReportEngine engine;
    engine.setTemplateText(QString::fromUtf8(DefaultTemplate(102)));
    engine.setData(data);
    // The exports are timed after the prepare runs, on the same engine; the JPEG export runs twice
    // instead of five times, so its figure is a mean of two.
    const double prepare = millis([&] { engine.prepare(); });
    const double pdf = millis([&] { engine.exportPdf(dir + QStringLiteral("/b.pdf")); });
    const double rtf = millis([&] { engine.exportRtf(dir + QStringLiteral("/b.rtf")); });
    const double jpg = millis([&] { engine.exportJpeg(dir + QStringLiteral("/b.jpg")); }, 2);
    // The page count is read after every export has run.
    std::printf("%-22s %3d rows %2d pages  fill+layout %7.1f ms  PDF %7.1f ms  RTF %7.1f ms  JPEG "
                "%7.1f ms\n",
                label, int(data.detail.size()), engine.pageCount(), prepare, pdf, rtf, jpg);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestDb db(true);
    Td& td = db.open();
    td.LoadPricePolicy();
    const int id = td.QueryValue(QStringLiteral("SELECT FIRST 1 ID FROM DOC WHERE FSALE=1")).toInt();
    ReportData data;
    QElapsedTimer t;
    t.start();
    LoadDocumentData(td, id, &data);
    std::printf("data of the demo invoice read in %.1f ms\n", double(t.nsecsElapsed()) / 1e6);
    QTemporaryDir dir;
    measure("demo invoice", data, dir.path());
    // Grows a copy to 300 rows by cycling through the demo invoice's rows and renumbering _LINE.
    // With 4 demo rows, the fifth copies row 0 (4 % 4) and gets _LINE 5. The demo invoice must
    // have at least one row.
    ReportData big = data;
    while (big.detail.size() < 300) {
        ReportRecord row = data.detail.at(big.detail.size() % data.detail.size());
        row.set(QStringLiteral("_LINE"), int(big.detail.size() + 1));
        big.detail << row;
    }
    measure("invoice of 300 items", big, dir.path());
    return 0;
}
