/*
 * Exercises the customer register dialog, TformCust, against one test database shared by every
 * test. initTestCase opens it once, init empties DOC and CUST and starts a fresh
 * ScriptedInteraction, and cleanup fails a test whose interaction still lists anything as
 * unanswered. Tests seed customers with addCustomer or addThree, drive the dialog through its
 * list, editor boxes, actions and buttons, then check both the widgets and the CUST rows. A typed
 * edit is stored when the focus leaves the editor panel or when panelBottomExit is called, so
 * focus tests show and activate the window first.
 */
#include "documents/customers.h"
#include "documents/ui/form_cust.h"

#include "document_fixtures.h"
#include "document_test_view.h"
#include "scripted_interaction.h"
#include "testdb.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// Commits with retention so a form opened afterwards sees the customer; a null dn or bs is stored
// as SQL NULL, not as an empty string.
void addCustomer(Td& td, int id, const QString& num, const QVariant& name, const QString& dn = {},
                 const QString& bs = {})
{
    td.db.execute(QStringLiteral("INSERT INTO CUST (ID, NUM, NM, DN, BS) VALUES (?, ?, ?, ?, ?)"),
                  {id, num, name, dn.isNull() ? QVariant() : QVariant(dn), bs.isNull() ? QVariant() : QVariant(bs)});
    td.commitRetaining();
}

// Three customers whose ids sort differently as text and as numbers.
void addThree(Td& td)
{
    // IDs 9, 10, 11 sort as "10", "11", "9" when compared as text. Customer 11 has number "1", a
    // double-quoted name and a VAT number without the BG prefix, which the search rows rely on.
    addCustomer(td, 9, QStringLiteral("9"), QStringLiteral("Алфа ООД"), QStringLiteral("111"), QStringLiteral("BG111"));
    addCustomer(td, 10, QStringLiteral("10"), QStringLiteral("beta Ltd"), QStringLiteral("222"),
                QStringLiteral("BG222"));
    addCustomer(td, 11, QStringLiteral("1"), QStringLiteral("Shop \"Oz\""), QStringLiteral("333"),
                QStringLiteral("XX333"));
}

// The dialog's customer list; column 0 holds the customer ID.
QTreeWidget* listOf(TformCust& form)
{
    return form.findChild<QTreeWidget*>(QStringLiteral("ListView1"));
}

QStringList captions(TformCust& form)
{
    QStringList out;
    for (int i = 0; i < listOf(form)->topLevelItemCount(); ++i)
        out << listOf(form)->topLevelItem(i)->text(0);
    return out;
}

// With no row for this ID, the current row stays as it was.
void select(TformCust& form, int id)
{
    QTreeWidget* list = listOf(form);
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0).toInt() == id)
            list->setCurrentItem(list->topLevelItem(i));
}

// Editor boxes are named "box" plus the column name; a combo box is reached through its line edit,
// and null comes back when neither kind is found.
QLineEdit* editOf(TformCust& form, const char* column)
{
    QWidget* w = form.findChild<QWidget*>(QStringLiteral("box") + QLatin1String(column));
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->lineEdit();
    return qobject_cast<QLineEdit*>(w);
}

} // namespace

class TestFormCust : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void search_data();
    void search();
    void nextNumber_data();
    void nextNumber();
    void addCustomers();
    void storeOnLeavingPanel();
    void tornDownWithFocusInPanel();
    void deleteCustomer();
    void choose();
    void characterOutsideTheCodePageToldOnce();
    void databaseRefuses(); // leaves a table referring to a customer: last

private:
    // Shared by all tests; init clears its documents and customers before each one.
    std::unique_ptr<TestDb> m_db;
    // Recreated in init, so each test starts with empty message lists and no scripted answers.
    std::unique_ptr<ScriptedInteraction> m_ui;
};

void TestFormCust::initTestCase()
{
    m_db = std::make_unique<TestDb>();
    m_db->open();
}

void TestFormCust::init()
{
    Td& td = m_db->td();
    m_ui = std::make_unique<ScriptedInteraction>();
    td.ExecSql(QStringLiteral("DELETE FROM DOC"), true);
    td.ExecSql(QStringLiteral("DELETE FROM CUST"), true);
}

void TestFormCust::cleanup()
{
    // Any entry left in unanswered fails the test and is joined into the failure text.
    QVERIFY2(m_ui->unanswered.isEmpty(), qPrintable(m_ui->unanswered.join(QLatin1Char('|'))));
    m_ui.reset();
}

void TestFormCust::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");
    // With no text every customer is listed, sorted by ID as text, so 10 comes before 9.
    QTest::newRow("empty: every customer, ids as text") << "" << QStringList{"10", "11", "9"};
    QTest::newRow("name, any letter case") << "BETA" << QStringList{"10"};
    QTest::newRow("anywhere in the name") << "ltd" << QStringList{"10"};
    QTest::newRow("Cyrillic name") << "алфа" << QStringList{"9"};
    QTest::newRow("identification number") << "22" << QStringList{"10"};
    // "BG" matches the VAT numbers of 9 and 10, but not customer 11's XX333.
    QTest::newRow("VAT number") << "BG" << QStringList{"10", "9"};
    // Typed single quotes are searched as double quotes, so 'oz' finds Shop "Oz".
    QTest::newRow("apostrophes searched as double quotes") << "'oz'" << QStringList{"11"};
    QTest::newRow("nothing") << "zzz" << QStringList{};
}

void TestFormCust::search()
{
    Td& td = m_db->td();
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    addThree(td);
    TformCust form(td);
    // Setting the edit text alone filters the list; the form is never shown.
    form.findChild<QComboBox*>(QStringLiteral("boxText"))->setEditText(text);
    QCOMPARE(captions(form), rows);
    // The title counts the listed rows, e.g. 2 for "BG" and 0 for "zzz".
    QCOMPARE(form.windowTitle(), QStringLiteral("Клиенти (%1 записа)").arg(rows.size()));
    QTreeWidgetItem* header = listOf(form)->headerItem();
    QCOMPARE((QStringList{header->text(2), header->text(3), header->text(4), header->text(5)}),
             (QStringList{"#", "Клиент", "ИН", "ИНЗДДС"}));
    // Column 1 repeats the ID that column 0 holds.
    if (!rows.isEmpty())
        QCOMPARE(listOf(form)->topLevelItem(0)->text(1), rows.first());
}

void TestFormCust::nextNumber_data()
{
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("next");
    // An empty register starts at 9999; otherwise the next number is the largest whole number plus
    // one, e.g. 9 and 10 give 11.
    QTest::newRow("empty register") << QStringList{} << "9999";
    QTest::newRow("9 and 10") << QStringList{"9", "10"} << "11";
    // " 12 " still counts as 12, while "A1" and "3.5" are skipped, so the next number is 13.
    QTest::newRow("only whole numbers count") << QStringList{"A1", " 12 ", "7", "3.5"} << "13";
    QTest::newRow("none reads as a number") << QStringList{"abc", ""} << "9999";
}

void TestFormCust::nextNumber()
{
    Td& td = m_db->td();
    QFETCH(QStringList, numbers);
    QFETCH(QString, next);
    // Only NUM carries the tested values; the IDs just need to be distinct.
    int id = 100;
    for (const QString& n : numbers)
        addCustomer(td, id++, n, QStringLiteral("x"));
    QCOMPARE(NextCustomerNumber(td), next);
}

void TestFormCust::addCustomers()
{
    Td& td = m_db->td();
    TformCust form(td);
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("Клиенти (0 записа)"));
    QVERIFY(!form.findChild<QAction*>(QStringLiteral("mnuDel"))->isEnabled());
    // The slot and the action both add a customer: the first new one takes 9999, the next 10000.
    form.mnuAddClick();
    form.findChild<QAction*>(QStringLiteral("mnuAdd"))->trigger();
    // The caption counts the new rows; the new row is selected, so it can be deleted.
    QCOMPARE(form.windowTitle(), QStringLiteral("Клиенти (2 записа)"));
    QVERIFY(form.findChild<QAction*>(QStringLiteral("mnuDel"))->isEnabled());
    QCOMPARE(td.QueryList(QStringLiteral("SELECT NUM FROM CUST ORDER BY ID"), true).texts,
             (QStringList{"9999", "10000"}));
    // The newest is listed, selected and in the editor.
    const int newest = td.QueryValue(QStringLiteral("SELECT MAX(ID) FROM CUST")).toInt();
    QCOMPARE(listOf(form)->currentItem()->text(0), QString::number(newest));
    QCOMPARE(listOf(form)->currentItem()->text(2), QStringLiteral("10000"));
    QCOMPARE(editOf(form, "NUM")->text(), QStringLiteral("10000"));
    // The new customer's name stays NULL until the user types one.
    QVERIFY(td.QueryValue(QStringLiteral("SELECT NM FROM CUST WHERE ID=%1").arg(newest)).isNull());
}

void TestFormCust::storeOnLeavingPanel()
{
    Td& td = m_db->td();
    addThree(td);
    TformCust form(td);
    form.show();
    // The window must be active so that the focus changes below reach the panel and trigger the
    // store.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    select(form, 9);
    QCOMPARE(editOf(form, "NM")->text(), QStringLiteral("Алфа ООД"));
    editOf(form, "NM")->setFocus();
    editOf(form, "NM")->selectAll();
    typeText(editOf(form, "NM"), QStringLiteral("Алфа АД"));
    editOf(form, "DN")->setFocus(); // still inside the panel: nothing stored yet
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT NM FROM CUST WHERE ID=9")).toString(), QStringLiteral("Алфа ООД"));
    // Moving the focus to the list leaves the panel, which stores the edit and updates column 3 of
    // the row.
    listOf(form)->setFocus();
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT NM FROM CUST WHERE ID=9")).toString(), QStringLiteral("Алфа АД"));
    QCOMPARE(listOf(form)->currentItem()->text(3), QStringLiteral("Алфа АД"));
    // Empty boxes are stored as a single blank.
    QCOMPARE(td.QueryList(QStringLiteral("SELECT PHONE1, GRP, FLAG, EGN FROM CUST WHERE ID=9"), false).texts,
             (QStringList{" ", " ", " ", " "}));
    QVERIFY(m_ui->shown.isEmpty());
}

// The window may go with the focus in its editor panel and a change typed there: the focus
// leaving the panel as the boxes are deleted must not reach the half-destroyed window.
void TestFormCust::tornDownWithFocusInPanel()
{
    Td& td = m_db->td();
    addThree(td);
    auto form = std::make_unique<TformCust>(td);
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    select(*form, 9);
    QLineEdit* name = editOf(*form, "NM");
    name->setFocus();
    typeText(name, QStringLiteral("Алфа АД"));
    // The edit is unsaved and the panel still holds the focus when the form is destroyed.
    QVERIFY(name->hasFocus());
    form.reset();
    // The teardown must not raise any message.
    QVERIFY(m_ui->shown.isEmpty());
}

void TestFormCust::deleteCustomer()
{
    Td& td = m_db->td();
    addThree(td);
    // This document refers to customer 9, which makes that customer undeletable.
    insertDocument(td, 0, 1, QStringLiteral("с клиент"), {}, {{"CUSTID", 9}});
    TformCust form(td);
    select(form, 9);
    // The refusal names the document count and comes before any confirmation question.
    form.mnuDelClick();
    QCOMPARE(m_ui->messages, QStringList{"Клиентът не може да бъде изтрит, защото е посочен в 1 документа."});
    QVERIFY(m_ui->questions.isEmpty());
    QCOMPARE(captions(form), (QStringList{"10", "11", "9"}));

    select(form, 10);
    // The first confirmation is refused and the second accepted: the slot call leaves all three
    // rows, and the action's trigger deletes customer 10.
    m_ui->answers << false << true;
    form.mnuDelClick();
    QCOMPARE(captions(form).size(), 3);
    form.findChild<QAction*>(QStringLiteral("mnuDel"))->trigger();
    QCOMPARE(m_ui->questions, (QStringList{"Моля потвърдете изтриването", "Моля потвърдете изтриването"}));
    QCOMPARE(captions(form), (QStringList{"11", "9"}));
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM CUST WHERE ID=10")).toInt(), 0);
    QCOMPARE(form.windowTitle(), QStringLiteral("Клиенти (2 записа)"));

    // Nothing selected: the command is disabled and does nothing.
    listOf(form)->clearSelection();
    QVERIFY(!form.findChild<QAction*>(QStringLiteral("mnuDel"))->isEnabled());
    // Called directly anyway, it asks nothing: the question count stays at 2.
    form.mnuDelClick();
    QCOMPARE(m_ui->questions.size(), 2);
}

void TestFormCust::choose()
{
    Td& td = m_db->td();
    addThree(td);
    // A name of a single blank counts as no name, so choosing this customer yields "<noname>".
    addCustomer(td, 12, QStringLiteral("3"), QStringLiteral(" "));
    {
        // Opened for a document: its customer is selected and kept by "Избери".
        TformCust form(td, 10);
        QCOMPARE(listOf(form)->currentItem()->text(0), QStringLiteral("10"));
        form.findChild<QPushButton*>(QStringLiteral("btnSelect"))->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // chosenId and chosenName hold the selected customer once the dialog is accepted.
        QCOMPARE(form.chosenId(), 10);
        QCOMPARE(form.chosenName(), QStringLiteral("beta Ltd"));
    }
    {
        // No row selected: no choice, the dialog stays open.
        TformCust form(td);
        form.show();
        listOf(form)->clearSelection();
        form.btnSelectClick();
        QVERIFY(form.isVisible());
        QCOMPARE(form.chosenId(), 0);
        // A double click chooses; a customer without a name is "<noname>".
        select(form, 12);
        // The signal is emitted directly instead of simulating two mouse clicks.
        emit listOf(form)->itemDoubleClicked(listOf(form)->currentItem(), 0);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(form.chosenId(), 12);
        QCOMPARE(form.chosenName(), QStringLiteral("<noname>"));
    }
}

void TestFormCust::databaseRefuses()
{
    Td& td = m_db->td();
    // The database may refuse a record; here a check constraint stands for that.
    td.ExecSql(QStringLiteral("ALTER TABLE CUST ADD CONSTRAINT CUST_DN_TEST CHECK (DN <> '000')"), true);
    addThree(td);
    TformCust form(td);
    select(form, 11);
    editOf(form, "DN")->selectAll();
    typeText(editOf(form, "DN"), QStringLiteral("000"));
    // false reports the refused store; the box keeps the typed value for correction.
    QVERIFY(!form.panelBottomExit());
    // The real reason, not a list of mandatory fields (none is).
    QCOMPARE(m_ui->errors.size(), 1);
    QVERIFY2(m_ui->errors.first().startsWith(QStringLiteral("Клиентът не е записан: ")) &&
                 m_ui->errors.first().contains(QStringLiteral("CUST_DN_TEST")),
             qPrintable(m_ui->errors.first()));
    // The refused value was not written: DN still holds 333.
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT DN FROM CUST WHERE ID=11")).toString(), QStringLiteral("333"));
    // Still being edited: a corrected value is stored.
    editOf(form, "DN")->selectAll();
    typeText(editOf(form, "DN"), QStringLiteral("444"));
    QVERIFY(form.panelBottomExit());
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT DN FROM CUST WHERE ID=11")).toString(), QStringLiteral("444"));
    // The constraint is dropped so it cannot affect later tests on the shared database.
    td.ExecSql(QStringLiteral("ALTER TABLE CUST DROP CONSTRAINT CUST_DN_TEST"), true);

    // A delete the database refuses is said so, and the customer stays listed.
    QVERIFY(td.ExecSql(QStringLiteral("CREATE TABLE CUSTREF (CID INTEGER REFERENCES CUST (ID))"), true));
    QVERIFY(td.ExecSql(QStringLiteral("INSERT INTO CUSTREF (CID) VALUES (11)"), true));
    select(form, 11);
    // One yes answers the confirmation question, which leaves nothing unanswered for cleanup.
    m_ui->answers << true;
    form.mnuDelClick();
    QCOMPARE(m_ui->errors.last(), QStringLiteral("Клиентът не беше изтрит: базата данни отказа изтриването."));
    QVERIFY(captions(form).contains(QStringLiteral("11")));
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM CUST WHERE ID=11")).toInt(), 1);
}

// A name the database cannot hold is refused with the character named, once: moving
// the focus about does not repeat the box until the user types again.
void TestFormCust::characterOutsideTheCodePageToldOnce()
{
    Td& td = m_db->td();
    addThree(td);
    TformCust form(td);
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    select(form, 9);
    editOf(form, "NM")->setFocus();
    editOf(form, "NM")->selectAll();
    // The error message expected below shows that ü cannot be stored, so leaving the panel reports
    // the store as refused.
    typeText(editOf(form, "NM"), QStringLiteral("Müller ООД"));
    listOf(form)->setFocus();
    const QStringList told{QStringLiteral("Клиентът не е записан: „Фирма“: Знакът „ü“ не може да се запише")};
    QCOMPARE(m_ui->errors, told);
    // Leaving the panel again without new typing repeats no message.
    editOf(form, "DN")->setFocus();
    listOf(form)->setFocus();
    QCOMPARE(m_ui->errors, told);
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT NM FROM CUST WHERE ID=9")).toString(), QStringLiteral("Алфа ООД"));
    // Corrected, it is stored.
    editOf(form, "NM")->setFocus();
    editOf(form, "NM")->selectAll();
    // Without the ü the name is stored, and errors still holds only the first message.
    typeText(editOf(form, "NM"), QStringLiteral("Мюлер ООД"));
    listOf(form)->setFocus();
    QCOMPARE(m_ui->errors, told);
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT NM FROM CUST WHERE ID=9")).toString(), QStringLiteral("Мюлер ООД"));
}

// QtTest runs private slots in declaration order, which keeps databaseRefuses last.
QTEST_MAIN(TestFormCust)

#include "tst_formcust.moc"
