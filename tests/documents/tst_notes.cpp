/*
 * Each test opens a fresh test database, and issuedInvoice seeds it with a seller, a buyer and a
 * sold leva or euro document holding kGoods, then issues its invoice. Notes are issued against
 * that invoice with IssueNote from lines built by CreditLine or AmountLine, and the results are
 * checked in four places: the invoice register, the note's PDF read back as text and recomputed in
 * whole cents, the TformNote dialog, and a database upgraded from before notes existed. init and
 * cleanup give every test its own ScriptedInteraction, so answers and recorded errors never carry
 * over. m_dir keeps every PDF for the whole run.
 */
#include "data/amount_in_words.h"
#include "data/currency.h"
#include "data/format.h"
#include "data/money.h"
#include "data/ui/listview.h"
#include "documents/document_lists.h"
#include "documents/invoice_register.h"
#include "documents/notes.h"
#include "documents/ui/form_note.h"
#include "printing/default_templates.h"
#include "printing/report_data.h"
#include "printing/report_engine.h"
#include "printing/template_store.h"

#include "pdf_text.h"
#include "scripted_interaction.h"
#include "testdb.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

// Credit and debit notes on issued invoices: the money of a note, its refusals, its paper
// printed through the real report path and read back from the PDF, and the dialog.
namespace {

// One line of the sold document; its unit price is not stored here but derived as amount / qty
// when the item is inserted.
struct Goods {
    QString name;
    double qty;
    double amount; // the line amount in the document's currency
};

const QList<Goods> kGoods = {{QStringLiteral("Компонент А"), 3, 100.00},
                             {QStringLiteral("Компонент Б"), 7, 69.97},
                             {QStringLiteral("Компонент В"), 1, 56.71}};

// The figure after a caption, in cents; -1 when it is not there.
qint64 centsAfter(const QString& text, const QString& caption)
{
    // The caption is escaped so its characters match literally. It must be followed by whitespace
    // and a figure with exactly two decimals, and only the first such match in the text counts,
    // e.g. "ДДС 20.66" gives 2066.
    const QRegularExpression re(QRegularExpression::escape(caption) + QStringLiteral("\\s+(\\d+\\.\\d{2})"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? ScaledFigure(m.captured(1), 2) : -1;
}

// Pads to ten digits with leading zeros, e.g. 42 gives "0000000042", the form in which invoice and
// note numbers are compared against the paper and the dialog's note list.
QString tenDigits(int number)
{
    return QStringLiteral("%1").arg(number, 10, 10, QLatin1Char('0'));
}

} // namespace

class TestNotes : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void creditLine_data();
    void creditLine();
    void notePaperAddsUp_data();
    void notePaperAddsUp();
    void creditBeyondWhatRemainsRefused();
    void dialogIssuesAndPrints();
    void olderDatabaseGetsNotes();

private:
    // A sold document with kGoods, its customer, and its invoice issued; gives the number.
    int issuedInvoice(Td& td, bool euro, int* docId);
    // Note codes load through LoadNoteData and all other codes through LoadPaperData. The code's
    // default template is then filled and exported to m_dir under name. Any failure gives an empty
    // string, so a later contains or compare fails instead of the test stopping here.
    QString printPdf(Td& td, int code, int id, const QString& name);

    // Made new in init and dropped in cleanup, so each test starts with no queued answers and no
    // recorded messages.
    std::unique_ptr<ScriptedInteraction> m_ui;
    // Lives as long as the test object. Callers put the data tag in the file name so that rows do
    // not overwrite each other's PDFs.
    QTemporaryDir m_dir;
};

void TestNotes::init()
{
    m_ui = std::make_unique<ScriptedInteraction>();
}

void TestNotes::cleanup()
{
    m_ui.reset();
}

int TestNotes::issuedInvoice(Td& td, bool euro, int* docId)
{
    // The 20 % rate is set on td before the invoice is issued; notePaperAddsUp checks the note's
    // VAT against this same 20 %.
    td.pricePolicy.taxRatio = 20;
    SaveWhoAmI(td, {QString(), QStringLiteral("Компютри Люлин ООД"), QStringLiteral("BG131111111"),
                    QStringLiteral("131111111"), QStringLiteral("София, ж.к. Люлин 5")});
    const int cust = td.db
                         .execute(QStringLiteral("INSERT INTO CUST (NM, DN, BS, ADDRESS) VALUES (?, ?, ?, ?) "
                                                 "RETURNING ID"),
                                  {QStringLiteral("Стройинвест ЕООД"), QStringLiteral("201234567"),
                                   QStringLiteral("BG201234567"), QStringLiteral("Пловдив, ул. Гладстон 5")})
                         .value(0)
                         .toInt();
    // DOCTYPE 0 with FSALE 1 is a sold document. CURR is EUR or BGN, and the tests expect the
    // register and the note to carry it over.
    const int id =
        td.db
            .execute(QStringLiteral("INSERT INTO DOC (DOCTYPE, DOCNUM, DOCDATE, DOCTEXT, CUSTID, FSALE, "
                                    "CURR) VALUES (0, 1, CURRENT_DATE, ?, ?, 1, ?) RETURNING ID"),
                     {QStringLiteral("Офис компютри"), cust, euro ? QStringLiteral("EUR") : QStringLiteral("BGN")})
            .value(0)
            .toInt();
    for (const Goods& g : kGoods) {
        const int tid =
            td.db.execute(QStringLiteral("INSERT INTO TXT (NN, LVL, TEXT) VALUES (0, 3, ?) RETURNING ID"), {g.name})
                .value(0)
                .toInt();
        // KTPRC gets the derived unit price, e.g. 100.00 / 3, while KTBGL keeps the exact line
        // amount.
        td.db.execute(
            QStringLiteral("INSERT INTO ITEM (DOCID, TID, KTQTY, KTPRC, KTRAT, KTBGL) VALUES (?, ?, ?, ?, 1, ?)"),
            {id, tid, g.qty, g.amount / g.qty, g.amount});
    }
    td.commitRetaining();
    // Issuing reads the rows just committed above; the returned number is what tests check to be
    // greater than 0.
    const InvoiceIssue issue = IssueInvoice(td, id, InvoiceKind::Invoice);
    // docId may be null when a caller needs only the invoice number.
    if (docId)
        *docId = id;
    return issue.number;
}

QString TestNotes::printPdf(Td& td, int code, int id, const QString& name)
{
    ReportData data;
    const bool found = IsNoteCode(code) ? LoadNoteData(td, id, &data) : LoadPaperData(td, code, id, &data);
    if (!found)
        return {};
    ReportEngine engine;
    engine.setTemplateText(QString::fromUtf8(DefaultTemplate(code)));
    engine.setData(data);
    engine.prepare();
    const QString pdf = m_dir.filePath(name + QStringLiteral(".pdf"));
    if (!engine.fillError().isEmpty() || !engine.exportPdf(pdf))
        return {};
    return PdfLayoutText(pdf);
}

void TestNotes::creditLine_data()
{
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("creditedQty");
    QTest::addColumn<double>("creditedAmount");
    QTest::addColumn<double>("credit");
    QTest::addColumn<double>("expected");
    // 100.00 / 3 rounds to 33.33 for one unit.
    QTest::newRow("one of three at the printed price") << 3.0 << 100.00 << 0.0 << 0.0 << 1.0 << 33.33;
    // Two units already took 66.66, so the last unit gets 100.00 − 66.66 = 33.34; the line never
    // credits more or less than it was invoiced for.
    QTest::newRow("the last of a line takes what is left") << 3.0 << 100.00 << 2.0 << 66.66 << 1.0 << 33.34;
    QTest::newRow("the whole line") << 7.0 << 69.97 << 0.0 << 0.0 << 7.0 << 69.97;
    // 56.72 × 0.5 = 28.36 exactly, for a fractional quantity.
    QTest::newRow("half a unit") << 1.0 << 56.72 << 0.0 << 0.0 << 0.5 << 28.36;
}

void TestNotes::creditLine()
{
    QFETCH(double, qty);
    QFETCH(double, amount);
    QFETCH(double, creditedQty);
    QFETCH(double, creditedAmount);
    QFETCH(double, credit);
    QFETCH(double, expected);
    // The line's price is PrintedUnitPrice of amount and qty, the same derivation the tests expect
    // on paper, and it already carries the earlier credited quantity and amount.
    InvoiceLine line{1, QStringLiteral("ред"), qty, PrintedUnitPrice(amount, qty), amount, creditedQty, creditedAmount};
    const NoteLine n = CreditLine(line, credit);
    // Compared in whole cents, so binary noise in the doubles cannot fail the check.
    QCOMPARE(qRound64(n.amount * 100), qRound64(expected * 100));
    // The note's own unit price gives its amount back, as on any paper.
    QCOMPARE(RoundMoney(static_cast<long double>(n.quantity) * n.price), n.amount);
}

void TestNotes::notePaperAddsUp_data()
{
    QTest::addColumn<bool>("euro");
    QTest::addColumn<bool>("credit");
    QTest::addColumn<QString>("what"); // "whole", "lines" or an amount
    QTest::newRow("credit, whole leva invoice") << false << true << "whole";
    QTest::newRow("credit, some lines of a euro invoice") << true << true << "lines";
    QTest::newRow("credit, an amount off a leva invoice") << false << true << "12.35";
    QTest::newRow("debit, an amount on a euro invoice") << true << false << "40.07";
}

void TestNotes::notePaperAddsUp()
{
    QFETCH(bool, euro);
    QFETCH(bool, credit);
    QFETCH(QString, what);
    TestDb db(false, euro ? QDate(2000, 1, 1) : QDate(9999, 12, 31));
    Td& td = db.open();
    int docId = 0;
    const int invoice = issuedInvoice(td, euro, &docId);
    QVERIFY(invoice > 0);
    // Spaces in the data tag become underscores, giving each row its own PDF file names, e.g.
    // "credit,_whole_leva_invoice-note.pdf".
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    // Code 102 prints the invoice. The text is kept so the reprint after the note can be compared
    // with it whole.
    const QString invoiceBefore = printPdf(td, 102, docId, tag + QStringLiteral("-invoice-before"));
    QVERIFY(invoiceBefore.contains(QStringLiteral("ФАКТУРА")));

    const std::optional<NotedInvoice> inv = ReadNotedInvoice(td, invoice);
    // Crediting by lines needs the invoice read back by lines, with one line per kGoods entry.
    QVERIFY(inv && inv->byLines && inv->lines.size() == kGoods.size());
    QList<NoteLine> lines;
    if (what == QLatin1String("whole")) {
        for (const InvoiceLine& l : inv->lines)
            lines << CreditLine(l, l.quantity);
    } else if (what == QLatin1String("lines")) {
        // Takes 2 of the 3 units of the first line and half of the single unit of the third, so
        // both rounding paths appear on one paper.
        lines << CreditLine(inv->lines.at(0), 2) << CreditLine(inv->lines.at(2), 0.5);
    } else {
        // An amount row becomes one AmountLine, e.g. "12.35" parses to 12.35; the wording differs
        // between a discount and a price rise.
        lines << AmountLine(credit ? QStringLiteral("Отстъпка") : QStringLiteral("Поскъпване"), what.toDouble());
    }
    const NoteKind kind = credit ? NoteKind::Credit : NoteKind::Debit;
    // The credit reason holds typographic quotes, and the paper must show it unchanged.
    const QString reason = credit ? QStringLiteral("Върната стока „по договор“") : QStringLiteral("Увеличена цена");
    const NoteIssue issue = IssueNote(td, {kind, invoice, reason, lines});
    // Notes draw from the invoice numbering, so the first note after the invoice takes invoice +
    // 1; on failure the refusal text explains why.
    QVERIFY2(issue.number == invoice + 1, qPrintable(issue.refusal));

    // The register holds the note with its kind, the invoice's currency and buyer.
    const std::optional<InvoiceRegisterRow> row = ReadInvoiceRegisterRow(td, issue.number);
    QVERIFY(row);
    QCOMPARE(row->kind, credit ? InvoiceKind::CreditNote : InvoiceKind::DebitNote);
    QCOMPARE(row->currency, euro ? QStringLiteral("EUR") : QStringLiteral("BGN"));
    QCOMPARE(row->docId, docId);
    QCOMPARE(row->issued, QDate::currentDate());
    QCOMPARE(row->buyerName, QStringLiteral("Стройинвест ЕООД"));

    // The paper, read back and recomputed in whole cents.
    const QString paper = printPdf(td, NotePrintCode(kind), issue.number, tag + QStringLiteral("-note"));
    // simplified folds line breaks and runs of spaces into single spaces, so phrases that the
    // layout spreads across columns or lines still match.
    const QString flat = paper.simplified();
    QVERIFY2(flat.contains(credit ? QStringLiteral("КРЕДИТНО ИЗВЕСТИЕ") : QStringLiteral("ДЕБИТНО ИЗВЕСТИЕ")),
             qPrintable(flat));
    QVERIFY2(flat.contains(QStringLiteral("№ ") + tenDigits(issue.number)), qPrintable(flat));
    QVERIFY2(flat.contains(QStringLiteral("към фактура № %1 от %2").arg(tenDigits(invoice), FormatDate(inv->date))),
             qPrintable(flat));
    QVERIFY2(flat.contains(reason) && flat.contains(QStringLiteral("Стройинвест ЕООД")) &&
                 flat.contains(QStringLiteral("BG201234567")) && flat.contains(QStringLiteral("Компютри Люлин ООД")),
             qPrintable(flat));
    // A row is: a position number, the name, the unit "бр.", a quantity with optional decimals, a
    // unit price with two to four decimals, and an amount with exactly two.
    static const QRegularExpression lineRow(QStringLiteral(
        "^\\s*\\d+\\s+(\\S.*?)\\s+бр\\.\\s+(\\d+(?:\\.\\d+)?)\\s+(\\d+\\.\\d{2,4})\\s+(\\d+\\.\\d{2})\\s*$"));
    qint64 linesSum = 0;
    int found = 0;
    // Rows are matched on the unsimplified text, because the pattern is anchored to one line.
    for (const QString& text : paper.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = lineRow.match(text);
        if (!m.hasMatch())
            continue;
        ++found;
        const qint64 qtyE3 = ScaledFigure(m.captured(2), 3);
        const qint64 priceE4 = ScaledFigure(m.captured(3), 4);
        const qint64 cents = ScaledFigure(m.captured(4), 2);
        // quantity x unit price gives the amount back to within half a cent
        QVERIFY2(std::llabs(qtyE3 * priceE4 - cents * 100000) < 50000, qPrintable(text));
        linesSum += cents;
    }
    // Exactly one printed row per note line; a line lost or split would change the count.
    QCOMPARE(found, lines.size());
    const qint64 base = centsAfter(paper, QStringLiteral("Данъчна основа"));
    const qint64 vat = centsAfter(paper, QStringLiteral("ДДС"));
    const qint64 total = centsAfter(paper, QStringLiteral("Общо"));
    QCOMPARE(base, linesSum);
    // Both sides are in hundredths of a cent, so this allows VAT to be at most half a cent from 20
    // % of the base. E.g. base 4007 and VAT 801 give 80100 against 80140.
    QVERIFY2(std::llabs(vat * 100 - base * 20) <= 50, qPrintable(paper));
    QCOMPARE(total, base + vat);
    const Currency currency = euro ? Currency::Euro : Currency::Leva;
    // The total's amount in words is in the invoice's currency; total / 100.0 turns cents back
    // into units for AmountInWordsFor.
    QVERIFY2(flat.contains(QStringLiteral("Словом: ") + AmountInWordsFor(currency, total / 100.0)), qPrintable(flat));
    QVERIFY(flat.contains(CurrencySign(currency)));
    // What the register recorded is what the paper says.
    QCOMPARE(qRound64(row->base * 100), base);
    QCOMPARE(qRound64(row->vat * 100), vat);
    QCOMPARE(qRound64(row->total * 100), total);

    // Nothing of the invoice changed: its reprint is the paper as issued.
    QCOMPARE(printPdf(td, 102, docId, tag + QStringLiteral("-invoice-after")), invoiceBefore);
}

void TestNotes::creditBeyondWhatRemainsRefused()
{
    TestDb db;
    Td& td = db.open();
    const int invoice = issuedInvoice(td, false, nullptr);
    QVERIFY(invoice > 0);
    // 100.00 + 69.97 + 56.71 = 226.68 invoiced.
    const auto credit = [&](const QList<NoteLine>& lines) {
        return IssueNote(td, {NoteKind::Credit, invoice, QStringLiteral("отстъпка"), lines});
    };
    // 100.00 of 226.68 is credited, leaving 126.68; the next request is one cent more than that
    // and must be refused, naming what remains.
    QVERIFY(credit({AmountLine(QStringLiteral("Отстъпка"), 100.00)}).number > 0);
    NoteIssue refused = credit({AmountLine(QStringLiteral("Отстъпка"), 126.69)});
    QCOMPARE(refused.number, 0);
    QVERIFY2(refused.refusal.contains(QStringLiteral("остават 126.68 лв.")), qPrintable(refused.refusal));

    // Lines: no more of a line than the invoice holds after earlier credit notes.
    std::optional<NotedInvoice> inv = ReadNotedInvoice(td, invoice);
    QVERIFY(inv);
    // 5 of the 7 units of "Компонент Б" are credited. After reading the invoice again, 3 more
    // would make 8 of 7, and the refusal names the line.
    QVERIFY(credit({CreditLine(inv->lines.at(1), 5)}).number > 0);
    inv = ReadNotedInvoice(td, invoice);
    QCOMPARE(inv->lines.at(1).creditedQuantity, 5.0);
    refused = credit({CreditLine(inv->lines.at(1), 3)});
    QCOMPARE(refused.number, 0);
    QVERIFY2(refused.refusal.contains(QStringLiteral("Компонент Б")), qPrintable(refused.refusal));

    // A debit note adds to what can be credited; without a reason nothing is issued.
    const double left = inv->remaining;
    QVERIFY(
        IssueNote(
            td,
            {NoteKind::Debit, invoice, QStringLiteral("поскъпване"), {AmountLine(QStringLiteral("Поскъпване"), 10.00)}})
            .number > 0);
    // A reason of only spaces counts as none.
    QCOMPARE(
        IssueNote(td, {NoteKind::Credit, invoice, QStringLiteral("  "), {AmountLine(QStringLiteral("x"), 1)}}).number,
        0);
    const int last = credit({AmountLine(QStringLiteral("Отстъпка"), left + 10.00)}).number;
    QVERIFY(last > 0);
    QCOMPARE(ReadNotedInvoice(td, invoice)->remaining, 0.0);
    // Once nothing remains, even one cent more is refused.
    QCOMPARE(credit({AmountLine(QStringLiteral("Отстъпка"), 0.01)}).number, 0);
    // Every note took the next number of the one sequence.
    QCOMPARE(NextInvoiceNumber(td), last + 1);
}

void TestNotes::dialogIssuesAndPrints()
{
    TestDb db;
    Td& td = db.open();
    int docId = 0;
    const int invoice = issuedInvoice(td, false, &docId);
    QVERIFY(invoice > 0);
    QList<QPair<int, int>> printed;
    {
        // The callback stands in for printing and records each (code, number) asked for.
        TformNote dialog(td, docId, NoteKind::Credit,
                         [&](int code, int number) { printed << qMakePair(code, number); });
        auto* lines = dialog.findChild<QTableWidget*>(QStringLiteral("twLines"));
        QVERIFY(lines && lines->rowCount() == kGoods.size());
        QCOMPARE(lines->item(0, 0)->text(), QStringLiteral("Компонент А"));
        // Column 4 takes the quantity to credit: 1 of "Компонент А" and all 7 of "Компонент Б".
        lines->item(0, 4)->setText(QStringLiteral("1"));
        lines->item(1, 4)->setText(QStringLiteral("7"));
        // 100.00 / 3 rounds to 33.33, plus 69.97 gives 103.30; 20 % is 20.66; together 123.96.
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lblSums"))->text(),
                 QStringLiteral("данъчна основа 103.30 лв., ДДС 20.66 лв., общо 123.96 лв."));
        // No reason: refused, nothing issued.
        dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        QCOMPARE(m_ui->errors.value(0), QStringLiteral("Посочете основанието за известието."));
        dialog.findChild<QLineEdit*>(QStringLiteral("boxReason"))->setText(QStringLiteral("Върната стока"));
        // The queued true answers the confirmation question, which quotes the total with VAT.
        m_ui->answers << true;
        dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        QCOMPARE(dialog.issuedNumber(), invoice + 1);
        QVERIFY2(m_ui->questions.value(0).contains(QStringLiteral("за 123.96 лв. с ДДС")),
                 qPrintable(m_ui->questions.value(0)));
    }
    // The print request is checked after the dialog's scope has closed. Code 107 is the credit
    // note's paper, asked for once, with the new note's number.
    QCOMPARE(printed, (QList<QPair<int, int>>{{107, invoice + 1}}));
    const std::optional<IssuedNote> note = ReadNote(td, invoice + 1);
    QVERIFY(note);
    QCOMPARE(note->base, 103.30);
    QCOMPARE(note->reason, QStringLiteral("Върната стока"));

    // The document's item list shows what was credited of each item.
    QTreeWidget items;
    SetupListView(&items);
    // With credit notes on the document, the item query gains a last column of credited quantity.
    QVERIFY(FillListView(td, &items, DocumentItemsSql(0, docId, HasCreditNotes(td, docId))));
    const int creditedColumn = items.columnCount() - 1;
    QCOMPARE(items.headerItem()->text(creditedColumn), QStringLiteral("кредит."));
    QStringList credited;
    for (int i = 0; i < items.topLevelItemCount(); ++i)
        credited << items.topLevelItem(i)->text(3) + QLatin1Char('=') + items.topLevelItem(i)->text(creditedColumn);
    // A line with nothing credited shows a single space, not 0.00.
    QCOMPARE(credited, (QStringList{QStringLiteral("Компонент А=1.00"), QStringLiteral("Компонент Б=7.00"),
                                    QStringLiteral("Компонент В= ")}));

    // Opened again: the credited quantities show and the note is listed to print again.
    TformNote again(td, docId, NoteKind::Credit, [&](int code, int number) { printed << qMakePair(code, number); });
    auto* lines = again.findChild<QTableWidget*>(QStringLiteral("twLines"));
    // Opened again, column 2 shows the 7 already credited, and the fully credited line can no
    // longer be edited in column 4.
    QCOMPARE(lines->item(1, 2)->text(), QStringLiteral("7"));
    QVERIFY(!(lines->item(1, 4)->flags() & Qt::ItemIsEditable));
    auto* notes = again.findChild<QTreeWidget*>(QStringLiteral("lvNotes"));
    QCOMPARE(notes->topLevelItem(0)->text(0), tenDigits(invoice + 1));
    notes->setCurrentItem(notes->topLevelItem(0));
    again.findChild<QPushButton*>(QStringLiteral("btnPrintNote"))->click();
    QCOMPARE(printed.last(), qMakePair(107, invoice + 1));
}

void TestNotes::olderDatabaseGetsNotes()
{
    TestDb db;
    {
        Td& td = db.open();
        // The database as it was before the notes: their tables and papers missing.
        for (const char* sql :
             {"DROP TRIGGER INVOICE_NOTE_LINE_BUD", "DROP TRIGGER INVOICE_NOTE_BUD", "DROP TABLE INVOICE_NOTE_LINE",
              "DROP TABLE INVOICE_NOTE", "DELETE FROM FILES WHERE CODE IN (107, 108, 109)"}) {
            td.db.execute(QString::fromLatin1(sql));
            td.commitRetaining();
        }
    }
    // Opening again upgrades the database, and the log is expected to say that the note tables
    // were made.
    Td& td = db.open();
    QVERIFY2(db.logText().contains(QStringLiteral("tables of the credit and debit notes made")),
             qPrintable(db.logText()));
    const int invoice = issuedInvoice(td, false, nullptr);
    const NoteIssue issue = IssueNote(
        td, {NoteKind::Debit, invoice, QStringLiteral("поскъпване"), {AmountLine(QStringLiteral("Поскъпване"), 10)}});
    QVERIFY2(issue.number > 0, qPrintable(issue.refusal));
    // Its paper comes from the program's own template, now kept in FILES as well.
    const QString dir = m_dir.filePath(QStringLiteral("older"));
    QVERIFY(QDir().mkpath(dir));
    ReportEngine engine;
    // Code 108 has no row in FILES any more; the template loaded must be the built-in one, and
    // afterwards FILES holds exactly one row for 108 with a report.
    LoadTemplate(td, engine, 108, dir);
    td.commitRetaining();
    QCOMPARE(engine.templateText().toUtf8(), DefaultTemplate(108));
    QCOMPARE(
        td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM FILES WHERE CODE = 108 AND REPORT IS NOT NULL")).toInt(), 1);
    // The rules hold: an issued note is never changed.
    try {
        // The update must throw fb::Error. rollbackRetaining discards the failed statement, and
        // the reason read back is still the one issued.
        td.db.execute(QStringLiteral("UPDATE INVOICE_NOTE SET REASON = 'друго' WHERE NUM = ?"), {issue.number});
        QFAIL("an issued note was changed");
    } catch (const fb::Error&) {
        td.db.rollbackRetaining();
    }
    QCOMPARE(ReadNote(td, issue.number)->reason, QStringLiteral("поскъпване"));
}

QTEST_MAIN(TestNotes)
#include "tst_notes.moc"
