/*
 * Checks the sales ledger of the current month against the papers it lists. initTestCase seeds a
 * scratch database once: sale documents, issued invoices, notes, one cancelled invoice and one
 * number written by SQL. It renders each paper to PDF and stores the base and VAT read back from
 * it in m_papers, then closes its handle so qubctl can open the database. Each test runs qubctl as
 * a separate process or opens the ledger window, reopening the handle only when it needs to read
 * directly. The slots depend on one another in declaration order: the print log check expects the
 * copy printed in notesPrintFromQubctl, and m_other joins m_papers only in
 * csvAndPdfAddUpToThePapers.
 */
#include "data/format.h"
#include "documents/invoice_register.h"
#include "documents/notes.h"
#include "documents/sales_ledger.h"
#include "documents/ui/form_ledger.h"
#include "printing/default_templates.h"
#include "printing/report_data.h"
#include "printing/report_engine.h"

#include "pdf_text.h"
#include "scripted_interaction.h"
#include "testdb.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

// The sales ledger of a month with invoices (full, advance and final), notes and a
// cancelled invoice: as CSV and as PDF from qubctl, and in its window; its totals are
// checked against the papers themselves, printed and read back.
namespace {

// The fields of one CSV line; a quoted field may hold commas and doubled quotes.
QStringList csvFields(const QString& line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar ch = line.at(i);
        // Inside quotes a doubled quote becomes one literal quote and the second is skipped, so
        // the field "a""b" yields a"b.
        if (quoted && ch == QLatin1Char('"') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
            field += ch;
            ++i;
        } else if (ch == QLatin1Char('"')) {
            // The quote characters themselves are never kept; they only switch whether commas
            // split.
            quoted = !quoted;
        } else if (ch == QLatin1Char(',') && !quoted) {
            fields << field;
            field.clear();
        } else {
            field += ch;
        }
    }
    // The last field is added after the loop, so "a,b," gives three fields with an empty last one,
    // and an empty line gives one empty field.
    return fields << field;
}

// The figure after a caption on a paper, in cents; -1 when it is not there.
qint64 paperFigure(const QString& text, const QString& caption)
{
    // The caption is escaped so its characters match literally. Only the first match counts, and
    // the figure must carry exactly two decimals after whitespace.
    const QRegularExpression re(QRegularExpression::escape(caption) + QStringLiteral("\\s+(\\d+\\.\\d{2})"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? ScaledFigure(m.captured(1), 2) : -1;
}

} // namespace

class TestLedger : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void csvAndPdfAddUpToThePapers();
    void windowShowsTheMonth();
    void notesPrintFromQubctl();
    void registerFromQubctl();
    void cancelledPaperAndPrintLog();
    void monthRefused_data();
    void monthRefused();

private:
    int saleDocument(const QString& text, const QList<QPair<double, double>>& lines);
    int qubctl(const QStringList& args, QString* out = nullptr, QString* err = nullptr);
    // Base and VAT as the printed paper states them, in cents.
    QPair<qint64, qint64> paperSums(int code, int id);

    QTemporaryDir m_dir;
    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<ScriptedInteraction> m_ui;
    QString m_qubctl;
    QString m_month;
    // Kind code, base and VAT each paper of the month states, by number.
    QMap<int, QPair<QString, QPair<qint64, qint64>>> m_papers;
    // Number of the cancelled invoice, while m_cancelledDoc is the id of the document it was
    // issued on.
    int m_cancelled = 0;
    int m_cancelledDoc = 0;
    // The credit note's number, which qubctl print takes as --id for code 107.
    int m_creditNote = 0;
    QPair<int, int> m_other; // number, document
};

// Inserts a customer, a sale document dated today in EUR, and one text and item row per (quantity,
// amount) pair, then commits so later calls see them. The customer's DN is "20" followed by the
// line count, and BS is set only for more than one line. The three-line document therefore gets
// BG203, while the one-line advance gets none and keeps DN 201, as the CSV checks expect.
int TestLedger::saleDocument(const QString& text, const QList<QPair<double, double>>& lines)
{
    Td& td = m_db->td();
    const int cust = td.db
                         .execute(QStringLiteral("INSERT INTO CUST (NM, DN, BS) VALUES (?, ?, ?) RETURNING ID"),
                                  {text + QStringLiteral(" ООД"), QStringLiteral("20%1").arg(lines.size()),
                                   lines.size() > 1 ? QStringLiteral("BG20%1").arg(lines.size()) : QString()})
                         .value(0)
                         .toInt();
    const int id = td.db
                       .execute(QStringLiteral("INSERT INTO DOC (DOCTYPE, DOCNUM, DOCDATE, DOCTEXT, CUSTID, FSALE, "
                                               "CURR) VALUES (0, 1, CURRENT_DATE, ?, ?, 1, 'EUR') RETURNING ID"),
                                {text, cust})
                       .value(0)
                       .toInt();
    int n = 0;
    for (const auto& [qty, amount] : lines) {
        const int tid = td.db
                            .execute(QStringLiteral("INSERT INTO TXT (NN, LVL, TEXT) VALUES (0, 3, ?) RETURNING ID"),
                                     {QStringLiteral("%1 ред %2").arg(text).arg(++n)})
                            .value(0)
                            .toInt();
        // The line amount is stored as given and the price is derived from it: for {7, 69.97} the
        // price is 69.97/7. The amount therefore is not a rounded price times quantity.
        td.db.execute(
            QStringLiteral("INSERT INTO ITEM (DOCID, TID, KTQTY, KTPRC, KTRAT, KTBGL) VALUES (?, ?, ?, ?, 1, ?)"),
            {id, tid, qty, amount / qty, amount});
    }
    td.commitRetaining();
    return id;
}

// Notes load by note number and other papers by document id, as the calls in initTestCase pass
// them. A failed load or PDF export gives {-1, -1}, as does a missing caption through paperFigure,
// and initTestCase rejects any of these.
QPair<qint64, qint64> TestLedger::paperSums(int code, int id)
{
    Td& td = m_db->td();
    ReportData data;
    if (!(IsNoteCode(code) ? LoadNoteData(td, id, &data) : LoadPaperData(td, code, id, &data)))
        return {-1, -1};
    ReportEngine engine;
    engine.setTemplateText(QString::fromUtf8(DefaultTemplate(code)));
    engine.setData(data);
    engine.prepare();
    const QString pdf = m_dir.filePath(QStringLiteral("paper-%1-%2.pdf").arg(code).arg(id));
    if (!engine.exportPdf(pdf))
        return {-1, -1};
    // The figures come from the PDF text, not from ReportData, so the test compares against what
    // the paper prints.
    const QString text = PdfLayoutText(pdf);
    return {paperFigure(text, QStringLiteral("Данъчна основа")),
            paperFigure(text, IsNoteCode(code) ? QStringLiteral("ДДС") : QStringLiteral("Начислен ДДС"))};
}

void TestLedger::initTestCase()
{
    m_qubctl = CopyQubctlInto(m_dir.path());
    QVERIFY2(!m_qubctl.isEmpty(), "qubctl could not be copied into the test folder");
    m_ui = std::make_unique<ScriptedInteraction>();
    m_db = std::make_unique<TestDb>(false, QDate(2000, 1, 1));
    Td& td = m_db->open();
    // A 20% VAT ratio, saved to the database so both this process and qubctl compute with it.
    td.pricePolicy.taxRatio = 20;
    td.SavePricePolicy(); // qubctl reads it from the database
    td.commitRetaining();
    // Every seeded document uses CURRENT_DATE, so the ledger month is the current one.
    m_month = LedgerMonthText(QDate::currentDate());

    // A full invoice, credited in part; an advance and a final invoice, the final one
    // debited; an invoice cancelled.
    const int full = saleDocument(QStringLiteral("Офис компютри"), {{3, 100.00}, {7, 69.97}, {1, 56.71}});
    const int advanced = saleDocument(QStringLiteral("Сървър, поръчка"), {{1, 1234.57}});
    const int cancelled = saleDocument(QStringLiteral("Грешна фактура"), {{2, 10.01}, {1, 0.99}});
    // Numbers are taken in this order and must be consecutive. The final invoice is issued on the
    // same document as the advance.
    const int n1 = IssueInvoice(td, full, InvoiceKind::Invoice).number;
    const int n2 = IssueInvoice(td, advanced, InvoiceKind::Advance).number;
    const int n3 = IssueInvoice(td, cancelled, InvoiceKind::Invoice).number;
    const int n4 = IssueInvoice(td, advanced, InvoiceKind::Final).number;
    QVERIFY(n1 > 0 && n2 == n1 + 1 && n3 == n2 + 1 && n4 == n3 + 1);
    // Cancelled as the register records it: the row stays, its state says so.
    QVERIFY(CancelInvoice(td, n3, QStringLiteral("грешен клиент")));
    m_cancelled = n3;
    m_cancelledDoc = cancelled;
    // The credit note is built from the first two lines of invoice n1 as read back.
    const std::optional<NotedInvoice> inv = ReadNotedInvoice(td, n1);
    QVERIFY(inv);
    const int n5 = IssueNote(td, {NoteKind::Credit,
                                  n1,
                                  QStringLiteral("върната стока"),
                                  {CreditLine(inv->lines.at(0), 1), CreditLine(inv->lines.at(1), 2)}})
                       .number;
    const int n6 =
        IssueNote(
            td, {NoteKind::Debit, n4, QStringLiteral("поскъпване"), {AmountLine(QStringLiteral("Поскъпване"), 45.45)}})
            .number;
    QVERIFY(n5 == n4 + 1 && n6 == n5 + 1);
    m_creditNote = n5;
    // A number another writer put on a document: the register row the database wrote
    // has no amounts until the program records what the paper states.
    const int other = saleDocument(QStringLiteral("Друго работно място"), {{2, 45.18}});
    // This number bypasses IssueInvoice and is set by SQL alone, so it has no entry in m_papers
    // yet.
    const int n7 = NextInvoiceNumber(td);
    td.db.execute(QStringLiteral("UPDATE DOC SET NINV = ?, DINV = CURRENT_DATE WHERE ID = ?"), {n7, other});
    td.commitRetaining();

    // Template codes 102, 105, 106, 107 and 108 print invoice, advance, final, credit note and
    // debit note. Kind codes 01, 03 and 02 are invoice, credit note and debit note.
    m_papers[n1] = {QStringLiteral("01"), paperSums(102, full)};
    m_papers[n2] = {QStringLiteral("01"), paperSums(105, advanced)};
    // The cancelled invoice is not rendered; the ledger must show it at zero.
    m_papers[n3] = {QStringLiteral("01"), {0, 0}};
    m_papers[n4] = {QStringLiteral("01"), paperSums(106, advanced)};
    m_papers[n5] = {QStringLiteral("03"), paperSums(107, n5)};
    m_papers[n6] = {QStringLiteral("02"), paperSums(108, n6)};
    // The second member holds the base and VAT pair, and neither may be the -1 failure value.
    for (const auto& p : m_papers)
        QVERIFY(p.second.first >= 0 && p.second.second >= 0);
    // That paper is read only after qubctl listed it, to see the ledger record it itself.
    m_other = {n7, other};
    m_db->closeTd(); // qubctl opens the embedded database itself
}

void TestLedger::init()
{
    // Each test gets a fresh interaction, so fileAnswers and fileProposals start empty and
    // windowShowsTheMonth can index them from 0.
    m_ui = std::make_unique<ScriptedInteraction>();
}

void TestLedger::cleanup()
{
    m_ui.reset();
}

int TestLedger::qubctl(const QStringList& args, QString* out, QString* err)
{
    // A first argument that is not an option names the command; ledger otherwise.
    const bool command = !args.isEmpty() && !args.first().startsWith(QLatin1Char('-'));
    // The database path always goes right after the command. For example, {"invoices"} runs
    // "invoices --database path", while {"--month", m} runs "ledger --database path --month m".
    const QubctlRun run = RunQubctl(
        m_qubctl, (command ? QStringList{args.first()} : QStringList{QStringLiteral("ledger")}) +
                      QStringList{QStringLiteral("--database"), m_db->path()} + (command ? args.mid(1) : args));
    if (out)
        *out = run.out;
    if (err)
        *err = run.err;
    return run.status;
}

void TestLedger::csvAndPdfAddUpToThePapers()
{
    const QString csvPath = m_dir.filePath(QStringLiteral("ledger.csv"));
    const QString pdfPath = m_dir.filePath(QStringLiteral("ledger.pdf"));
    QString err;
    QCOMPARE(
        qubctl({QStringLiteral("--month"), m_month, QStringLiteral("--csv"), csvPath, QStringLiteral("--pdf"), pdfPath},
               nullptr, &err),
        0);
    // Reopened only after qubctl has listed the paper, so qubctl sees it without amounts first.
    m_db->open().pricePolicy.taxRatio = 20;
    // From here on m_papers holds all seven numbers, which registerFromQubctl's row count accounts
    // for.
    m_papers[m_other.first] = {QStringLiteral("01"), paperSums(102, m_other.second)};
    m_db->closeTd();
    QFile file(csvPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), QStringLiteral("№ по ред,Вид на документа,Номер,Дата,ЕИК / ДДС №,Получател,"
                                            "Предмет на сделката,Данъчна основа,ДДС"));
    // The header, one row per paper and a final total row.
    QCOMPARE(lines.size(), m_papers.size() + 2);

    // Every paper of the month, in number order, as the paper itself states it;
    // credit notes negative, the cancelled invoice at 0.
    qint64 papersBase = 0, papersVat = 0, rowsBase = 0, rowsVat = 0;
    int line = 0;
    for (auto it = m_papers.cbegin(); it != m_papers.cend(); ++it) {
        // The row counter starts at 1, so each paper's row is also its line index after the
        // header.
        const QStringList f = csvFields(lines.at(++line));
        QCOMPARE(f.size(), 9);
        QCOMPARE(f.at(0), QString::number(line));
        QCOMPARE(f.at(1), it.value().first);
        // Numbers are zero-padded to ten digits, for example 42 becomes 0000000042.
        QCOMPARE(f.at(2), QStringLiteral("%1").arg(it.key(), 10, 10, QLatin1Char('0')));
        QCOMPARE(f.at(3), FormatDate(QDate::currentDate()));
        // Kind 03 flips sign, so the credit note's printed figures count as negative in the ledger
        // and its totals.
        const qint64 sign = it.value().first == QLatin1String("03") ? -1 : 1;
        QCOMPARE(ScaledFigure(f.at(7), 2), sign * it.value().second.first);
        QCOMPARE(ScaledFigure(f.at(8), 2), sign * it.value().second.second);
        if (it.key() == m_cancelled)
            QCOMPARE(f.at(6), QStringLiteral("АНУЛИРАНА"));
        papersBase += sign * it.value().second.first;
        papersVat += sign * it.value().second.second;
        rowsBase += ScaledFigure(f.at(7), 2);
        rowsVat += ScaledFigure(f.at(8), 2);
    }
    // A plain comma split is enough here because none of this row's fields contains a comma; the
    // next row needs csvFields.
    QCOMPARE(
        lines.at(1).split(QLatin1Char(',')).mid(4, 3),
        (QStringList{QStringLiteral("BG203"), QStringLiteral("Офис компютри ООД"), QStringLiteral("Офис компютри")}));
    // The advance's buyer has no ДДС №: its ЕИК stands in; a comma stays inside its field.
    QCOMPARE(
        csvFields(lines.at(2)).mid(4, 3),
        (QStringList{QStringLiteral("201"), QStringLiteral("Сървър, поръчка ООД"), QStringLiteral("Сървър, поръчка")}));
    // The last line is the month's total row, with base and VAT in fields 7 and 8.
    const QStringList total = csvFields(lines.last());
    QCOMPARE(ScaledFigure(total.value(7), 2), papersBase);
    QCOMPARE(ScaledFigure(total.value(8), 2), papersVat);
    QCOMPARE(rowsBase, papersBase);
    QCOMPARE(rowsVat, papersVat);

    // The PDF lists the same rows; its totals are the sums of its own rows.
    const QString pdf = PdfLayoutText(pdfPath);
    QVERIFY2(pdf.contains(QStringLiteral("ДНЕВНИК ЗА ПРОДАЖБИТЕ")) && pdf.contains(m_month) &&
                 pdf.contains(QStringLiteral("АНУЛИРАНА")) && pdf.contains(QStringLiteral("€")),
             qPrintable(pdf));
    // A row starts with its position, a kind code 01 to 03 and a ten-digit number, and ends with
    // two signed figures that have two decimals each.
    static const QRegularExpression row(
        QStringLiteral("^\\s*(\\d+)\\s+(0[123])\\s+(\\d{10})\\s+.*\\s(-?\\d+\\.\\d{2})\\s+(-?\\d+\\.\\d{2})\\s*$"));
    qint64 pdfBase = 0, pdfVat = 0;
    int pdfRows = 0;
    for (const QString& text : pdf.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = row.match(text);
        if (!m.hasMatch())
            continue;
        ++pdfRows;
        // Row positions must run 1, 2, 3 and so on without gaps among the matched lines.
        QCOMPARE(m.captured(1).toInt(), pdfRows);
        pdfBase += ScaledFigure(m.captured(4), 2);
        pdfVat += ScaledFigure(m.captured(5), 2);
    }
    QCOMPARE(pdfRows, m_papers.size());
    static const QRegularExpression totals(QStringLiteral("Общо за месеца\\s+(-?\\d+\\.\\d{2})\\s+(-?\\d+\\.\\d{2})"));
    const QRegularExpressionMatch t = totals.match(pdf);
    QVERIFY2(t.hasMatch(), qPrintable(pdf));
    QCOMPARE(ScaledFigure(t.captured(1), 2), pdfBase);
    QCOMPARE(ScaledFigure(t.captured(2), 2), pdfVat);
    QCOMPARE(pdfBase, papersBase);
    QCOMPARE(pdfVat, papersVat);

    // Without --csv and --pdf the CSV goes to standard output; a month without papers
    // has the header and zero totals.
    QString out;
    // Standard output must match the file written with --csv, line for line.
    QCOMPARE(qubctl({QStringLiteral("--month"), m_month}, &out), 0);
    QCOMPARE(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), lines);
    // None of the seeded papers falls in this month, so only the header and a total row with six
    // empty fields remain.
    QCOMPARE(qubctl({QStringLiteral("--month"), QStringLiteral("01.2001")}, &out), 0);
    QCOMPARE(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(1),
             QStringLiteral(",,,,,,Общо за 01.2001,0.00,0.00"));
}

void TestLedger::windowShowsTheMonth()
{
    Td& td = m_db->open();
    TformLedger window(td, {});
    window.setMonth(QDate::currentDate());
    // The expected rows come from the same reader the CSV export uses, for the same month the
    // window is set to.
    const SalesLedger expected = ReadSalesLedger(td, QDate::currentDate());
    auto* list = window.findChild<QTreeWidget*>(QStringLiteral("lvLedger"));
    QVERIFY(list && list->topLevelItemCount() == expected.rows.size());
    const QStringList csv = QString::fromUtf8(SalesLedgerCsv(expected)).split(QLatin1Char('\n'));
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList texts;
        for (int c = 0; c < list->columnCount(); ++c)
            texts << list->topLevelItem(i)->text(c);
        // Column c of row i must equal field c of CSV line i+1, skipping the header.
        QCOMPARE(texts, csvFields(csv.at(i + 1)));
    }
    QVERIFY2(window.findChild<QLabel*>(QStringLiteral("lblTotals"))
                 ->text()
                 .contains(QStringLiteral("данъчна основа %1 €").arg(QString::number(expected.base, 'f', 2))),
             qPrintable(window.findChild<QLabel*>(QStringLiteral("lblTotals"))->text()));

    // The CSV button writes what qubctl writes.
    const QString path = m_dir.filePath(QStringLiteral("window.csv"));
    // The scripted dialog answers the save request with this path.
    m_ui->fileAnswers << path;
    window.btnCsvClick();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file must match the CSV bytes exactly, not just field by field.
    QCOMPARE(file.readAll(), SalesLedgerCsv(expected));
    // Proposed in a folder of the user's, by the month's name; next time where it went.
    const QString name = QStringLiteral("dnevnik-%1.csv").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM")));
    QVERIFY2(QFileInfo(m_ui->fileProposals.value(0)).isAbsolute(), qPrintable(m_ui->fileProposals.value(0)));
    QCOMPARE(QFileInfo(m_ui->fileProposals.value(0)).fileName(), name);
    // An empty answer to the second save. Its proposal is expected to point into the folder of the
    // first file.
    m_ui->fileAnswers << QString();
    window.btnCsvClick();
    QCOMPARE(m_ui->fileProposals.value(1), m_dir.filePath(name));
    m_db->closeTd();
}

void TestLedger::notesPrintFromQubctl()
{
    const QString pdf = m_dir.filePath(QStringLiteral("note.pdf"));
    const QString number = QString::number(m_creditNote);
    QString err;
    // For code 107, --id takes the note's number, and --copy must put КОПИЕ on the paper.
    const int status = qubctl({QStringLiteral("print"), QStringLiteral("--code"), QStringLiteral("107"),
                               QStringLiteral("--id"), number, QStringLiteral("--pdf"), pdf, QStringLiteral("--copy")},
                              nullptr, &err);
    QVERIFY2(status == 0, qPrintable(err));
    const QString text = PdfLayoutText(pdf).simplified();
    QVERIFY2(text.contains(QStringLiteral("КРЕДИТНО ИЗВЕСТИЕ")) && text.contains(QStringLiteral("КОПИЕ")) &&
                 text.contains(QStringLiteral("върната стока")) && text.contains(QStringLiteral("Офис компютри ООД")),
             qPrintable(text));
    // The debit note's code does not print a credit note, nor a document's id.
    const QString never = m_dir.filePath(QStringLiteral("never.pdf"));
    // Code 108 with a credit note's number must fail with status 1 and name the right code.
    QCOMPARE(qubctl({QStringLiteral("print"), QStringLiteral("--code"), QStringLiteral("108"), QStringLiteral("--id"),
                     number, QStringLiteral("--pdf"), never},
                    nullptr, &err),
             1);
    QVERIFY2(err.contains(QStringLiteral("is a credit note: its code is 107")), qPrintable(err));
    // A number with no note behind it fails the same way.
    QCOMPARE(qubctl({QStringLiteral("print"), QStringLiteral("--code"), QStringLiteral("107"), QStringLiteral("--id"),
                     QStringLiteral("99999"), QStringLiteral("--pdf"), never},
                    nullptr, &err),
             1);
    QVERIFY2(err.contains(QStringLiteral("no credit or debit note with number 99999")), qPrintable(err));
    // Both refused runs were given this path, and neither may create the file.
    QVERIFY(!QFile::exists(never));
}

// The register as an accountant's script reads it: one row per number, in order.
void TestLedger::registerFromQubctl()
{
    QString out, err;
    QCOMPARE(qubctl({QStringLiteral("invoices")}, &out, &err), 0);
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), QStringLiteral("number,kind,date,document,currency,base,vat,total,buyer,eik,state"));
    // The header plus one row per number. m_other is counted separately only if the ledger test
    // has not yet added it to m_papers.
    QCOMPARE(lines.size(), 1 + m_papers.size() + (m_papers.contains(m_other.first) ? 0 : 1));
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    QStringList kinds;
    for (const QString& line : lines.mid(1)) {
        const QStringList f = csvFields(line);
        QCOMPARE(f.size(), 11);
        const int number = f.at(0).toInt();
        // Parsing to int and padding back must reproduce the field, so it holds only digits padded
        // to ten.
        QCOMPARE(f.at(0), QStringLiteral("%1").arg(number, 10, 10, QLatin1Char('0')));
        QCOMPARE(f.at(2), today);
        QVERIFY2(f.at(4) == QLatin1String("EUR") || f.at(4) == QLatin1String("BGN"), qPrintable(line));
        QCOMPARE(f.at(10), number == m_cancelled ? QStringLiteral("cancelled") : QStringLiteral("issued"));
        kinds << f.at(1);
        // Amounts as the printed papers state them (a note's as a positive amount).
        if (m_papers.contains(number) && number != m_cancelled) {
            QCOMPARE(std::abs(ScaledFigure(f.at(5), 2)), std::abs(m_papers[number].second.first));
            QCOMPARE(std::abs(ScaledFigure(f.at(6), 2)), std::abs(m_papers[number].second.second));
            // In cents, the total must equal base plus VAT exactly.
            QCOMPARE(ScaledFigure(f.at(7), 2), ScaledFigure(f.at(5), 2) + ScaledFigure(f.at(6), 2));
        }
        QVERIFY2(!f.at(8).isEmpty() && !f.at(5).isEmpty(), qPrintable(line));
    }
    // Kinds follow number order n1 to n7. The cancelled n3 stays an invoice, and the SQL-numbered
    // n7 also counts as one.
    QCOMPARE(kinds, (QStringList{"invoice", "advance", "invoice", "final", "credit", "debit", "invoice"}));

    // Days bound the rows; a day that is none is refused.
    const QString tomorrow = QDate::currentDate().addDays(1).toString(QStringLiteral("dd.MM.yyyy"));
    // With --from set to tomorrow, only the header remains.
    QCOMPARE(qubctl({QStringLiteral("invoices"), QStringLiteral("--from"), tomorrow}, &out, &err), 0);
    QCOMPARE(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 1);
    // The 31st of February is no real day and must give status 1.
    QCOMPARE(qubctl({QStringLiteral("invoices"), QStringLiteral("--to"), QStringLiteral("31.02.2026")}, &out, &err), 1);
    QVERIFY2(err.contains(QStringLiteral("not a day")), qPrintable(err));
}

// The cancelled invoice prints by its number with АНУЛИРАНА across it; every print of an
// issued paper goes into the print log with its marking.
void TestLedger::cancelledPaperAndPrintLog()
{
    const QString pdf = m_dir.filePath(QStringLiteral("cancelled.pdf"));
    QString err;
    // The cancelled invoice is printed by document id and number, with --original.
    QCOMPARE(qubctl({QStringLiteral("print"), QStringLiteral("--code"), QStringLiteral("102"), QStringLiteral("--id"),
                     QString::number(m_cancelledDoc), QStringLiteral("--number"), QString::number(m_cancelled),
                     QStringLiteral("--pdf"), pdf, QStringLiteral("--original")},
                    nullptr, &err),
             0);
    const QString text = PdfLayoutText(pdf).simplified();
    QVERIFY2(text.contains(QStringLiteral("АНУЛИРАНА")) &&
                 text.contains(QStringLiteral("%1").arg(m_cancelled, 10, 10, QLatin1Char('0'))) &&
                 text.contains(QStringLiteral("ОРИГИНАЛ")),
             qPrintable(text));
    // A number that is not that document's paper is refused.
    QCOMPARE(qubctl({QStringLiteral("print"), QStringLiteral("--code"), QStringLiteral("105"), QStringLiteral("--id"),
                     QString::number(m_cancelledDoc), QStringLiteral("--number"), QString::number(m_cancelled),
                     QStringLiteral("--pdf"), m_dir.filePath(QStringLiteral("never.pdf"))},
                    nullptr, &err),
             1);
    Td& td = m_db->open();
    // Only the successful original print is on record as 102:1; the refused print left no entry.
    QCOMPARE(td.QueryList(
                   QStringLiteral("SELECT CODE || ':' || MARK FROM INVOICE_PRINTS WHERE NUM=%1").arg(m_cancelled), true)
                 .texts,
             QStringList{QStringLiteral("102:1")});
    // With an original already logged, the next proposed mark is 2.
    QCOMPARE(ProposedInvoiceMark(td, m_cancelled), 2);
    // The credit note printed as a copy earlier is on record too.
    QCOMPARE(
        td.QueryList(QStringLiteral("SELECT CODE || ':' || MARK FROM INVOICE_PRINTS WHERE NUM=%1").arg(m_creditNote),
                     true)
            .texts,
        QStringList{QStringLiteral("107:2")});
    m_db->closeTd();
}

void TestLedger::monthRefused_data()
{
    // Each row is a month text in a form the ledger must refuse.
    QTest::addColumn<QString>("month");
    QTest::newRow("month 13") << "13.2026";
    QTest::newRow("day given") << "17.12.2026";
    QTest::newRow("year first") << "2026.12";
}

void TestLedger::monthRefused()
{
    QFETCH(QString, month);
    const QString csv = m_dir.filePath(QStringLiteral("never.csv"));
    QString err;
    // Status 1, an error naming the expected mm.yyyy form, and no CSV file left behind.
    QCOMPARE(qubctl({QStringLiteral("--month"), month, QStringLiteral("--csv"), csv}, nullptr, &err), 1);
    QVERIFY2(err.contains(QStringLiteral("mm.yyyy")), qPrintable(err));
    QVERIFY(!QFile::exists(csv));
}

// QtTest runs the private slots in declaration order, which the shared state between tests relies
// on.
QTEST_MAIN(TestLedger)
#include "tst_ledger.moc"
