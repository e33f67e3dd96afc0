/*
 * Drives TpopupDoc, the document dialog, through its widgets and checks what it commits: totals
 * from CalcDocTotals, the record it builds, number buttons, paper buttons, customer choice, OK and
 * Cancel, typed invoice numbers, delivery documents and a hidden reset. A single TestDb opened in
 * initTestCase serves every test, so documents and issued numbers accumulate; tests read the last
 * number of a sequence before pressing rather than assume a value. Printing is replaced by
 * printAsMessage, so papers appear among the scripted messages in order with the questions.
 * committed rolls back uncommitted work before reading, so checks see only what the dialog
 * committed itself.
 */
#include "documents/doc_record.h"
#include "documents/sequences.h"
#include "documents/ui/form_cust.h"
#include "documents/ui/pop_doc.h"

#include "document_fixtures.h"
#include "document_test_view.h"
#include "scripted_interaction.h"
#include "testdb.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace {

QString todayText()
{
    // The date form the numbering questions quote, e.g. "05.03.2024".
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

QString printed(int code)
{
    // Used with negative codes too: the right button on a caption asks for -102, the alternative
    // invoice template.
    return QStringLiteral("Печат на документ с код %1").arg(code);
}

// Shown when a protocol, warranty or invoice button is pressed on a document that is not sold.
const QString kOnlySold =
    QStringLiteral("Протоколи, гаранционни карти и фактури се разпечатват само за продадени системи");
// Asked before a number that is not the latest of its sequence is freed.
const QString kFreeQuestion = QStringLiteral("Освобождаването на номера на документи не е безопасно. Сигурен ли сте ?");

void press(TpopupDoc& dialog, const QString& name, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget* w = dialog.findChild<QWidget*>(name);
    // QVERIFY2 returns only from press; the calling test goes on and fails on its own checks.
    QVERIFY2(w, qPrintable(name));
    // Paper captions act on the mouse button going down; other buttons on a click.
    auto* b = qobject_cast<QAbstractButton*>(w);
    // A widget that is not a plain button gets a mouse click with the requested button, which is
    // how the right button reaches caption widgets.
    if (b && !name.startsWith(QLatin1String("btnCaption")))
        b->click();
    else
        QTest::mouseClick(w, button);
}

void typeInto(TpopupDoc& dialog, const QString& name, const QString& text)
{
    auto* box = dialog.findChild<QLineEdit*>(name);
    QVERIFY2(box, qPrintable(name));
    // Selecting everything first makes the typed text replace what the box held instead of adding
    // to it.
    box->selectAll();
    typeText(box, text);
}

// The value as stored, after throwing away whatever was not committed.
QVariant committed(Td& td, int id, const QString& column)
{
    // This also drops any pending dialog edits, so call it only where they should be gone or
    // already committed.
    td.db.rollbackRetaining();
    return docValue(td, id, column);
}

// Each paper asked for shows up among the messages, in order with the questions.
void printAsMessage(TpopupDoc&, int code)
{
    ui().message(printed(code));
}

} // namespace

class TestPopupDoc : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void totals_data();
    void totals();
    void workingRecord();
    void numberButtons();
    void paperButtonsOnUnsoldDocument();
    void printInvoice_data();
    void printInvoice();
    void printOtherPapers();
    void customerChoice();
    void okAndCancel();
    void typedInvoiceNumber_data();
    void typedInvoiceNumber();
    void deliveryDocument();
    void hiddenReset();

private:
    // Every call inserts a new DOCTYPE 0 document with DOCNUM 500 and one item. The extra columns
    // go in as given, except FSALE, which is always 1.
    int soldDocument(const QVariantMap& extra = {})
    {
        QVariantMap columns = extra;
        columns.insert(QStringLiteral("FSALE"), 1);
        return insertDocument(m_db->td(), 0, 500, QStringLiteral("продадена"), {ItemData{1, 100, 1.5, 150}}, columns);
    }
    // Shared by all tests and never reopened between them.
    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<ScriptedInteraction> m_ui;
};

void TestPopupDoc::initTestCase()
{
    m_db = std::make_unique<TestDb>(true);
    Td& td = m_db->open();
    // The price policy is loaded once; init then overrides the tax rate and pay currency before
    // every test.
    td.LoadPricePolicy();
}

void TestPopupDoc::init()
{
    Td& td = m_db->td();
    m_ui = std::make_unique<ScriptedInteraction>();
    td.pricePolicy.taxRatio = 20;
    td.pricePolicy.payCurrency = 1;
}

void TestPopupDoc::cleanup()
{
    // A scripted interaction that reports anything unanswered fails the test that just ran, with
    // the entries joined by "|".
    QVERIFY2(m_ui->unanswered.isEmpty(), qPrintable(m_ui->unanswered.join(QLatin1Char('|'))));
    m_ui.reset();
}

void TestPopupDoc::totals_data()
{
    QTest::addColumn<double>("net");
    QTest::addColumn<QList<double>>("amounts"); // _BGL _DDS _ALL, _20, _80
    QTest::addColumn<QStringList>("words");
    // 1000 gives VAT 200 and total 1200; the 20 % part is 200, 40, 240 and the 80 % part 800, 160,
    // 960. The three words are for the total, the 20 % total and the 80 % total.
    QTest::newRow("1000.00") << 1000.0 << QList<double>{1000, 200, 1200, 200, 40, 240, 800, 160, 960}
                             << QStringList{"хиляда и двеста лева", "двеста и четиридесет лева",
                                            "деветстотин и шестдесет лева"};
    QTest::newRow("no items") << 0.0 << QList<double>{0, 0, 0, 0, 0, 0, 0, 0, 0}
                              << QStringList{"нула лева", "нула лева", "нула лева"};
    // The 80 % part is what the 20 % part leaves, not rounded again.
    QTest::newRow("99.99") << 99.99 << QList<double>{99.99, 20.00, 119.99, 20.00, 4.00, 24.00, 79.99, 16.00, 95.99}
                           << QStringList{"сто и деветнадесет лева и 99 ст.", "двадесет и четири лева",
                                          "деветдесет и пет лева и 99 ст."};
    // 333.335 is a hair below in binary: the net rounds down, then each part on its own.
    QTest::newRow("333.335") << 333.335
                             << QList<double>{333.33, 66.67, 400.00, 66.67, 13.33, 80.00, 266.66, 53.33, 319.99}
                             << QStringList{"четиристотин лева", "осемдесет лева",
                                            "триста и деветнадесет лева и 99 ст."};
}

void TestPopupDoc::totals()
{
    QFETCH(double, net);
    QFETCH(QList<double>, amounts);
    QFETCH(QStringList, words);
    // 20 is the VAT rate in percent.
    const DocTotals t = CalcDocTotals(net, 20);
    const QList<double> got{t.bgl, t.dds, t.all, t.bgl20, t.dds20, t.all20, t.bgl80, t.dds80, t.all80};
    // A tolerance of 1e-9 rather than exact equality; on failure the message gives the index and
    // the value to ten places.
    for (int i = 0; i < amounts.size(); ++i)
        QVERIFY2(qAbs(got.at(i) - amounts.at(i)) < 1e-9,
                 qPrintable(QStringLiteral("%1: %2").arg(i).arg(got.at(i), 0, 'f', 10)));
    QCOMPARE((QStringList{t.slovom, t.slovom20, t.slovom80}), words);
}

void TestPopupDoc::workingRecord()
{
    Td& td = m_db->td();
    const int cust = td.QueryValue(QStringLiteral("SELECT MIN(ID) FROM CUST")).toInt();
    // Two items whose total comes to a net of 1000, and a customer, so the record gets both the
    // totals and the joined customer fields.
    const int id = insertDocument(td, 0, 501, QStringLiteral("с клиент"),
                                  {ItemData{2, 250, 2.0, 1000}, ItemData{0, 5, 2.0, 0}}, {{"CUSTID", cust}});
    const int empty = insertDocument(td, 0, 502, QStringLiteral("празна"));
    TpopupDoc dialog(td, id, printAsMessage);
    const DocRecord& r = *dialog.record();
    QCOMPARE(r.value(QStringLiteral("_BGL")).toDouble(), 1000.0);
    QCOMPARE(r.value(QStringLiteral("_ALL")).toDouble(), 1200.0);
    QCOMPARE(r.value(QStringLiteral("_SLOVOM")).toString(), QStringLiteral("хиляда и двеста лева"));
    QCOMPARE(r.value(QStringLiteral("_ALL_80")).toDouble(), 960.0);
    QCOMPARE(r.value(QStringLiteral("CUST_NM")),
             td.QueryValue(QStringLiteral("SELECT NM FROM CUST WHERE ID=%1").arg(cust)));
    QCOMPARE(dialog.items().size(), 2);
    QVERIFY(dialog.items().first().contains(QStringLiteral("CATEGORY")));
    // The customer box shows the name from the record.
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("rxBox19"))->text(),
             r.value(QStringLiteral("CUST_NM")).toString());

    // Without items or customer: zero totals, "нула лева" in words, and a null customer name.
    TpopupDoc none(td, empty, printAsMessage);
    QCOMPARE(none.record()->value(QStringLiteral("_ALL")).toDouble(), 0.0);
    QCOMPARE(none.record()->value(QStringLiteral("_SLOVOM")).toString(), QStringLiteral("нула лева"));
    QVERIFY(none.record()->value(QStringLiteral("CUST_NM")).isNull());
}

void TestPopupDoc::numberButtons()
{
    Td& td = m_db->td();
    const int id = soldDocument();
    TpopupDoc dialog(td, id, printAsMessage);
    const int next = LastWarrantyNumber(td) + 1;
    // The first press takes the next warranty number and stamps today's date at midnight, both
    // committed.
    press(dialog, QStringLiteral("rxbN14Button"));
    QCOMPARE(committed(td, id, QStringLiteral("NWAR")).toInt(), next);
    QCOMPARE(committed(td, id, QStringLiteral("DWAR")).toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("rxbN14"))->text(), QString::number(next));

    // The latest number of its sequence is freed without a question.
    press(dialog, QStringLiteral("rxbN14Button"));
    QVERIFY(m_ui->questions.isEmpty());
    QVERIFY(committed(td, id, QStringLiteral("NWAR")).isNull());
    QVERIFY(committed(td, id, QStringLiteral("DWAR")).isNull());

    // Any other number asks; No keeps it, Yes frees it.
    press(dialog, QStringLiteral("rxbN14Button"));
    soldDocument({{"NWAR", next + 1}, {"DWAR", QDateTime(QDate::currentDate(), QTime(12, 0))}});
    // The first press below is answered No and keeps the number; the second is answered Yes and
    // frees it. Both times the same question is asked.
    m_ui->answers << false << true;
    press(dialog, QStringLiteral("rxbN14Button"));
    QCOMPARE(committed(td, id, QStringLiteral("NWAR")).toInt(), next);
    press(dialog, QStringLiteral("rxbN14Button"));
    QCOMPARE(m_ui->questions, (QStringList{kFreeQuestion, kFreeQuestion}));
    QVERIFY(committed(td, id, QStringLiteral("NWAR")).isNull());

    // The offer number needs no sale.
    const int offer = insertDocument(td, 0, 503, QStringLiteral("оферта"));
    TpopupDoc offerDialog(td, offer, printAsMessage);
    const int nextOffer = LastOfferNumber(td) + 1;
    press(offerDialog, QStringLiteral("rxbN12Button"));
    QCOMPARE(committed(td, offer, QStringLiteral("NOFF")).toInt(), nextOffer);
    // No "only sold" message: the offer button works on an unsold document.
    QVERIFY(m_ui->messages.isEmpty());
}

void TestPopupDoc::paperButtonsOnUnsoldDocument()
{
    Td& td = m_db->td();
    const int id = insertDocument(td, 0, 504, QStringLiteral("непродадена"), {ItemData{1, 100, 1.5, 150}});
    TpopupDoc dialog(td, id, printAsMessage);
    // Invoice 80 %: the message alone.
    press(dialog, QStringLiteral("rxbN17Button"));
    QCOMPARE(m_ui->messages, QStringList{kOnlySold});
    QVERIFY(m_ui->questions.isEmpty());

    // Invoice: the message, then the main window's marking command; no number yet.
    int commands = 0;
    // Stands in for the main window's command: it marks the document sold with its own SQL, and
    // the dialog's record then shows it sold.
    dialog.setMarkAsSoldCommand([&] {
        ++commands;
        td.ExecSql(QStringLiteral("UPDATE DOC SET FSALE=1 WHERE ID=%1").arg(id), true);
    });
    press(dialog, QStringLiteral("rxbN13Button"));
    QCOMPARE(commands, 1);
    QCOMPARE(m_ui->messages, (QStringList{kOnlySold, kOnlySold}));
    QVERIFY(dialog.record()->sold());
    // The press that ran the command shows the message and marks the document sold, but assigns no
    // invoice number.
    QVERIFY(committed(td, id, QStringLiteral("NINV")).isNull());
    // Once sold, the next press gives the number.
    const int next = LastInvoiceNumber(td) + 1;
    press(dialog, QStringLiteral("rxbN13Button"));
    QCOMPARE(committed(td, id, QStringLiteral("NINV")).toInt(), next);

    // Without a main window the dialog marks the document itself, with the sale question.
    const int other = insertDocument(td, 0, 505, QStringLiteral("без прозорец"), {ItemData{1, 10, 1.5, 15}});
    TpopupDoc alone(td, other, printAsMessage);
    // Without a command set, the dialog asks the sale question itself; Yes sells, but the protocol
    // number still stays empty.
    m_ui->answers << true;
    press(alone, QStringLiteral("rxbN15Button"));
    QCOMPARE(m_ui->questions.size(), 1);
    QVERIFY(alone.record()->sold());
    QVERIFY(committed(td, other, QStringLiteral("NPRO")).isNull());
}

void TestPopupDoc::printInvoice_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestPopupDoc::printInvoice()
{
    QFETCH(bool, answer);
    Td& td = m_db->td();
    // Two void documents share an invoice number of this year, as a database made before
    // the invoice register may hold it: still found by the duplicate check.
    for (int i = 0; i < 2; ++i)
        plantLegacyInvoiceNumber(td, insertDocument(td, 0, 0, QStringLiteral("анулирана"), {}, {{"DOCVOID", 1}}),
                                 QStringLiteral("NINV"), 7777, QDateTime(QDate::currentDate(), QTime(0, 0)));
    const int id = soldDocument();
    TpopupDoc dialog(td, id, printAsMessage);
    const int next = LastInvoiceNumber(td) + 1;
    m_ui->answers << answer;
    press(dialog, QStringLiteral("btnCaption102"));
    // One question with the next number and today's date. The duplicate warning comes before the
    // print, and the paper is printed whether the answer is Yes or No.
    QCOMPARE(m_ui->questions,
             QStringList{QStringLiteral("Да се създаде ли фактура с номер %1 / %2 ?").arg(next).arg(todayText())});
    QCOMPARE(m_ui->messages,
             (QStringList{QStringLiteral("Държа да ви уведомя, че се наблюдават следните дублирани номера на "
                                         "фактури:\r\n7777\r\n"),
                          printed(102)}));
    // Yes commits the next number; No leaves NINV null.
    QCOMPARE(committed(td, id, QStringLiteral("NINV")), answer ? QVariant(next) : QVariant());

    // Numbered already: the right button prints the alternative template, asking nothing.
    if (answer) {
        m_ui->messages.clear();
        press(dialog, QStringLiteral("btnCaption102"), Qt::RightButton);
        QCOMPARE(m_ui->messages, QStringList{printed(-102)});
        // Still one question, the one from the first press.
        QCOMPARE(m_ui->questions.size(), 1);
    }
}

void TestPopupDoc::printOtherPapers()
{
    Td& td = m_db->td();
    // The offer is numbered without a question.
    const int offer = insertDocument(td, 0, 506, QStringLiteral("оферта"), {ItemData{1, 10, 1.5, 15}});
    TpopupDoc offerDialog(td, offer, printAsMessage);
    const int nextOffer = LastOfferNumber(td) + 1;
    // Caption 101 numbers the offer with the next offer number and prints it, asking nothing.
    press(offerDialog, QStringLiteral("btnCaption101"));
    QCOMPARE(committed(td, offer, QStringLiteral("NOFF")).toInt(), nextOffer);
    QCOMPARE(m_ui->messages, QStringList{printed(101)});
    QVERIFY(m_ui->questions.isEmpty());

    // A warranty of an unsold document: the sale question; declined, nothing is printed.
    m_ui->messages.clear();
    // This declines the sale question that a warranty on an unsold document raises.
    m_ui->answers << false;
    press(offerDialog, QStringLiteral("btnCaption103"));
    QCOMPARE(m_ui->questions.size(), 1);
    QVERIFY(m_ui->questions.first().startsWith(QStringLiteral("След като отбележите")));
    QVERIFY(m_ui->messages.isEmpty());
    QVERIFY(committed(td, offer, QStringLiteral("NWAR")).isNull());

    // Accepted: sold, numbered after its own question, printed.
    m_ui->answers << true << true;
    // Read before the press. The two queued Yes answers go to the sale question and then the
    // numbering question, whose text quotes this number and today.
    const int next = LastProtocolNumber(td) + 1;
    press(offerDialog, QStringLiteral("btnCaption104"));
    QCOMPARE(m_ui->questions.last(),
             QStringLiteral("Да се създаде ли протокол с номер %1 / %2 ?").arg(next).arg(todayText()));
    QCOMPARE(committed(td, offer, QStringLiteral("FSALE")).toInt(), 1);
    QCOMPARE(committed(td, offer, QStringLiteral("NPRO")).toInt(), next);
    // Only the protocol shows: the messages were cleared and the declined warranty printed
    // nothing.
    QCOMPARE(m_ui->messages, QStringList{printed(104)});
}

void TestPopupDoc::customerChoice()
{
    Td& td = m_db->td();
    // IDs of the customers in order; the test needs at least two, the document's own and the one
    // chosen.
    const QList<int> customers = td.QueryList(QStringLiteral("SELECT ID, NM FROM CUST ORDER BY ID"), true, true).ids;
    const int id = insertDocument(td, 0, 507, QStringLiteral("клиент"), {}, {{"CUSTID", customers.at(0)}});
    TpopupDoc dialog(td, id, printAsMessage);
    dialog.show();
    QString preselected;
    bool seen = false;
    // The handler runs when the customer form opens. It records which ID is current in column 0,
    // moves the selection to the second customer and presses Select.
    whenDialog<TformCust>(
        [&](TformCust* cust) {
            auto* list = cust->findChild<QTreeWidget*>(QStringLiteral("ListView1"));
            preselected = list->currentItem() ? list->currentItem()->text(0) : QString();
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(0).toInt() == customers.at(1))
                    list->setCurrentItem(list->topLevelItem(i));
            cust->findChild<QPushButton*>(QStringLiteral("btnSelect"))->click();
        },
        &seen);
    press(dialog, QStringLiteral("rxBox19Button"));
    QVERIFY(seen);
    // The form opens with the document's current customer selected.
    QCOMPARE(preselected, QString::number(customers.at(0)));
    QCOMPARE(committed(td, id, QStringLiteral("CUSTID")).toInt(), customers.at(1));
    const QString name =
        td.QueryValue(QStringLiteral("SELECT NM FROM CUST WHERE ID=%1").arg(customers.at(1))).toString();
    // The chosen customer is committed and its name shown in the dialog's box.
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("rxBox19"))->text(), name);

    // Closed without a choice: nothing changes.
    whenDialog<TformCust>([](TformCust* cust) { cust->reject(); }, &seen);
    press(dialog, QStringLiteral("rxBox19Button"));
    QVERIFY(seen);
    QCOMPARE(committed(td, id, QStringLiteral("CUSTID")).toInt(), customers.at(1));
}

void TestPopupDoc::okAndCancel()
{
    Td& td = m_db->td();
    const int id = insertDocument(td, 0, 508, QStringLiteral("описание"));
    {
        TpopupDoc dialog(td, id, printAsMessage);
        typeInto(dialog, QStringLiteral("rxBox18"), QStringLiteral("ново описание"));
        typeInto(dialog, QStringLiteral("rxBox21"), QStringLiteral("12.5"));
        // Typing puts the dialog into editing; OK then commits both the description and PAID.
        QVERIFY(dialog.editing());
        press(dialog, QStringLiteral("btnOK"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(committed(td, id, QStringLiteral("DOCTEXT")).toString(), QStringLiteral("ново описание"));
    QCOMPARE(committed(td, id, QStringLiteral("PAID")).toDouble(), 12.5);
    {
        TpopupDoc dialog(td, id, printAsMessage);
        typeInto(dialog, QStringLiteral("rxBox20"), QStringLiteral("бележка"));
        press(dialog, QStringLiteral("rxbN12Button")); // saves and commits what was typed
        typeInto(dialog, QStringLiteral("rxBox18"), QStringLiteral("отказано"));
        // Cancel drops the second description but keeps the note, which the number button had
        // already committed along with the offer number.
        press(dialog, QStringLiteral("btnCancel"));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    QCOMPARE(committed(td, id, QStringLiteral("DOCTEXT")).toString(), QStringLiteral("ново описание"));
    QCOMPARE(committed(td, id, QStringLiteral("NOTE")).toString(), QStringLiteral("бележка"));
    QVERIFY(committed(td, id, QStringLiteral("NOFF")).toInt() > 0);

    // A database error on OK is shown and the dialog stays open: a delivery without number.
    {
        TpopupDoc dialog(td, insertDocument(td, 1, 12, QStringLiteral("доставка")), printAsMessage);
        auto* number = dialog.findChild<QLineEdit*>(QStringLiteral("rxbN21"));
        number->selectAll();
        // Emptying the number of a delivery makes the database refuse the save on OK.
        QTest::keyClick(number, Qt::Key_Delete);
        press(dialog, QStringLiteral("btnOK"));
        QCOMPARE(m_ui->errors.size(), 1);
        // A result of 0 means the dialog neither accepted nor rejected, so it is still open.
        QCOMPARE(dialog.result(), 0);
        QVERIFY(dialog.editing());
    }
}

void TestPopupDoc::typedInvoiceNumber_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed"); // "next" the next number of the sequence, "last" the newest issued

    QTest::addColumn<QString>("refusal"); // empty: stored; %1: the next number
    const QString due = QStringLiteral("Следващият номер на фактура е %1. Номерата на фактурите вървят подред, без "
                                       "пропуски и повторения: въведете %1 или оставете номера празен и го вземете с "
                                       "бутона „№“.");
    // Typing in NINV the newest number already issued, even though NCCB2 holds it, is refused as a
    // repeat.
    QTest::newRow("invoice: the 80% invoice's number") << "rxbN13"
                                                       << "last" << due;
    QTest::newRow("80%: an older number") << "rxbN17"
                                          << "last-1" << due;
    // The refusal quotes the next invoice number for the 20 % box too.
    QTest::newRow("20%: past the next one") << "rxbN16"
                                            << "next+1000" << due;
    QTest::newRow("zero") << "rxbN13"
                          << "0"
                          << "Номерът на фактура трябва да е цяло число, по-голямо от 0.";
    QTest::newRow("negative") << "rxbN16"
                              << "-3"
                              << "Номерът на фактура трябва да е цяло число, по-голямо от 0.";
    QTest::newRow("the next number") << "rxbN13"
                                     << "next"
                                     << "";
}

void TestPopupDoc::typedInvoiceNumber()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    Td& td = m_db->td();
    // Only the first data row creates the DOCNUM 601 document, since the database is shared. It
    // gets three invoice numbers, so "last" and "last-1" name issued numbers.
    if (count(td, QStringLiteral("SELECT COUNT(*) FROM DOC WHERE DOCNUM=601")) == 0) {
        const int issued = insertDocument(td, 0, 601, QStringLiteral("издадени"), {}, {{"FSALE", 1}});
        for (const char* column : {"NINV", "NCCB1", "NCCB2"})
            QVERIFY(AssignInvoiceNumber(td, issued, QString::fromLatin1(column)).number > 0);
    }
    const int next = LastInvoiceNumber(td) + 1;
    // The placeholder words become numbers, e.g. with next 10: "last" 9, "last-1" 8, "next+1000"
    // 1010. Typed values such as "0" and "-3" go in unchanged.
    const QHash<QString, int> numbers = {
        {"next", next}, {"last", next - 1}, {"last-1", next - 2}, {"next+1000", next + 1000}};
    if (numbers.contains(typed))
        typed = QString::number(numbers.value(typed));
    if (refusal.contains(QLatin1String("%1")))
        refusal = refusal.arg(next);
    const int id = soldDocument();
    // rxbN13 maps to NINV, rxbN16 to NCCB1, and any other box, here rxbN17, to NCCB2.
    const QString column = box == QLatin1String("rxbN13")   ? QStringLiteral("NINV")
                           : box == QLatin1String("rxbN16") ? QStringLiteral("NCCB1")
                                                            : QStringLiteral("NCCB2");
    TpopupDoc dialog(td, id, printAsMessage);
    typeInto(dialog, box, typed);
    press(dialog, QStringLiteral("btnOK"));
    if (refusal.isEmpty()) {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Only the next number of the sequence is accepted: it is committed as typed and no
        // message is shown.
        QCOMPARE(committed(td, id, column).toInt(), typed.toInt());
        QVERIFY(m_ui->messages.isEmpty());
    } else {
        // Refused with its reason; the dialog stays open with what was typed.
        QCOMPARE(m_ui->messages, QStringList{refusal});
        QCOMPARE(dialog.result(), 0);
        QVERIFY(dialog.editing());
        QVERIFY(committed(td, id, column).isNull());
    }
}

void TestPopupDoc::deliveryDocument()
{
    Td& td = m_db->td();
    // DOCTYPE 1 with number 0 is a delivery document.
    const int id = insertDocument(td, 1, 0, QStringLiteral("доставка"));
    TpopupDoc dialog(td, id, printAsMessage);
    auto* tabs = dialog.findChild<QTabWidget*>(QStringLiteral("pcDocType"));
    // A delivery opens on tab 1 with tab 0 disabled, and selecting tab 0 leaves tab 1 current.
    QCOMPARE(tabs->currentIndex(), 1);
    QVERIFY(!tabs->isTabEnabled(0));
    tabs->setCurrentIndex(0);
    QCOMPARE(tabs->currentIndex(), 1);
    // Numbers of a delivery are typed by hand.
    typeInto(dialog, QStringLiteral("rxbN21"), QStringLiteral("4410"));
    typeInto(dialog, QStringLiteral("rxbN23"), QStringLiteral("77"));
    press(dialog, QStringLiteral("btnOK"));
    // Both numbers are stored as typed, with no sequence involved.
    QCOMPARE(committed(td, id, QStringLiteral("DOCNUM")).toInt(), 4410);
    QCOMPARE(committed(td, id, QStringLiteral("NINV")).toInt(), 77);
}

void TestPopupDoc::hiddenReset()
{
    Td& td = m_db->td();
    const int id = soldDocument();
    TpopupDoc dialog(td, id, printAsMessage);
    auto* panel = dialog.findChild<QWidget*>(QStringLiteral("Panel1"));
    // A right click with Ctrl+Shift and a left click with Ctrl+Alt+Shift change nothing. Only the
    // right click with Ctrl+Alt+Shift that follows clears FSALE.
    QTest::mouseClick(panel, Qt::RightButton, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::mouseClick(panel, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    QCOMPARE(committed(td, id, QStringLiteral("FSALE")).toInt(), 1);
    QTest::mouseClick(panel, Qt::RightButton, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    QCOMPARE(committed(td, id, QStringLiteral("FSALE")).toInt(), 0);
    QVERIFY(!dialog.record()->sold());
    // The reset shows nothing to the user.
    QVERIFY(m_ui->shown.isEmpty());
}

QTEST_MAIN(TestPopupDoc)

#include "tst_popdoc.moc"
