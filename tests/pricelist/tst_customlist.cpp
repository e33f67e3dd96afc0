// Editing the shop's own list: the element dialog, its saving steps and the tree's
// popup commands, over a real database and a tree filled from PRICELIST(0).

#include "data/td.h"
#include "element_price.h"
#include "pricelist/custom_list.h"
#include "pricelist/ui/custom_list_commands.h"
#include "pricelist/ui/custom_list_view.h"
#include "pricelist/ui/form_element.h"
#include "scripted_interaction.h"
#include "testdb.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// The custom tree as the commands see it: PRICELIST(0) by ID and PID, the PL id in
// column 0 and the text in column 1.
class TreeView final : public CustomListView {
public:
    Td& td;
    QTreeWidget tree;
    // Counts calls to reload, the constructor's own included, so tests can tell whether a command
    // refreshed the tree.
    int reloads = 0;

    explicit TreeView(Td& db) : td(db) { reload(); }

    QWidget* treeWidget() const override { return const_cast<QTreeWidget*>(&tree); }
    // Depth of the current item: -1 with none, 0 for a top-level group, 1 for an element under it.
    int focusedLevel() const override
    {
        int level = -1;
        for (QTreeWidgetItem* i = tree.currentItem(); i; i = i->parent())
            ++level;
        return level;
    }
    // The PL id from column 0, or 0 when nothing is current.
    int focusedId() const override { return tree.currentItem() ? tree.currentItem()->text(0).toInt() : 0; }
    QString focusedText() const override { return tree.currentItem() ? tree.currentItem()->text(1) : QString(); }
    QString focusedParentText() const override
    {
        const QTreeWidgetItem* i = tree.currentItem();
        return i && i->parent() ? i->parent()->text(1) : QString();
    }
    bool focusedHasChildren() const override { return tree.currentItem() && tree.currentItem()->childCount() > 0; }
    // Builds the tree in one pass over PRICELIST(0). A row whose PID is not yet in byId, such as
    // PID 0, becomes a top-level item, so the procedure must return parents before their children.
    void reload() override
    {
        ++reloads;
        tree.clear();
        QHash<int, QTreeWidgetItem*> byId;
        fb::Cursor c = td.db.query(QStringLiteral("SELECT ID, PID, TEXT FROM PRICELIST(0)"));
        while (c.next()) {
            QTreeWidgetItem* parent = byId.value(c.value(1).toInt());
            auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&tree);
            item->setText(0, QString::number(c.value(0).toInt()));
            item->setText(1, c.value(2).toString());
            byId.insert(c.value(0).toInt(), item);
        }
    }
    // Searches every level for the id in column 0; with no match, value(0) gives null and nothing
    // stays current.
    void focusNode(int plId) override
    {
        const auto found = tree.findItems(QString::number(plId), Qt::MatchExactly | Qt::MatchRecursive, 0);
        tree.setCurrentItem(found.value(0));
    }
    // Selects the first item in tree order whose text matches. With no match it clears the current
    // item and returns false, and the focused getters then report no node.
    bool focusText(const QString& text)
    {
        for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
            if ((*it)->text(1) == text) {
                tree.setCurrentItem(*it);
                return true;
            }
        }
        tree.setCurrentItem(nullptr);
        return false;
    }
};

// Runs `act` on the element dialog once it shows modally. `opened` tells whether one did.
void onDialog(std::function<void(TformElement*)> act, bool* opened = nullptr)
{
    // The zero-delay timer fires inside the modal loop the command starts, so act runs while the
    // dialog shows. When no dialog opens, it fires at the next event processing, which is why
    // callers expecting none wait with qWait before reading opened.
    QTimer::singleShot(0, [act, opened] {
        auto* form = qobject_cast<TformElement*>(QApplication::activeModalWidget());
        if (opened)
            *opened = form != nullptr;
        if (form)
            act(form);
    });
}

// Replaces the box's text by key clicks, so the dialog's edit handlers run as they do for a user;
// selectAll lets the first key overwrite the old text.
void typeInto(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

int queryInt(Td& td, const QString& sql)
{
    return td.QueryValue(sql).toInt();
}

double queryDouble(Td& td, const QString& sql)
{
    return td.QueryValue(sql).toDouble();
}

// The element of the custom list with that name: its PL id, 0 when none.
int elementId(Td& td, const QString& name)
{
    // LVL 3 texts of the custom list, NN 0. The name is pasted into the SQL, so it must not
    // contain a single quote, and only one row is taken when several match.
    return queryInt(td, QStringLiteral("SELECT FIRST 1 E.ID FROM PL E JOIN TXT T ON T.ID = E.TID "
                                       "WHERE E.NN = 0 AND T.LVL = 3 AND T.TEXT = '%1'")
                            .arg(name));
}

} // namespace

class TestCustomList : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void isNumberText_data();
    void isNumberText();
    void newElementInNewGroup();
    void addOnElementProposesItsGroup();
    void addOnTopNodeKeepsProposedGroup();
    void typingOnePriceZeroesTheOthers();
    void leavingPriceBoxUndoesNonNumber();
    void tornDownWithFocusInPriceBox();
    void emptyOrDotPriceSavesZero();
    void renameReusesTextIgnoringCase();
    void moveToNewGroupAndToGroupWithoutNode();
    void apostropheStoredAsDoubleQuote();
    void placeMarksStoredAsTyped();
    void cancelWritesNothing();
    void failedStepLeavesNoHalfElement();
    void editOnlyChildlessNodes();
    void deleteElementThenEmptyGroup();
    void refusedSaveStoresNothing_data();
    void refusedSaveStoresNothing();

private:
    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<ScriptedInteraction> m_ui;
};

void TestCustomList::init()
{
    // Each test opens its own fresh demo database and its own ScriptedInteraction, so scripted
    // answers and recorded messages never carry over.
    m_db = std::make_unique<TestDb>(true);
    m_db->open();
    m_ui = std::make_unique<ScriptedInteraction>();
}

void TestCustomList::cleanup()
{
    m_ui.reset();
    m_db.reset();
}

void TestCustomList::isNumberText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    // Empty text and a lone point count as numbers; emptyOrDotPriceSavesZero shows both are saved
    // as 0.
    QTest::newRow("empty") << "" << true;
    QTest::newRow("lone point") << "." << true;
    QTest::newRow("whole") << "120" << true;
    QTest::newRow("decimals") << "12.50" << true;
    QTest::newRow("leading point") << ".5" << true;
    QTest::newRow("trailing point") << "5." << true;
    // An exponent is accepted, which lets "1e12" in refusedSaveStoresNothing pass this check and
    // fail only on its range.
    QTest::newRow("exponent") << "1e3" << true;
    QTest::newRow("comma") << "12,5" << false;
    QTest::newRow("two points") << "1.2.3" << false;
    QTest::newRow("letters") << "12x" << false;
    QTest::newRow("infinity") << "inf" << false;
}

void TestCustomList::isNumberText()
{
    QFETCH(QString, text);
    QFETCH(bool, number);
    QCOMPARE(IsNumberText(text), number);
}

void TestCustomList::newElementInNewGroup()
{
    Td& td = m_db->td();
    TreeView view(td);
    QMenu popup;
    CustomListCommands commands(td, view, &popup);
    // The commands add their three actions to the menu passed in; other tests pass nullptr when no
    // menu is needed.
    QCOMPARE(popup.actions().size(), 3);
    QCOMPARE(commands.CreateElement1->shortcut(), QKeySequence(Qt::Key_Insert));
    QCOMPARE(commands.Changeelement1->shortcut(), QKeySequence(Qt::Key_F2));
    QCOMPARE(commands.DeleteElement1->shortcut(), QKeySequence(Qt::Key_Delete));

    // A top-level item is current, so the dialog proposes "<нова група>", and a new group name is
    // typed over it.
    view.tree.setCurrentItem(view.tree.topLevelItem(0));
    QString proposed;
    bool okEnabledBeforeName = true;
    onDialog([&](TformElement* form) {
        auto* group = form->findChild<QComboBox*>("boxGroup");
        auto* ok = form->findChild<QPushButton*>("btnOK");
        proposed = group->currentText();
        group->setEditText(QStringLiteral("Монитори"));
        // OK is read before any name is typed and must be disabled then.
        okEnabledBeforeName = ok->isEnabled();
        typeInto(form->findChild<QLineEdit*>("boxName"), QStringLiteral("LCD 22\" Philips"));
        typeInto(form->findChild<QLineEdit*>("boxP1"), QStringLiteral("120"));
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    commands.CreateElement1Click();

    QCOMPARE(proposed, QStringLiteral("<нова група>"));
    QVERIFY(!okEnabledBeforeName);
    const int id = elementId(td, QStringLiteral("LCD 22\" Philips"));
    QVERIFY(id > 0);
    // The element is in the tree under its new group, with its leva price, and has the focus.
    QCOMPARE(view.focusedId(), id);
    QCOMPARE(view.focusedParentText(), QStringLiteral("Монитори"));
    fb::Cursor c = td.db.query(QStringLiteral("SELECT P1, P2, P3, TID FROM PRICELIST(0) WHERE ID = ?"), {id});
    QVERIFY(c.next());
    QCOMPARE(c.value(0).toDouble(), 120.0);
    QCOMPARE(c.value(1).toDouble(), 0.0);
    QCOMPARE(c.value(2).toDouble(), 0.0);
    // 120 leva at today's demo rate 1.66250 give 72.18 dollars for an offer.
    QCOMPARE(PriceOfElement(td, c.value(3).toInt())->usd, 72.18);
    // The new group text is created exactly once, at level 1 of the custom list.
    QCOMPARE(queryInt(td, "SELECT COUNT(*) FROM TXT WHERE NN=0 AND LVL=1 AND TEXT='Монитори'"), 1);
    QVERIFY(m_ui->shown.isEmpty());
}

void TestCustomList::addOnElementProposesItsGroup()
{
    Td& td = m_db->td();
    TreeView view(td);
    CustomListCommands commands(td, view, nullptr);
    // With an element current, the dialog proposes the element's own group.
    QVERIFY(view.focusText(QStringLiteral("Профилактика и почистване")));
    const int groupNodes = queryInt(td, "SELECT COUNT(*) FROM PL WHERE NN=0 AND PID=0");
    QString proposed;
    onDialog([&](TformElement* form) {
        proposed = form->findChild<QComboBox*>("boxGroup")->currentText();
        form->findChild<QLineEdit*>("boxName")->setText(QStringLiteral("Смяна на батерия"));
        typeInto(form->findChild<QLineEdit*>("boxP3"), QStringLiteral("15.5"));
        form->btnOKClick();
    });
    commands.CreateElement1Click();
    QCOMPARE(proposed, QStringLiteral("Услуги"));
    // No group node is added, since the element goes under the existing Услуги node.
    QCOMPARE(queryInt(td, "SELECT COUNT(*) FROM PL WHERE NN=0 AND PID=0"), groupNodes);
    const int id = elementId(td, QStringLiteral("Смяна на батерия"));
    QCOMPARE(view.focusedId(), id);
    QCOMPARE(view.focusedParentText(), QStringLiteral("Услуги"));
    QCOMPARE(queryDouble(td, QStringLiteral("SELECT P3 FROM PL WHERE ID=%1").arg(id)), 15.5);
}

void TestCustomList::addOnTopNodeKeepsProposedGroup()
{
    Td& td = m_db->td();
    TreeView view(td);
    CustomListCommands commands(td, view, nullptr);
    view.tree.setCurrentItem(view.tree.topLevelItem(0));
    onDialog([&](TformElement* form) {
        form->findChild<QLineEdit*>("boxName")->setText(QStringLiteral("Нещо"));
        form->btnOKClick();
    });
    commands.CreateElement1Click();
    // Left unchanged, the proposal becomes a real group text and node named "<нова група>".
    QCOMPARE(view.focusedParentText(), QStringLiteral("<нова група>"));
    QCOMPARE(queryInt(td, "SELECT COUNT(*) FROM TXT WHERE NN=0 AND LVL=1 AND TEXT='<нова група>'"), 1);
}

void TestCustomList::typingOnePriceZeroesTheOthers()
{
    Td& td = m_db->td();
    const int id = elementId(td, QStringLiteral("Офис компютър Intel Core i3, 8GB, 256GB SSD"));
    TformElement form(td);
    form.loadElement(id);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* p1 = form.findChild<QLineEdit*>("boxP1");
    auto* p2 = form.findChild<QLineEdit*>("boxP2");
    auto* p3 = form.findChild<QLineEdit*>("boxP3");
    // Loading sets every box and resets none.
    QCOMPARE(p1->text(), QStringLiteral("899.00"));
    QCOMPARE(p2->text(), QStringLiteral("0.00"));
    QCOMPARE(p3->text(), QStringLiteral("0.00"));
    QCOMPARE(form.findChild<QComboBox*>("boxGroup")->currentText(), QStringLiteral("Компютърни системи"));
    QCOMPARE(form.focusWidget(), form.findChild<QLineEdit*>("boxName"));

    // Typing into P2 resets P1 and P3 to "0".
    typeInto(p2, QStringLiteral("459.99"));
    QCOMPARE(p1->text(), QStringLiteral("0"));
    QCOMPARE(p3->text(), QStringLiteral("0"));
    form.btnOKClick();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(queryDouble(td, QStringLiteral("SELECT P1 FROM PL WHERE ID=%1").arg(id)), 0.0);
    QCOMPARE(queryDouble(td, QStringLiteral("SELECT P2 FROM PL WHERE ID=%1").arg(id)), 459.99);

    // Two to four decimals when loading.
    td.ExecSql(QStringLiteral("UPDATE PL SET P2=1.234567 WHERE ID=%1").arg(id), true);
    TformElement again(td);
    again.loadElement(id);
    // 1.234567 is shown rounded to four decimals, while 899 and 0 keep two, as "899.00" and "0.00"
    // above.
    QCOMPARE(again.findChild<QLineEdit*>("boxP2")->text(), QStringLiteral("1.2346"));
}

void TestCustomList::leavingPriceBoxUndoesNonNumber()
{
    Td& td = m_db->td();
    TformElement form(td);
    form.loadElement(elementId(td, QStringLiteral("Профилактика и почистване")));
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* name = form.findChild<QLineEdit*>("boxName");
    auto* p1 = form.findChild<QLineEdit*>("boxP1");
    auto* p3 = form.findChild<QLineEdit*>("boxP3");
    QCOMPARE(p1->text(), QStringLiteral("30.00"));

    // A number stays when the box is left.
    p1->setFocus();
    p1->end(false);
    QTest::keyClicks(p1, QStringLiteral("5"));
    name->setFocus();
    QCOMPARE(p1->text(), QStringLiteral("30.005"));

    // The box's last change is undone when its text is no number.
    p1->setFocus();
    p1->end(false);
    // The box held 30.005 when entered. Backspace gives 30.00 and typing 1,5 gives 30.001,5;
    // leaving brings back 30.00, the text before the typing rather than the text on entry.
    QTest::keyClick(p1, Qt::Key_Backspace);
    p1->end(false);
    QTest::keyClicks(p1, QStringLiteral("1,5"));
    QCOMPARE(p1->text(), QStringLiteral("30.001,5"));
    p3->setFocus();
    QCOMPARE(p1->text(), QStringLiteral("30.00"));
}

// The dialog may go with the focus in a price box holding no number: the focus leaving
// the box as the dialog ends must not run the box's check on the half-destroyed dialog.
void TestCustomList::tornDownWithFocusInPriceBox()
{
    Td& td = m_db->td();
    auto form = std::make_unique<TformElement>(td);
    form->loadElement(elementId(td, QStringLiteral("Профилактика и почистване")));
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    auto* p1 = form->findChild<QLineEdit*>("boxP1");
    p1->setFocus();
    p1->end(false);
    // The comma leaves p1 holding no number, and p1 still has the focus when the form is
    // destroyed.
    QTest::keyClicks(p1, QStringLiteral(",5"));
    QVERIFY(p1->hasFocus());
    form.reset();
    // No error or message may appear during the teardown.
    QVERIFY(m_ui->shown.isEmpty());
}

void TestCustomList::emptyOrDotPriceSavesZero()
{
    Td& td = m_db->td();
    TformElement form(td);
    form.loadNew(QStringLiteral("Услуги"));
    form.show();
    form.findChild<QLineEdit*>("boxName")->setText(QStringLiteral("Консултация"));
    // "." and an empty box both pass IsNumberText and are stored as 0, not as NULL, in all three
    // price columns.
    typeInto(form.findChild<QLineEdit*>("boxP1"), QStringLiteral("."));
    form.findChild<QLineEdit*>("boxP2")->clear();
    form.btnOKClick();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    const int id = elementId(td, QStringLiteral("Консултация"));
    QVERIFY(id > 0);
    // element() carries the PL id of the row just saved.
    QCOMPARE(form.element().id, id);
    fb::Cursor c = td.db.query(QStringLiteral("SELECT P1, P2, P3 FROM PL WHERE ID=?"), {id});
    QVERIFY(c.next());
    for (int i = 0; i < 3; ++i) {
        QVERIFY(!c.value(i).isNull());
        QCOMPARE(c.value(i).toDouble(), 0.0);
    }
}

void TestCustomList::renameReusesTextIgnoringCase()
{
    Td& td = m_db->td();
    const int id = elementId(td, QStringLiteral("Профилактика и почистване"));
    const int oldText = queryInt(td, QStringLiteral("SELECT TID FROM PL WHERE ID=%1").arg(id));
    const int existing = queryInt(td, "SELECT ID FROM TXT WHERE TEXT='Доставка до адрес в София'");
    const int texts = queryInt(td, "SELECT COUNT(*) FROM TXT");

    TformElement form(td);
    form.loadElement(id);
    // The new name differs from an existing text only in letter case, so the element takes that
    // text's id and no TXT row is added.
    form.findChild<QLineEdit*>("boxName")->setText(QStringLiteral("ДОСТАВКА ДО АДРЕС В СОФИЯ"));
    form.btnOKClick();
    QCOMPARE(queryInt(td, QStringLiteral("SELECT TID FROM PL WHERE ID=%1").arg(id)), existing);
    QCOMPARE(queryInt(td, "SELECT COUNT(*) FROM TXT"), texts);

    TformElement again(td);
    again.loadElement(id);
    // The stored spelling of the reused text is shown, not the upper case that was typed.
    QCOMPARE(again.findChild<QLineEdit*>("boxName")->text(), QStringLiteral("Доставка до адрес в София"));
    again.findChild<QLineEdit*>("boxName")->setText(QStringLiteral("Почистване от прах"));
    again.btnOKClick();
    const int newText = queryInt(td, QStringLiteral("SELECT TID FROM PL WHERE ID=%1").arg(id));
    // A name without a matching text adds one TXT row for the element.
    QVERIFY(newText != existing && newText != oldText);
    QCOMPARE(queryInt(td, "SELECT COUNT(*) FROM TXT"), texts + 1);
    // The old text stays for the documents that name it.
    QCOMPARE(queryInt(td, QStringLiteral("SELECT COUNT(*) FROM TXT WHERE ID=%1").arg(oldText)), 1);
}

void TestCustomList::moveToNewGroupAndToGroupWithoutNode()
{
    Td& td = m_db->td();
    const int id = elementId(td, QStringLiteral("USB флаш памет 64GB"));
    const int oldGroup = queryInt(td, QStringLiteral("SELECT PID FROM PL WHERE ID=%1").arg(id));
    TformElement form(td);
    form.loadElement(id);
    auto* group = form.findChild<QComboBox*>("boxGroup");
    QCOMPARE(group->findText(QStringLiteral("Услуги")) >= 0, true);
    // Saving with another group text moves the element under the node carrying that text.
    group->setEditText(QStringLiteral("Памети"));
    form.btnOKClick();
    const int newGroup = queryInt(td, QStringLiteral("SELECT PID FROM PL WHERE ID=%1").arg(id));
    QVERIFY(newGroup != oldGroup);
    QCOMPARE(
        td.QueryValue(QStringLiteral("SELECT T.TEXT FROM PL G JOIN TXT T ON T.ID=G.TID WHERE G.ID=%1").arg(newGroup))
            .toString(),
        QStringLiteral("Памети"));
    // The old group stays, with its other element.
    QCOMPARE(queryInt(td, QStringLiteral("SELECT COUNT(*) FROM PL WHERE PID=%1").arg(oldGroup)), 1);

    // A group text whose node was deleted gets a new node.
    td.ExecSql(QStringLiteral("UPDATE PL SET PID=%1 WHERE ID=%2").arg(oldGroup).arg(id), true);
    // The element was moved back to its old group first, so the Памети node is empty when it is
    // deleted.
    QVERIFY(DeletePriceListRow(td, newGroup));
    TformElement back(td);
    back.loadElement(id);
    // Lower case "памети" matches the kept text regardless of case: a new node with NN 0 is made
    // over it, and no second group text is added.
    back.findChild<QComboBox*>("boxGroup")->setEditText(QStringLiteral("памети"));
    back.btnOKClick();
    const int remade = queryInt(td, QStringLiteral("SELECT PID FROM PL WHERE ID=%1").arg(id));
    QVERIFY(remade != newGroup && remade != oldGroup);
    QCOMPARE(queryInt(td, QStringLiteral("SELECT NN FROM PL WHERE ID=%1").arg(remade)), 0);
    QCOMPARE(queryInt(td, "SELECT COUNT(*) FROM TXT WHERE NN=0 AND LVL=1 AND UPPER(TEXT)=UPPER('Памети')"), 1);
}

void TestCustomList::apostropheStoredAsDoubleQuote()
{
    Td& td = m_db->td();
    TformElement form(td);
    form.loadNew(QStringLiteral("Услуги"));
    // The single quote in 24' is stored as a double quote, which is the spelling elementId looks
    // for.
    form.findChild<QLineEdit*>("boxName")->setText(QStringLiteral("Monitor 24' IPS"));
    form.findChild<QLineEdit*>("boxP3")->setText(QStringLiteral("99"));
    form.btnOKClick();
    QVERIFY(elementId(td, QStringLiteral("Monitor 24\" IPS")) > 0);
}

// "%1" and "%2" in a group or an element name are text like any other.
void TestCustomList::placeMarksStoredAsTyped()
{
    Td& td = m_db->td();
    TformElement form(td);
    form.loadNew(QStringLiteral("Група %2 за %1"));
    form.findChild<QLineEdit*>("boxName")->setText(QStringLiteral("Кабел 50%2 за %1 'Cat 6'"));
    form.findChild<QLineEdit*>("boxP3")->setText(QStringLiteral("99"));
    form.btnOKClick();
    // The name is bound as a parameter, since it holds quotes. The stored name has the single
    // quotes around Cat 6 turned into double quotes, while %1 and %2 stay as typed.
    fb::Cursor c = td.db.query(QStringLiteral("SELECT G.TEXT, E.P3 FROM PL E JOIN TXT T ON T.ID = E.TID "
                                              "JOIN PL P ON P.ID = E.PID JOIN TXT G ON G.ID = P.TID "
                                              "WHERE E.NN = 0 AND T.LVL = 3 AND T.TEXT = ?"),
                               {QStringLiteral("Кабел 50%2 за %1 \"Cat 6\"")});
    QVERIFY(c.next());
    QCOMPARE(c.value(0).toString(), QStringLiteral("Група %2 за %1"));
    QCOMPARE(c.value(1).toDouble(), 99.0);
}

void TestCustomList::cancelWritesNothing()
{
    Td& td = m_db->td();
    TreeView view(td);
    CustomListCommands commands(td, view, nullptr);
    view.focusText(QStringLiteral("Услуги"));
    const int rows = queryInt(td, "SELECT COUNT(*) FROM PL");
    const int reloads = view.reloads;
    onDialog([](TformElement* form) {
        form->findChild<QLineEdit*>("boxName")->setText(QStringLiteral("Нов"));
        form->findChild<QPushButton*>("btnCancel")->click();
    });
    commands.CreateElement1Click();
    // Cancel leaves PL as it was, and the tree is not reloaded.
    QCOMPARE(queryInt(td, "SELECT COUNT(*) FROM PL"), rows);
    QCOMPARE(view.reloads, reloads);
}

void TestCustomList::failedStepLeavesNoHalfElement()
{
    Td& td = m_db->td();
    // Element texts refused by the database: the new price row must not stay behind
    // as a nameless group, and the failure is told.
    td.db.execute(QStringLiteral("CREATE EXCEPTION NO_TEXT 'no text'"));
    td.db.commit();
    // The trigger raises NO_TEXT only for LVL 3 texts, so only the element's own text is refused.
    td.db.execute(QStringLiteral("CREATE TRIGGER TXT_NO FOR TXT ACTIVE BEFORE INSERT POSITION 5 AS "
                                 "BEGIN IF (NEW.LVL = 3) THEN EXCEPTION NO_TEXT; END"));
    td.db.commit();
    const int rows = queryInt(td, "SELECT COUNT(*) FROM PL");
    TformElement form(td);
    form.loadNew(QStringLiteral("Услуги"));
    form.findChild<QLineEdit*>("boxName")->setText(QStringLiteral("Нов елемент"));
    form.findChild<QLineEdit*>("boxP1")->setText(QStringLiteral("10"));
    form.btnOKClick();
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QCOMPARE(m_ui->errors, QStringList{QStringLiteral("Елементът не е записан")});
    // PL has as many rows as before, so no price row was kept, and the log holds the refused
    // INSERT INTO TXT.
    QCOMPARE(queryInt(td, "SELECT COUNT(*) FROM PL"), rows);
    QVERIFY(m_db->logText().contains(QStringLiteral("INSERT INTO TXT")));
}

void TestCustomList::editOnlyChildlessNodes()
{
    Td& td = m_db->td();
    TreeView view(td);
    CustomListCommands commands(td, view, nullptr);

    // A group with elements: nothing at all.
    view.focusText(QStringLiteral("Услуги"));
    int reloads = view.reloads;
    bool opened = true;
    // opened starts true, so a timer that never fires also fails the check; the callback sets it
    // false when no modal form is active.
    onDialog([](TformElement* form) { form->reject(); }, &opened);
    commands.Changeelement1Click();
    // Without a modal loop, the timer fires only while this wait processes events.
    QTest::qWait(20);
    QVERIFY(!opened);
    QCOMPARE(view.reloads, reloads);

    // An empty group: no dialog, but the tree is reloaded and keeps the focus.
    const int gt = td.db.execute(QStringLiteral("INSERT INTO TXT (NN,LVL,TEXT) VALUES (0,1,'Празна') RETURNING ID"))
                       .value(0)
                       .toInt();
    // The node gets PID 0, a top-level group, over the LVL 1 text just added; both ids come back
    // through RETURNING.
    const int gid = td.db.execute(QStringLiteral("INSERT INTO PL (NN,PID,TID) VALUES (0,0,%1) RETURNING ID").arg(gt))
                        .value(0)
                        .toInt();
    view.reload();
    view.focusNode(gid);
    reloads = view.reloads;
    opened = true;
    onDialog([](TformElement* form) { form->reject(); }, &opened);
    commands.Changeelement1Click();
    QTest::qWait(20);
    QVERIFY(!opened);
    // One reload, with the focus put back on the same node by its id.
    QCOMPARE(view.reloads, reloads + 1);
    QCOMPARE(view.focusedId(), gid);

    // An element: the dialog on it, and the focus back on it afterwards.
    view.focusText(QStringLiteral("Профилактика и почистване"));
    const int id = view.focusedId();
    QString name;
    onDialog([&](TformElement* form) {
        name = form->findChild<QLineEdit*>("boxName")->text();
        form->findChild<QLineEdit*>("boxP1")->setText(QStringLiteral("35"));
        form->btnOKClick();
    });
    commands.Changeelement1Click();
    QCOMPARE(name, QStringLiteral("Профилактика и почистване"));
    // The focus returns to the edited element.
    QCOMPARE(view.focusedId(), id);
    QCOMPARE(queryDouble(td, QStringLiteral("SELECT P1 FROM PL WHERE ID=%1").arg(id)), 35.0);
}

void TestCustomList::deleteElementThenEmptyGroup()
{
    Td& td = m_db->td();
    TreeView view(td);
    CustomListCommands commands(td, view, nullptr);

    view.focusText(QStringLiteral("Аксесоари"));
    const int group = view.focusedId();
    // Аксесоари still has elements, so deletion stops with a message before any question is asked.
    commands.DeleteElement1Click();
    QCOMPARE(m_ui->messages, QStringList{QStringLiteral("Само празни групи могат да се изтриват")});
    QVERIFY(m_ui->questions.isEmpty());

    view.focusText(QStringLiteral("USB флаш памет 64GB"));
    const int element = view.focusedId();
    const int text = queryInt(td, QStringLiteral("SELECT TID FROM PL WHERE ID=%1").arg(element));
    // Queued answers are used in order: this false declines the deletion, and the true queued
    // later accepts the next one.
    m_ui->answers << false;
    commands.DeleteElement1Click();
    QCOMPARE(m_ui->questions, QStringList{QStringLiteral("Моля потвърдете изтриването на избрания елемент")});
    QCOMPARE(queryInt(td, QStringLiteral("SELECT COUNT(*) FROM PL WHERE ID=%1").arg(element)), 1);

    m_ui->answers << true;
    commands.DeleteElement1Click();
    QCOMPARE(queryInt(td, QStringLiteral("SELECT COUNT(*) FROM PL WHERE ID=%1").arg(element)), 0);
    // The element's text stays in TXT after its PL row is gone.
    QCOMPARE(queryInt(td, QStringLiteral("SELECT COUNT(*) FROM TXT WHERE ID=%1").arg(text)), 1);
    // The focus moves to the deleted element's group.
    QCOMPARE(view.focusedId(), group);

    // The last element of a group goes; then the empty group can go too.
    view.focusText(QStringLiteral("Мрежов кабел UTP Cat.6, 3 m"));
    m_ui->answers << true;
    commands.DeleteElement1Click();
    QCOMPARE(view.focusedId(), group);
    // The group now has no children, so the same command offers to delete it.
    QVERIFY(!view.focusedHasChildren());
    m_ui->answers << true;
    commands.DeleteElement1Click();
    QCOMPARE(queryInt(td, QStringLiteral("SELECT COUNT(*) FROM PL WHERE ID=%1").arg(group)), 0);
    // focusText finds no Аксесоари item in the reloaded tree.
    QVERIFY(!view.focusText(QStringLiteral("Аксесоари")));
}

void TestCustomList::refusedSaveStoresNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("price");
    QTest::addColumn<bool>("refuseNames"); // the database refuses new element texts
    QTest::addColumn<QString>("error");
    // The emoji row and both price rows fail with a message naming the field; only the last row
    // reaches the database, where the LVL 3 trigger refuses the name.
    QTest::newRow("emoji in the name") << "Мишка 😀"
                                       << "12" << false << "„НАИМЕНОВАНИЕ“: Знакът „😀“ не може да се запише";
    QTest::newRow("negative price") << "Мишка"
                                    << "-3" << false << "„ЦЕНА BGN“ трябва да е между 0 и 99999999.99";
    // 1e12 passes IsNumberText but lies above 99999999.99, the upper end of the allowed range.
    QTest::newRow("price too large") << "Мишка"
                                     << "1e12" << false << "„ЦЕНА BGN“ трябва да е между 0 и 99999999.99";
    QTest::newRow("the database refuses the name") << "Мишка"
                                                   << "12" << true << "Елементът не е записан";
}

// A new price with a name that cannot be stored keeps neither: the element stays as
// it was and the dialog open with the reason.
void TestCustomList::refusedSaveStoresNothing()
{
    Td& td = m_db->td();
    QFETCH(QString, name);
    QFETCH(QString, price);
    QFETCH(bool, refuseNames);
    QFETCH(QString, error);
    if (refuseNames) {
        td.db.execute(QStringLiteral("CREATE EXCEPTION NO_TEXT 'no text'"));
        td.db.commit();
        td.db.execute(QStringLiteral("CREATE TRIGGER TXT_NO FOR TXT ACTIVE BEFORE INSERT POSITION 5 AS "
                                     "BEGIN IF (NEW.LVL = 3) THEN EXCEPTION NO_TEXT; END"));
        td.db.commit();
    }
    // The first element under a group in the custom list, by id.
    const int id = queryInt(td, "SELECT FIRST 1 E.ID FROM PL E WHERE E.NN = 0 AND E.PID <> 0 ORDER BY E.ID");
    QVERIFY(id > 0);
    const QString stored = QStringLiteral("SELECT P1, P2, P3, TID FROM PL WHERE ID=%1").arg(id);
    // The three prices and the text id as texts, compared again after the refused save.
    const QStringList before = td.QueryList(stored, false).texts;
    const int texts = queryInt(td, "SELECT COUNT(*) FROM TXT");
    TformElement form(td);
    form.loadElement(id);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.findChild<QLineEdit*>("boxName")->setText(name);
    typeInto(form.findChild<QLineEdit*>("boxP1"), price);
    form.btnOKClick();
    // The dialog stays open, showing the single error.
    QVERIFY(form.isVisible());
    QCOMPARE(m_ui->errors, QStringList{error});
    QCOMPARE(td.QueryList(stored, false).texts, before);
    QCOMPARE(queryInt(td, "SELECT COUNT(*) FROM TXT"), texts);
}

QTEST_MAIN(TestCustomList)
#include "tst_customlist.moc"
