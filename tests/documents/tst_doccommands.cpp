/*
 * Drives the document pane's commands (DocumentCommands) headless against a test database and
 * checks what each one writes to DOC and ITEM, what it asks or tells the user, and how it updates
 * the view. Each test inserts its documents through the fixtures, builds a Pane, selects a row the
 * way a click would, queues answers in the ScriptedInteraction, and calls a menu handler or sends
 * a key. Modal dialogs are closed by whenDialog callbacks that must be registered before the
 * command opens them. One database is opened in initTestCase and shared by every test, while init
 * resets the scripted interaction, today's dollar rate and the price policy before each one. Tests
 * that plant triggers or exceptions remove them again so that later tests see the schema
 * unchanged.
 */
#include "data/currency.h"
#include "data/money.h"
#include "db/schema.h"
#include "documents/doc_operations.h"
#include "documents/sequences.h"
#include "documents/ui/doc_commands.h"
#include "documents/ui/form_item.h"
#include "documents/ui/pop_doc.h"

#include "document_fixtures.h"
#include "document_test_view.h"
#include "scripted_interaction.h"
#include "testdb.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <memory>

namespace {

// The refusal shown when copy, mark-as-sold or recalculate is used on the deliveries tab; one
// function keeps the three tests comparing the same text.
QString offersOnly()
{
    return QStringLiteral("Работи само за оферти.");
}

// The view, both menus and the commands, with the offers list loaded and the window active.
struct Pane {
    // Members are built in declaration order, so the view and both menus exist before commands is
    // constructed with their addresses, and commands is destroyed first.
    DocumentTestView view;
    QMenu popDoc;
    QMenu popItem;
    // Fills popDoc and popItem with its actions and answers their handlers, which the tests call
    // directly or reach through key shortcuts on the lists.
    DocumentCommands commands;

    // The type must be 0 or 1, because it indexes the view's two lists. It is set before the list
    // is loaded, and loading selects and focuses the last row, so a command called right away
    // already has a current document.
    explicit Pane(Td& td, int type = 0) : view(td), commands(td, view, &popDoc, &popItem)
    {
        view.setDocType(type);
        view.showActive();
        // Selecting that last row fires itemSelectionChanged, which loads its items and the
        // status-bar totals.
        view.loadDocumentList(type);
    }
    // Looks up an action by object name among the menu's children and returns null when there is
    // none.
    QAction* action(QMenu& menu, const char* name) { return menu.findChild<QAction*>(QString::fromLatin1(name)); }
};

// Used as the whenDialog action when a test wants the command to go on as after the user's OK
// rather than a cancel.
void closeWithOk(TpopupDoc* dialog)
{
    dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
}

} // namespace

// Private slots run as test functions in declaration order, and each slot with a _data companion
// runs once per row of that table.
class TestDocCommands : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once, then init and cleanup around every test function and every
    // data row.
    void initTestCase();
    void init();
    void cleanup();
    void menus_data();
    void menus();
    void newDocument_data();
    void newDocument();
    void copyOffer();
    void copyOnlyForOffers();
    void copyIsWholeOrAbsent_data();
    void copyIsWholeOrAbsent();
    void markAsSold_data();
    void markAsSold();
    void markAsSoldRefused_data();
    void markAsSoldRefused();
    void markAsSoldFailureIsTold();
    void recalculate_data();
    void recalculate();
    void recalculateDeclinedOrSold();
    void recalculateInEuroSaysHowMuch();
    void deliveryFromOffer();
    void deleteDocument();
    void deleteRefused_data();
    void deleteRefused();
    void editDocumentKeys();
    void deleteItem();

private:
    // One database for the whole run, so documents from earlier tests remain; tests therefore
    // count rows before and after, or look rows up by their own ids, instead of expecting empty
    // tables.
    std::unique_ptr<TestDb> m_db;
    // Records the questions, messages and errors that the commands show and supplies the queued
    // answers. It is recreated for each test so that its lists start empty.
    std::unique_ptr<ScriptedInteraction> m_ui;
};

void TestDocCommands::initTestCase()
{
    // Price-policy figures loaded here are partly overridden in init before each test.
    m_db = std::make_unique<TestDb>(true);
    Td& td = m_db->open();
    td.LoadPricePolicy();
}

void TestDocCommands::init()
{
    Td& td = m_db->td();
    m_ui = std::make_unique<ScriptedInteraction>();
    // Some tests set other rates (1.4, 0, a long fraction), so each test starts again from the
    // stored rate for today.
    td.TodayUsdRate = td.UsdRateAt(QDate::currentDate());
    // markAsSold changes payCurrency and several expected texts assume 20 % VAT, so both are set
    // back here.
    td.pricePolicy.taxRatio = 20;
    td.pricePolicy.payCurrency = 1;
}

void TestDocCommands::cleanup()
{
    // Drops the recorded questions, messages and unused answers so that they cannot reach the next
    // test.
    m_ui.reset();
}

void TestDocCommands::menus_data()
{
    QTest::addColumn<int>("menu"); // 0 popDoc, 1 popItem
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<bool>("enabled");
    // Each row is named after the action's object name, so a failure reports which action differs.
    auto row = [](int menu, const char* name, const char* caption, QKeySequence key, bool enabled = true) {
        QTest::newRow(name) << menu << QString::fromLatin1(name) << QString::fromUtf8(caption) << key << enabled;
    };
    row(0, "mnuEditDoc1", "Редактирай", Qt::Key_F2);
    row(0, "mnuCopyDoc1", "Дублирай", Qt::Key_F5);
    row(0, "mnuDocNew1", "Създай нова", QKeySequence(Qt::CTRL | Qt::Key_Insert));
    row(0, "mnuDocDel1", "Изтрий избраната", QKeySequence(Qt::CTRL | Qt::Key_Delete));
    row(0, "mnuMarkAsSold1", "Маркирай като продадена", {});
    row(0, "mnuRecalculate1", "Преизчисли с днешния курс", {});
    row(0, "mnuSendToDeliv1", "Създай като документ за доставка", {});
    row(1, "popItemProperties1", "Редактирай", Qt::Key_Return);
    row(1, "popItemDelete1", "Изтрий", Qt::Key_Delete);
    // The only row whose action is expected to be disabled.
    row(1, "N9", "Добави", Qt::Key_Insert, false);
}

// Every row also repeats the default-action and layout checks, so they are verified once per menu
// action.
void TestDocCommands::menus()
{
    QFETCH(int, menu);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, key);
    QFETCH(bool, enabled);
    Pane pane(m_db->td());
    // Row value 0 picks the document menu and 1 the item menu.
    QMenu& m = menu == 0 ? pane.popDoc : pane.popItem;
    auto* action = m.findChild<QAction*>(name);
    QVERIFY(action);
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->shortcut(), key);
    QCOMPARE(action->isEnabled(), enabled);
    // "Редактирай" is the default (bold) entry of both menus, with separators between the groups of commands.
    QCOMPARE(pane.popDoc.defaultAction()->objectName(), QStringLiteral("mnuEditDoc1"));
    QCOMPARE(pane.popItem.defaultAction()->objectName(), QStringLiteral("popItemProperties1"));
    // Separators appear as "-". mnuCreditNote1 and mnuDebitNote1 are checked only for their place
    // here, since they have no row of their own.
    QStringList layout;
    for (QAction* a : pane.popDoc.actions())
        layout << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    QCOMPARE(layout, (QStringList{"mnuEditDoc1", "mnuCopyDoc1", "mnuDocNew1", "mnuDocDel1", "-", "mnuMarkAsSold1", "-",
                                  "mnuRecalculate1", "-", "mnuSendToDeliv1", "-", "mnuCreditNote1", "mnuDebitNote1"}));
}

void TestDocCommands::newDocument_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("offer") << 0;
    QTest::newRow("delivery") << 1;
}

// The expected numbers are read before the command runs, because the command takes them.
void TestDocCommands::newDocument()
{
    QFETCH(int, type);
    Td& td = m_db->td();
    Pane pane(td, type);
    // An offer gets the next document number and the next offer number, while a delivery keeps
    // DOCNUM 0 and no offer number or date.
    const int nextDoc = LastDocNumber(td) + 1;
    const int nextOffer = LastOfferNumber(td) + 1;
    int dialogDoc = 0;
    bool seen = false;
    // The dialog is modal and the command blocks until it closes, so the watcher must be set up
    // before the call; its timer fires inside the dialog's event loop.
    whenDialog<TpopupDoc>(
        [&](TpopupDoc* dialog) {
            dialogDoc = dialog->record()->id();
            closeWithOk(dialog);
        },
        &seen);
    pane.commands.mnuDocNew1Click();
    QVERIFY(seen);

    // IDs only grow here, so the highest ID is the document just created, and the dialog must have
    // edited that same record.
    const int id = td.QueryValue(QStringLiteral("SELECT MAX(ID) FROM DOC")).toInt();
    QCOMPARE(dialogDoc, id);
    QCOMPARE(pane.view.currentDocId(), id);
    QCOMPARE(pane.view.docs[type]->currentItem()->text(0), QString::number(id));
    const QStringList row =
        td.QueryList(QStringLiteral("SELECT DOCTYPE, DOCTEXT, DOCDATE, DOCNUM, NOFF, DOFF, CUSTID, FSALE "
                                    "FROM DOC WHERE ID=%1")
                         .arg(id),
                     false)
            .texts;
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    // A new offer gets a placeholder text, today's date as offer date, no customer and no sold
    // mark.
    if (type == 0)
        QCOMPARE(row, (QStringList{"0", "<оферта>", today, QString::number(nextDoc), QString::number(nextOffer), today,
                                   "0", "0"}));
    else
        QCOMPARE(row, (QStringList{"1", "<доставка>", today, "0", "", "", "0", "0"}));
}

// The source carries a customer, a sold mark, an offer number, notes, non-default warranties and a
// serial, so it shows which fields the copy keeps.
void TestDocCommands::copyOffer()
{
    Td& td = m_db->td();
    ItemData a{2, 50.00, 1.5, 150.00, QStringLiteral("SN-1")};
    a.wr1 = QStringLiteral("36 месеца");
    a.wr2 = QStringLiteral("6 месеца");
    a.note = QStringLiteral("бележка");
    ItemData b{1, 10.00, 1.6, 16.00};
    b.wr1 = QStringLiteral("3 месеца");
    const int custId = td.QueryValue(QStringLiteral("SELECT MIN(ID) FROM CUST")).toInt();
    // extra columns other than invoice numbers go into the same INSERT as the document.
    const int source = insertDocument(td, 0, 15, QStringLiteral("оферта 15"), {a, b},
                                      {{"NOFF", 15}, {"CUSTID", custId}, {"FSALE", 1}});
    Pane pane(td);
    pane.view.selectDocument(0, source);
    QCOMPARE(pane.view.currentDocId(), source);
    const int nextDoc = LastDocNumber(td) + 1;
    bool seen = false;
    // closeWithOk matches std::function<void(TpopupDoc*)> directly, so no lambda is needed when
    // nothing is recorded.
    whenDialog<TpopupDoc>(closeWithOk, &seen);
    pane.commands.mnuCopyDoc1Click();
    QVERIFY(seen);

    const int copy = pane.view.currentDocId();
    QVERIFY(copy > source);
    const QStringList row = td.QueryList(QStringLiteral("SELECT DOCTYPE, DOCTEXT, DOCDATE, DOCNUM, NOFF, CUSTID, FSALE "
                                                        "FROM DOC WHERE ID=%1")
                                             .arg(copy),
                                         false)
                                .texts;
    // The copy takes a new document number and today's date, and its offer number is null (shown
    // as empty text); customer and sold mark go back to 0, while its text is built from the number
    // 15.
    QCOMPARE(row, (QStringList{"0", "копие 15", QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")),
                               QString::number(nextDoc), "", "0", "0"}));
    // Concatenation with a null gives null in SQL, so the nullable NOTE, CID and SERIAL are
    // wrapped in COALESCE to keep each whole row comparable as one string.
    const QString items =
        QStringLiteral("SELECT KTQTY||'/'||KTPRC||'/'||KTRAT||'/'||KTBGL||'/'||COALESCE(NOTE,'-')||'/'||TID||'/'"
                       "||COALESCE(CID,0)||'/'||WR1||'/'||WR2||'/'||COALESCE(SERIAL,'-') FROM ITEM WHERE DOCID=%1 "
                       "ORDER BY ID");
    QStringList expected = td.QueryList(items.arg(source), true).texts;
    // The source's "/SN-1" becomes "/-", which is what the copy's null SERIAL reads as through
    // COALESCE.
    expected.replaceInStrings(QStringLiteral("/SN-1"),
                              QStringLiteral("/-")); // serial numbers are not copied
    QCOMPARE(td.QueryList(items.arg(copy), true).texts, expected);
    // Checks that the comparison above covered both items and was not an empty list matching
    // another empty list.
    QCOMPARE(expected.size(), 2);
}

// The deliveries tab is active, so the copy is refused with a message and no DOC row is added.
void TestDocCommands::copyOnlyForOffers()
{
    Td& td = m_db->td();
    Pane pane(td, 1);
    const int before = count(td, QStringLiteral("SELECT COUNT(*) FROM DOC"));
    pane.commands.mnuCopyDoc1Click();
    QCOMPARE(m_ui->messages, QStringList{offersOnly()});
    QCOMPARE(count(td, QStringLiteral("SELECT COUNT(*) FROM DOC")), before);
}

// breaking is spliced into CREATE TRIGGER as its firing time: BEFORE INSERT stops the item
// inserts, BEFORE UPDATE stops the later repricing update.
void TestDocCommands::copyIsWholeOrAbsent_data()
{
    QTest::addColumn<bool>("delivery");
    QTest::addColumn<QString>("breaking");
    // The new document is in when the database refuses its items.
    const QString items = QStringLiteral("BEFORE INSERT");
    // The document and its items are in when repricing them in today's currency is refused.
    const QString repricing = QStringLiteral("BEFORE UPDATE");
    // Both the copy command and the delivery command are checked against refused items; only the
    // copy is checked against refused repricing.
    QTest::newRow("copy, items refused") << false << items;
    QTest::newRow("delivery, items refused") << true << items;
    QTest::newRow("copy, repricing refused") << false << repricing;
}

// The trigger fires on every ITEM insert or update, so the source and its items must be written
// before it is created.
void TestDocCommands::copyIsWholeOrAbsent()
{
    QFETCH(bool, delivery);
    QFETCH(QString, breaking);
    Td& td = m_db->td();
    // A source in the other currency, so that the copy is repriced too.
    const Currency other = TodayCurrency(td) == Currency::Euro ? Currency::Leva : Currency::Euro;
    const int source = insertDocument(td, 0, 31, QStringLiteral("оферта 31"),
                                      {ItemData{2, 50.00, 1.5, 150.00}, ItemData{1, 10.00, 1.6, 16.00}},
                                      {{"CURR", CurrencyCode(other)}});
    td.db.execute(QStringLiteral("CREATE EXCEPTION COPY_BREAK 'the copy is refused'"));
    td.db.commit();
    // The exception has to be committed before a trigger can raise it.
    td.db.execute(QStringLiteral("CREATE TRIGGER COPY_BREAK FOR ITEM ACTIVE %1 POSITION 5 AS "
                                 "BEGIN EXCEPTION COPY_BREAK; END")
                      .arg(breaking));
    td.db.commit();
    // Runs even when a QCOMPARE returns early, so the shared database never keeps a trigger that
    // refuses every item.
    const auto removeBreak = qScopeGuard([&td] {
        td.db.execute(QStringLiteral("DROP TRIGGER COPY_BREAK"));
        td.db.execute(QStringLiteral("DROP EXCEPTION COPY_BREAK"));
        td.db.commit();
    });
    // Counted after the source is in, so any difference can only come from the failed command.
    const int docs = count(td, QStringLiteral("SELECT COUNT(*) FROM DOC"));
    const int items = count(td, QStringLiteral("SELECT COUNT(*) FROM ITEM"));
    Pane pane(td);
    pane.view.selectDocument(0, source);

    if (delivery)
        pane.commands.mnuSendToDeliv1Click();
    else
        pane.commands.mnuCopyDoc1Click();

    // Nothing of the copy stays, and the user is told.
    QCOMPARE(m_ui->errors, QStringList{CopyFailedText()});
    QCOMPARE(count(td, QStringLiteral("SELECT COUNT(*) FROM DOC")), docs);
    QCOMPARE(count(td, QStringLiteral("SELECT COUNT(*) FROM ITEM")), items);
    // The exception's own text in the log shows that the failure came from the planted trigger and
    // not from another cause.
    QVERIFY(m_db->logText().contains(QStringLiteral("the copy is refused")));
}

void TestDocCommands::markAsSold_data()
{
    QTest::addColumn<int>("payCurrency");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<double>("sum");
    // The net confirmed and stored, with what the customer pays beside it (VAT 20 %).
    QTest::newRow("leva") << 1 << true << "300.00 BGN без ДДС (за плащане 360.00 BGN с ДДС)"
                          << "BGN" << 300.0;
    // With payCurrency 0 the same two lines are summed in dollars: 2 × 50.00 = 100.00 each, 200.00
    // net, 240.00 with VAT. With payCurrency 1 they give 150.00 + 150.00 = 300.00 BGN and 360.00
    // with VAT.
    QTest::newRow("dollars") << 0 << true << "200.00 USD без ДДС (за плащане 240.00 USD с ДДС)"
                             << "USD" << 200.0;
    // Declining shows the same question, but the document keeps FSALE 0, an empty PAYCURR and a
    // PAYSUM of 0.
    QTest::newRow("declined") << 1 << false << "300.00 BGN без ДДС (за плащане 360.00 BGN с ДДС)"
                              << "" << 0.0;
}

void TestDocCommands::markAsSold()
{
    QFETCH(int, payCurrency);
    QFETCH(bool, answer);
    QFETCH(QString, shown);
    QFETCH(QString, currency);
    QFETCH(double, sum);
    Td& td = m_db->td();
    // Set for this row only; init restores 1 before the next test.
    td.pricePolicy.payCurrency = payCurrency;
    const ItemData item{2, 50.00, 1.5, 150.00};
    const int id = insertDocument(td, 0, 90, QStringLiteral("за продажба"), {item, item});
    Pane pane(td);
    pane.view.selectDocument(0, id);
    // Counted after selection, so only refreshes made by the command itself are compared.
    const int refreshes = pane.view.refreshes;
    // The answer is consumed by the confirmation question asked by mnuMarkAsSold1Click.
    m_ui->answers << answer;
    pane.commands.mnuMarkAsSold1Click();

    QCOMPARE(m_ui->questions,
             QStringList{QStringLiteral("След като отбележите системата като продадена, няма да можете да "
                                        "правите промени в нея. \n\rМоля прегледайте и потвърдете цената от ") +
                         shown});
    QCOMPARE(docValue(td, id, QStringLiteral("FSALE")).toInt(), answer ? 1 : 0);
    QCOMPARE(docValue(td, id, QStringLiteral("PAYCURR")).toString(), currency);
    QCOMPARE(docValue(td, id, QStringLiteral("PAYSUM")).toDouble(), sum);
    // The sold row shows its new state.
    QCOMPARE(pane.view.refreshes, refreshes + (answer ? 1 : 0));
    if (answer)
        QCOMPARE(pane.view.docs[0]->currentItem()->text(6), QStringLiteral("продадена"));
}

void TestDocCommands::markAsSoldRefused_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("items");
    QTest::addColumn<bool>("sold");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << 0 << false << false << "Документа е празен, \"айде нема нужда\"";
    QTest::newRow("sold") << 0 << true << true << "По-продадено от това няма да стане";
    QTest::newRow("deliveries tab") << 1 << true << false << offersOnly();
}

// Each row must be refused before the confirmation question, so none is asked and the stored
// values stay unchanged.
void TestDocCommands::markAsSoldRefused()
{
    QFETCH(int, tab);
    QFETCH(bool, items);
    QFETCH(bool, sold);
    QFETCH(QString, message);
    Td& td = m_db->td();
    QList<ItemData> lines;
    if (items)
        lines << ItemData{1, 10, 1.5, 15};
    // PAYCURR and PAYSUM are preset so that an unchanged PAYSUM of 1.0 shows nothing was written.
    const int id = insertDocument(td, tab, 91, QStringLiteral("отказ"), lines,
                                  {{"FSALE", sold ? 1 : 0}, {"PAYCURR", QStringLiteral("USD")}, {"PAYSUM", 1.0}});
    Pane pane(td, tab);
    pane.view.selectDocument(tab, id);
    pane.commands.mnuMarkAsSold1Click();
    QCOMPARE(m_ui->messages, QStringList{message});
    QVERIFY(m_ui->questions.isEmpty());
    QCOMPARE(docValue(td, id, QStringLiteral("FSALE")).toInt(), sold ? 1 : 0);
    QCOMPARE(docValue(td, id, QStringLiteral("PAYSUM")).toDouble(), 1.0);
}

// A trigger refuses any update that sets FSALE to 1, so the user confirms but the database rejects
// the write.
void TestDocCommands::markAsSoldFailureIsTold()
{
    Td& td = m_db->td();
    td.db.execute(QStringLiteral("CREATE EXCEPTION NO_SALE 'no sale'"));
    td.db.commit();
    td.db.execute(QStringLiteral("CREATE TRIGGER DOC_NO_SALE FOR DOC ACTIVE BEFORE UPDATE POSITION 5 AS "
                                 "BEGIN IF (NEW.FSALE = 1) THEN EXCEPTION NO_SALE; END"));
    td.db.commit();
    const int id = insertDocument(td, 0, 92, QStringLiteral("отказана продажба"), {ItemData{1, 10, 1.5, 15}});
    Pane pane(td);
    pane.view.selectDocument(0, id);
    m_ui->answers << true;
    pane.commands.mnuMarkAsSold1Click();
    // Dropped before the checks, so a failing QCOMPARE cannot leave the trigger refusing sales in
    // later tests.
    td.db.execute(QStringLiteral("DROP TRIGGER DOC_NO_SALE"));
    td.db.commit();
    QCOMPARE(m_ui->errors, QStringList{QStringLiteral("Документът не е маркиран като продаден: базата данни отказа "
                                                      "промяната. Подробности в дневника.")});
    // The sale mark stays 0 after the database refusal.
    QCOMPARE(docValue(td, id, QStringLiteral("FSALE")).toInt(), 0);
}

void TestDocCommands::recalculate_data()
{
    QTest::addColumn<double>("todayRate");
    QTest::addColumn<QString>("change");
    // change is the status-bar figure, old total minus new, so a price rise shows as negative. The
    // question states the new total minus the old, so the same 19.50 appears there as +19.50.
    QTest::addColumn<QString>("question");
    // VAT 20, 100 dollars at 1.50000 while today's rate is 1.40000: 180.00 - 168.00.
    QTest::newRow("change 12.00") << 1.4 << " 12.00"
                                  << "Крайната цена се променя от 180.00 лв. на 168.00 лв. (-12.00 лв.)";
    // The rate is stored in full, and the amount follows the new rate, to the stotinka:
    // 166.25 + 33.25 VAT against 150.00 + 30.00.
    QTest::newRow("five decimals and more") << 1.6625437 << " -19.50"
                                            << "Крайната цена се променя от 180.00 лв. на 199.50 лв. (+19.50 лв.)";
}

void TestDocCommands::recalculate()
{
    QFETCH(double, todayRate);
    QFETCH(QString, change);
    QFETCH(QString, question);
    Td& td = m_db->td();
    td.TodayUsdRate = todayRate;
    // The second item has quantity 0 and the third has rate 0; both must come through the
    // repricing unchanged.
    const int id = insertDocument(td, 0, 92, QStringLiteral("преизчисляване"),
                                  {ItemData{1, 100.00, 1.5, 150.00}, ItemData{0, 30.00, 1.5, 0}, ItemData{2, 0, 0, 0}});
    Pane pane(td);
    pane.view.selectDocument(0, id);
    // Selecting the row already ran showDocumentItems, so the status bar shows the change at
    // today's rate before anything is asked.
    QCOMPARE(pane.view.priceChangeText(), change);
    m_ui->answers << true;
    pane.commands.mnuRecalculate1Click();

    QCOMPARE(m_ui->questions, QStringList{question + QStringLiteral("\n\rСигурен ли сте ?")});
    const QString items = QStringLiteral("SELECT KTRAT, KTBGL FROM ITEM WHERE DOCID=%1 ORDER BY ID").arg(id);
    // Rows come back in ID order, matching the order in which the three items were inserted.
    fb::Cursor c = td.db.query(items);
    QVERIFY(c.next());
    QCOMPARE(c.value(0).toDouble(), todayRate); // not cut to two decimals
    // 1 × 1.4 × 100.00 = 140.00 in the first row, and 1.6625437 × 100.00 rounds to 166.25 in the
    // second.
    QCOMPARE(c.value(1).toDouble(), RoundMoney(1 * todayRate * 100.00));
    QVERIFY(c.next()); // quantity 0: untouched
    QCOMPARE(c.value(0).toDouble(), 1.5);
    QCOMPARE(c.value(1).toDouble(), 0.0);
    QVERIFY(c.next()); // rate 0: untouched
    QCOMPARE(c.value(0).toDouble(), 0.0);
    QCOMPARE(c.value(1).toDouble(), 0.0);
    c.close();
    // The items and totals were shown again: nothing left to change.
    QCOMPARE(pane.view.priceChangeText(), QStringLiteral(" 0.00"));
    QCOMPARE(pane.view.currentDocId(), id);
}

// A euro offer: the question gives both totals and the difference in euro, and the
// repriced document has the total it announced.
void TestDocCommands::recalculateInEuroSaysHowMuch()
{
    // A database of its own, set up to count in euro, so the shared one keeps its currency; init's
    // settings applied to the other Td, so the tax rate is set again here.
    TestDb euro(true, DefaultEuroSince());
    Td& td = euro.open();
    td.LoadPricePolicy();
    td.pricePolicy.taxRatio = 20;
    // 100 dollars at 0.80000 euro: 80.00 + 16.00 VAT. Today a euro is 1.17640 dollars: 85.01
    // + 17.00.
    td.TodayUsdRate = 1.1764;
    const int id = insertDocument(td, 0, 95, QStringLiteral("в евро"), {ItemData{1, 100.00, 0.8, 80.00}},
                                  {{QStringLiteral("CURR"), QStringLiteral("EUR")}});
    Pane pane(td);
    pane.view.selectDocument(0, id);
    m_ui->answers << true;
    pane.commands.mnuRecalculate1Click();
    QCOMPARE(m_ui->questions, QStringList{QStringLiteral("Крайната цена се променя от 96.00 € на 102.01 € (+6.01 €)"
                                                         "\n\rСигурен ли сте ?")});
    // The status bar's gross total after repricing equals the 102.01 € the question announced.
    QCOMPARE(pane.view.priceVatText, QStringLiteral("цена/ДДС 102.01"));
    QCOMPARE(pane.view.priceChangeText(), QStringLiteral(" 0.00"));
}

void TestDocCommands::recalculateDeclinedOrSold()
{
    Td& td = m_db->td();
    td.TodayUsdRate = 1.4;
    const int open = insertDocument(td, 0, 93, QStringLiteral("не"), {ItemData{1, 100.00, 1.5, 150.00}});
    const int sold =
        insertDocument(td, 0, 94, QStringLiteral("продадена"), {ItemData{1, 100.00, 1.5, 150.00}}, {{"FSALE", 1}});
    Pane pane(td);
    pane.view.selectDocument(0, open);
    // Declining is the only question in this test; the sold document and the missing rate are
    // refused with messages before anything is asked.
    m_ui->answers << false;
    pane.commands.mnuRecalculate1Click();
    pane.view.selectDocument(0, sold);
    pane.commands.mnuRecalculate1Click();
    // A rate of 0 counts as no rate for today.
    td.TodayUsdRate = 0;
    pane.view.selectDocument(0, open);
    pane.commands.mnuRecalculate1Click();
    QCOMPARE(m_ui->questions.size(), 1);
    QCOMPARE(m_ui->messages, (QStringList{"Тази система е отбелязана като продадена, не можете да правите промени",
                                          "Няма валутен курс на долара за днес."}));
    QCOMPARE(
        count(td, QStringLiteral("SELECT COUNT(*) FROM ITEM WHERE KTRAT=1.5 AND DOCID IN (%1,%2)").arg(open).arg(sold)),
        2);
    // A second pane on the deliveries tab, where recalculation is refused like copying.
    Pane deliveries(td, 1);
    deliveries.commands.mnuRecalculate1Click();
    QCOMPARE(m_ui->messages.last(), offersOnly());
}

void TestDocCommands::deliveryFromOffer()
{
    Td& td = m_db->td();
    // The offer is sold and its item has a serial, which shows that neither the sold mark nor the
    // serial reaches the delivery.
    const int offer = insertDocument(td, 0, 21, QStringLiteral("оферта 21"),
                                     {ItemData{3, 12.5, 1.7, 63.75, QStringLiteral("X1")}}, {{"FSALE", 1}});
    Pane pane(td);
    pane.view.selectDocument(0, offer);
    const int refreshes = pane.view.refreshes;
    pane.commands.mnuSendToDeliv1Click();

    const int delivery = td.QueryValue(QStringLiteral("SELECT MAX(ID) FROM DOC")).toInt();
    // The delivery gets DOCTYPE 1, the text "по оферта 21", DOCNUM 0 and FSALE 0, and its item
    // keeps quantity, price, rate and amount with an empty serial.
    QVERIFY(delivery > offer);
    QCOMPARE(
        td.QueryList(QStringLiteral("SELECT DOCTYPE, DOCTEXT, DOCNUM, FSALE FROM DOC WHERE ID=%1").arg(delivery), false)
            .texts,
        (QStringList{"1", "по оферта 21", "0", "0"}));
    QCOMPARE(
        td.QueryList(QStringLiteral("SELECT KTQTY, KTPRC, KTRAT, KTBGL, SERIAL FROM ITEM WHERE DOCID=%1").arg(delivery),
                     false)
            .texts,
        (QStringList{"3", "12.5", "1.7", "63.75", ""}));
    // The offer stays, and the lists are not reloaded.
    QCOMPARE(count(td, QStringLiteral("SELECT COUNT(*) FROM ITEM WHERE DOCID=%1").arg(offer)), 1);
    // No document row is refreshed, and the current document stays the offer.
    QCOMPARE(pane.view.refreshes, refreshes);
    QCOMPARE(pane.view.currentDocId(), offer);
}

void TestDocCommands::deleteDocument()
{
    Td& td = m_db->td();
    const int id =
        insertDocument(td, 0, 95, QStringLiteral("за изтриване"), {ItemData{1, 1, 1, 1}, ItemData{2, 2, 2, 8}});
    Pane pane(td);
    pane.view.selectDocument(0, id);
    const QString question = QStringLiteral("Сигурен ли сте, че искате да изтриете избрания документ ?");
    // The first attempt is declined, so the document must still be there afterwards.
    m_ui->answers << false;
    pane.commands.mnuDocDel1Click();
    QCOMPARE(count(td, QStringLiteral("SELECT COUNT(*) FROM DOC WHERE ID=%1").arg(id)), 1);
    const int rows = pane.view.docs[0]->topLevelItemCount();

    // The question box takes the focus; on a real display it comes back only later.
    m_ui->answers << true;
    // Called while the question is open, so the deletion must still find its row even though the
    // list has lost focus.
    m_ui->whileAsking = [&pane] { pane.view.docs[0]->clearFocus(); };
    pane.commands.mnuDocDel1Click();
    m_ui->whileAsking = nullptr;
    QCOMPARE(m_ui->questions, (QStringList{question, question}));
    QCOMPARE(count(td, QStringLiteral("SELECT COUNT(*) FROM DOC WHERE ID=%1").arg(id)), 0);
    QCOMPARE(count(td, QStringLiteral("SELECT COUNT(*) FROM ITEM WHERE DOCID=%1").arg(id)), 0);
    QCOMPARE(pane.view.docs[0]->topLevelItemCount(), rows - 1);

    // A focused list without a selected row: nothing is asked.
    pane.view.docs[0]->clearSelection();
    // Focused but with no selected row, the command asks nothing, so the question count stays at
    // two.
    pane.view.docs[0]->setFocus();
    pane.commands.mnuDocDel1Click();
    QCOMPARE(m_ui->questions.size(), 2);
}

void TestDocCommands::deleteRefused_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariantMap>("columns");
    QTest::addColumn<QString>("refusal"); // its beginning; empty: deleted
    // %1 is the kind of invoice and %2 its number; the row's refusal is matched only as the start
    // of the message.
    const QString invoice = QStringLiteral("Документът не може да бъде изтрит: по него е издадена %1 № %2. Издадената "
                                           "фактура остава в базата и номерът ѝ не се дава отново");
    QTest::newRow("sold") << 0 << QVariantMap{{"FSALE", 1}}
                          << QStringLiteral("Документът не може да бъде изтрит: отбелязан е като "
                                            "продаден. Ако продажбата наистина не е станала, първо "
                                            "свалете отметката за продажба");
    QTest::newRow("invoice") << 0 << QVariantMap{{"FSALE", 1}, {"NINV", 12}}
                             << invoice.arg(QStringLiteral("фактура")).arg(12);
    QTest::newRow("invoice 20%") << 0 << QVariantMap{{"NCCB1", 13}}
                                 << invoice.arg(QStringLiteral("фактура 20%")).arg(13);
    // FSALE is not set here, yet the invoice number alone still blocks the deletion.
    QTest::newRow("invoice 80%, sold mark cleared")
        << 0 << QVariantMap{{"NCCB2", 14}} << invoice.arg(QStringLiteral("фактура 80%")).arg(14);
    // Offer and warranty numbers do not block deleting an unsold offer.
    QTest::newRow("unsold, numbered offer and warranty") << 0 << QVariantMap{{"NOFF", 5}, {"NWAR", 6}} << QString();
    // On a delivery, an invoice number does not block the deletion.
    QTest::newRow("delivery with its supplier's invoice") << 1 << QVariantMap{{"NINV", 15}} << QString();
}

void TestDocCommands::deleteRefused()
{
    QFETCH(int, type);
    QFETCH(QVariantMap, columns);
    QFETCH(QString, refusal);
    Td& td = m_db->td();
    const int id = insertDocument(td, type, 96, QStringLiteral("изтриване"), {ItemData{1, 1, 1, 1}}, columns);
    Pane pane(td, type);
    pane.view.selectDocument(type, id);
    // A yes is queued so that a row which is not refused goes through the confirmation and is
    // deleted.
    m_ui->answers << true;
    pane.commands.mnuDocDel1Click();
    const bool refused = !refusal.isEmpty();
    QCOMPARE(m_ui->messages.size(), refused ? 1 : 0);
    if (refused)
        QVERIFY2(m_ui->messages.first().startsWith(refusal), qPrintable(m_ui->messages.first()));
    // A refused document keeps both its DOC row and its single item, and a deleted one leaves
    // neither.
    QCOMPARE(count(td, QStringLiteral("SELECT COUNT(*) FROM DOC WHERE ID=%1").arg(id)), refused ? 1 : 0);
    QCOMPARE(count(td, QStringLiteral("SELECT COUNT(*) FROM ITEM WHERE DOCID=%1").arg(id)), refused ? 1 : 0);
}

void TestDocCommands::editDocumentKeys()
{
    Td& td = m_db->td();
    const int id = insertDocument(td, 0, 96, QStringLiteral("F2"));
    Pane pane(td);
    pane.view.selectDocument(0, id);
    // F2 on the focused list opens the numbers dialog of the current document.
    int shownFor = 0;
    bool seen = false;
    whenDialog<TpopupDoc>(
        [&](TpopupDoc* dialog) {
            shownFor = dialog->record()->id();
            closeWithOk(dialog);
        },
        &seen);
    QTest::keyClick(pane.view.docs[0], Qt::Key_F2);
    QVERIFY(seen);
    QCOMPARE(shownFor, id);

    // F2 with no selected row does nothing.
    pane.view.docs[0]->clearSelection();
    // Without focus on the list, the F2 shortcut could not reach the handler, so this checks that
    // the missing selection is what stops it.
    pane.view.docs[0]->setFocus();
    // Sets seen back to false, and the wait below gives the watcher's 10 ms timer time to run; no
    // dialog comes, so seen stays false.
    whenDialog<TpopupDoc>(closeWithOk, &seen);
    const int refreshes = pane.view.refreshes;
    QTest::keyClick(pane.view.docs[0], Qt::Key_F2);
    QTest::qWait(100);
    QVERIFY(!seen);
    QCOMPARE(pane.view.refreshes, refreshes);

    // A double click on a document row edits it too.
    pane.view.selectDocument(0, id);
    whenDialog<TpopupDoc>(closeWithOk, &seen);
    // Emitted directly, without a mouse event, with column 2 as the clicked column.
    emit pane.view.docs[0]->itemDoubleClicked(pane.view.docs[0]->currentItem(), 2);
    QVERIFY(seen);

    // Enter and a double click on an item row open the item editor.
    insertItem(td, id, ItemData{1, 10, 1.5, 15});
    // Reloads the item list from the database so that the new item has a row to select.
    pane.view.showDocumentItems(pane.view.items[0], id, 0);
    pane.view.selectItem(0, pane.view.items[0]->topLevelItem(0)->text(0).toInt());
    // The item editor is rejected, so nothing about the item changes.
    whenDialog<TformItem>([](TformItem* form) { form->reject(); }, &seen);
    QTest::keyClick(pane.view.items[0], Qt::Key_Return);
    QVERIFY(seen);
    pane.view.selectItem(0, pane.view.items[0]->topLevelItem(0)->text(0).toInt());
    whenDialog<TformItem>([](TformItem* form) { form->reject(); }, &seen);
    emit pane.view.items[0]->itemDoubleClicked(pane.view.items[0]->currentItem(), 2);
    QVERIFY(seen);
}

void TestDocCommands::deleteItem()
{
    Td& td = m_db->td();
    const int id = insertDocument(td, 0, 97, QStringLiteral("позиции"), {ItemData{1, 1, 1, 1}, ItemData{2, 2, 2, 8}});
    Pane pane(td);
    pane.view.selectDocument(0, id);
    const int item = pane.view.items[0]->topLevelItem(0)->text(0).toInt();
    pane.view.selectItem(0, item);
    // Del on the focused item list deletes without asking.
    QTest::keyClick(pane.view.items[0], Qt::Key_Delete);
    // The row count in the list falls to one together with the ITEM count, and no question is
    // recorded.
    QVERIFY(m_ui->questions.isEmpty());
    QCOMPARE(count(td, QStringLiteral("SELECT COUNT(*) FROM ITEM WHERE DOCID=%1").arg(id)), 1);
    QCOMPARE(pane.view.items[0]->topLevelItemCount(), 1);

    // Marks the document sold behind the view's back, so the next deletion must read the sold
    // state from the database.
    td.ExecSql(QStringLiteral("UPDATE DOC SET FSALE=1 WHERE ID=%1").arg(id), true);
    pane.view.selectItem(0, pane.view.items[0]->topLevelItem(0)->text(0).toInt());
    // The menu handler is refused with the sold message and the remaining item stays.
    pane.commands.popItemDelete1Click();
    QCOMPARE(m_ui->messages, QStringList{"Тази система е отбелязана като продадена, не можете да правите промени"});
    QCOMPARE(count(td, QStringLiteral("SELECT COUNT(*) FROM ITEM WHERE DOCID=%1").arg(id)), 1);
}

// Creates the application object the widgets need and runs every private slot of TestDocCommands.
QTEST_MAIN(TestDocCommands)

#include "tst_doccommands.moc"
