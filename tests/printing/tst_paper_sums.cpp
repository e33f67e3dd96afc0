#include "data/amount_in_words.h"
#include "documents/doc_operations.h"
#include "documents/document_lists.h"
#include "documents/invoice_register.h"
#include "printing/default_templates.h"
#include "printing/report_data.h"
#include "printing/report_engine.h"

#include "pdf_text.h"
#include "scripted_interaction.h"
#include "testdb.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

// Papers printed through the real report path and checked as an accountant checks them:
// every figure is read back from the PDF's text and recomputed here in whole stotinki,
// never taken from the program's own record.
namespace {

struct Line {
    double qty;
    double usd;
};

// The figure after a caption on the paper, in stotinki; -1 when it is not there.
qint64 figureAfter(const QString& text, const QString& caption)
{
    const QRegularExpression re(QRegularExpression::escape(caption) + QStringLiteral("\\s+(-?\\d+\\.\\d{2})"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? ScaledFigure(m.captured(1), 2) : -1;
}

// Half-stotinka clear: x in units of 1e-7 lev within 0.005 lev of the amount in stotinki.
bool givesBack(qint64 productE7, qint64 cents)
{
    return std::llabs(productE7 - cents * 100000) < 50000;
}

} // namespace

Q_DECLARE_METATYPE(Line)

class TestPaperSums : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void paperAddsUp_data();
    void paperAddsUp();

private:
    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<ScriptedInteraction> m_ui;
    QTemporaryDir m_dir;
};

void TestPaperSums::initTestCase()
{
    m_db = std::make_unique<TestDb>(false);
    m_db->open();
}

void TestPaperSums::init()
{
    m_ui = std::make_unique<ScriptedInteraction>();
}

void TestPaperSums::cleanup()
{
    m_ui.reset();
}

void TestPaperSums::paperAddsUp_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("taxRatio");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QList<Line>>("lines");
    QTest::newRow("invoice, thirds and sevenths")
        << 102 << 20 << 1.79861 << QList<Line>{{2, 53.417}, {3, 128.333}, {7, 9.999}, {6, 0.335}};
    QTest::newRow("invoice, reduced rate") << 102 << 9 << 1.65432 << QList<Line>{{5, 0.335}, {4, 19.995}, {7, 1.005}};
    QTest::newRow("invoice, halves of a stotinka")
        << 102 << 20 << 1.92308 << QList<Line>{{2, 50.0}, {2, 120.245}, {3, 333.335}};
    QTest::newRow("offer") << 101 << 20 << 1.71234 << QList<Line>{{6, 14.285}, {2, 999.995}, {5, 2.675}};
    QTest::newRow("invoice 20%") << 105 << 20 << 1.5 << QList<Line>{{3, 33.333}, {7, 0.125}, {2, 17.005}};
    QTest::newRow("invoice 80%") << 106 << 20 << 1.5 << QList<Line>{{3, 33.333}, {7, 0.125}, {2, 17.005}};
    QTest::newRow("invoice 80%, odd base") << 106 << 7 << 1.83 << QList<Line>{{4, 1.005}, {2, 2.675}};
}

void TestPaperSums::paperAddsUp()
{
    QFETCH(int, code);
    QFETCH(int, taxRatio);
    QFETCH(double, rate);
    QFETCH(QList<Line>, lines);
    Td& td = m_db->td();
    td.pricePolicy.taxRatio = taxRatio;
    td.pricePolicy.payCurrency = 1;

    const int id = td.db
                       .execute(QStringLiteral("INSERT INTO DOC (DOCTYPE, DOCNUM, DOCDATE, DOCTEXT, "
                                               "NOFF) VALUES (0, 7, CURRENT_DATE, 'сметка', "
                                               "3) RETURNING ID"))
                       .value(0)
                       .toInt();
    int n = 0;
    for (const Line& l : lines) {
        const int tid = td.db
                            .execute(QStringLiteral("INSERT INTO TXT (NN, LVL, TEXT) VALUES (0, 3, "
                                                    "?) RETURNING ID"),
                                     {QStringLiteral("Компонент %1").arg(QChar(u'А' + n++))})
                            .value(0)
                            .toInt();
        // Amounts as an old version left them, unrounded; the recalculation rewrites them.
        td.db.execute(QStringLiteral("INSERT INTO ITEM (DOCID, TID, KTQTY, KTPRC, KTRAT, KTBGL) "
                                     "VALUES (?, ?, ?, ?, 1, ?)"),
                      {id, tid, l.qty, l.usd, l.qty * l.usd * 1.0000001});
    }
    td.commitRetaining();
    QVERIFY(RecalculateWithRate(td, id, rate));
    const StatusBarTotals bar = ComputeDocumentTotals(td, id);
    m_ui->answers << true;
    QVERIFY(MarkAsSold(td, id, AskUser));
    QVERIFY(IssueInvoice(td, id, InvoiceKind::Invoice).number > 0);

    ReportData data;
    QVERIFY(LoadDocumentData(td, id, &data));
    ReportEngine engine;
    engine.setTemplateText(QString::fromUtf8(DefaultTemplate(code)));
    engine.setData(data);
    engine.prepare();
    QVERIFY(engine.fillError().isEmpty());
    const QString pdf = m_dir.filePath(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));
    QVERIFY(engine.exportPdf(pdf));
    const QString layout = PdfLayoutText(pdf);
    const QString text = PdfText(pdf);

    // The lines: quantity x printed unit price gives the printed amount (offer, invoice),
    // and the amounts add up to the base.
    static const QRegularExpression priced(
        QStringLiteral("Компонент \\S.*\\s(\\d+(?:\\.\\d+)?)\\s+(\\d+\\.\\d{2,4})\\s+(\\d+\\.\\d{2})\\s*$"));
    static const QRegularExpression listed(
        QStringLiteral("Компонент \\S\\s+(\\d+(?:\\.\\d+)?)\\s+(\\d+\\.\\d{2})\\s*$"));
    const bool withPrices = code == 101 || code == 102;
    qint64 linesSum = 0;
    int found = 0;
    for (const QString& row : layout.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = (withPrices ? priced : listed).match(row);
        if (!m.hasMatch())
            continue;
        ++found;
        const qint64 qty = ScaledFigure(m.captured(1), 3);
        if (withPrices) {
            const qint64 price = ScaledFigure(m.captured(2), 4);
            const qint64 amount = ScaledFigure(m.captured(3), 2);
            QVERIFY2(givesBack(qty * price, amount), qPrintable(row));
            linesSum += amount;
        } else {
            linesSum += ScaledFigure(m.captured(2), 2);
        }
    }
    QVERIFY2(found == lines.size(), qPrintable(layout));

    // Base, VAT within half a stotinka of base x rate, total = base + VAT, words of the total.
    const bool split = code == 105 || code == 106;
    const QString baseCaption =
        code == 101 ? QStringLiteral("Обща стойност без ДДС") : QStringLiteral("Данъчна основа");
    const qint64 base = figureAfter(layout, baseCaption);
    const qint64 vat =
        figureAfter(layout, code == 101 ? QStringLiteral("ДДС %1 %").arg(taxRatio) : QStringLiteral("Начислен ДДС"));
    const qint64 total =
        figureAfter(layout, code == 101 ? QStringLiteral("Обща стойност с ДДС") : QStringLiteral("Сума за плащане"));
    QVERIFY2(base >= 0 && vat >= 0 && total >= 0, qPrintable(layout));
    QVERIFY2(std::llabs(vat * 100 - base * taxRatio) <= 50, qPrintable(text));
    QCOMPARE(total, base + vat);
    const QString words = QStringLiteral("Словом: ") + AmountInWords(static_cast<double>(total) / 100.0);
    QVERIFY2(text.contains(words), qPrintable(words + QStringLiteral(" not in: ") + text));

    if (split) {
        // The whole base under the list of goods; 20 % of it, and the rest.
        const qint64 whole = figureAfter(layout, QStringLiteral("Обща стойност без ДДС"));
        QCOMPARE(whole, linesSum);
        const qint64 advance = (whole * 20 + 50) / 100;
        QCOMPARE(base, code == 105 ? advance : whole - advance);
    } else {
        QCOMPARE(base, linesSum);
        // The status bar and the sum confirmed at the sale say the same.
        QCOMPARE(bar.net, QStringLiteral("цена %1.%2").arg(base / 100).arg(base % 100, 2, 10, QLatin1Char('0')));
        QCOMPARE(bar.gross,
                 QStringLiteral("цена/ДДС %1.%2").arg(total / 100).arg(total % 100, 2, 10, QLatin1Char('0')));
        // The sale question gives the net confirmed and the total the paper prints.
        const QString net = QStringLiteral("%1.%2").arg(base / 100).arg(base % 100, 2, 10, QLatin1Char('0'));
        const QString gross = QStringLiteral("%1.%2").arg(total / 100).arg(total % 100, 2, 10, QLatin1Char('0'));
        QVERIFY2(m_ui->questions.value(0).endsWith(
                     QStringLiteral(" %1 BGN без ДДС (за плащане %2 BGN с ДДС)").arg(net, gross)),
                 qPrintable(m_ui->questions.value(0)));
        QCOMPARE(qRound64(td.QueryValue(QStringLiteral("SELECT PAYSUM FROM DOC WHERE ID=%1").arg(id)).toDouble() * 100),
                 base);
    }
}

QTEST_MAIN(TestPaperSums)

#include "tst_paper_sums.moc"
