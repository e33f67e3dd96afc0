// Service protocols: the tab's list, detail panel, popup commands, editor and filter.

#include "data/format.h"
#include "data/td.h"
#include "data/ui/date_box.h"
#include "scripted_interaction.h"
#include "service/service_protocols.h"
#include "service/ui/form_service.h"
#include "service/ui/service_page.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace {

// Columns of lvService: hidden caption and ID, then "#", "ДАТА", "КЛИЕНТ", "КОМПОНЕНТ".
enum { colCaption = 0, colNum = 2, colDate = 3, colCust = 4, colComp = 5 };

// Inserts a protocol and returns its new ID from RETURNING. Empty texts and an invalid d1 are
// bound as NULL, and a valid d1 also sets D2 two days later.
int insertProtocol(Td& td, int num, const QDateTime& d1 = {}, const QString& cust = {}, const QString& comp = {},
                   const QString& sern = {}, const QString& note = {})
{
    const QVariantList r = td.db.execute(
        "INSERT INTO SERVICE (NUM, D1, D2, CUST, COMP, SERN, NOTE) VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING ID",
        {num, d1.isValid() ? QVariant(d1) : QVariant(), d1.isValid() ? QVariant(d1.addDays(2)) : QVariant(),
         cust.isEmpty() ? QVariant() : cust, comp.isEmpty() ? QVariant() : comp, sern.isEmpty() ? QVariant() : sern,
         note.isEmpty() ? QVariant() : note});
    // Commits so that the page's own queries see the rows inserted here.
    td.commitRetaining();
    return r.value(0).toInt();
}

// Collects the texts of one column over the top-level rows, in the order the list shows them.
QStringList column(QTreeWidget* list, int col)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(col);
    return texts;
}

// Runs `act` on the editor once it is shown modally; the editor is closed with
// Cancel afterwards if `act` left it open, so a failing check cannot hang the test.
struct EditorScript {
    // Set only when the timer finds a TformService as the active modal widget, so a test can tell
    // whether the editor opened at all.
    bool opened = false;
    // Must be called before the action that opens the editor. The zero-delay timer fires inside
    // the editor's modal loop, while the triggering call is still blocked in it.
    void expect(std::function<void(TformService*)> act)
    {
        opened = false;
        QTimer::singleShot(0, [this, act] {
            // Any other modal window, or none, leaves opened false and the timer does nothing.
            auto* form = qobject_cast<TformService*>(QApplication::activeModalWidget());
            if (!form)
                return;
            opened = true;
            act(form);
            // act may close the form itself with OK or Cancel; if it did not, the form is rejected
            // here.
            if (form->isVisible())
                form->reject();
        });
    }
};

template <typename T> T* child(QObject* parent, const char* name)
{
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    // Aborts the whole run and names the child that was not found, rather than letting a null
    // pointer crash later.
    if (!w)
        qFatal("no child %s", name);
    return w;
}

void trigger(ServicePage& page, const char* action)
{
    // Triggers the named popup action directly, as its menu entry would.
    child<QAction>(&page, action)->trigger();
}

} // namespace

// Each test builds its own TestDb, page and ScriptedInteraction, most of them after deleting the
// demo protocols, so only rows inserted in the test are listed.
class TestService : public QObject {
    Q_OBJECT

private slots:
    void numbering_data();
    void numbering();
    void twoDayPromise();
    void editUpdatesRowAndPanel();
    void cancelDiscardsAndRejectedRowKeepsEditorOpen();
    void quickTexts_data();
    void quickTexts();
    void deleteAfterConfirmation();
    void printCodeAndPanelClick();
    void keys();
    void filter_data();
    void filter();
    void nonexistentDateRefused_data();
    void nonexistentDateRefused();
    void nonexistentFilterDateRefused();
};

void TestService::numbering_data()
{
    QTest::addColumn<QList<int>>("existing");
    QTest::addColumn<int>("next");
    QTest::newRow("empty table") << QList<int>{} << 1;
    // The next number is one above the highest, 7 + 1 = 8; the numbers 3 to 6 stay unused.
    QTest::newRow("gaps are not filled") << QList<int>{1, 2, 7} << 8;
    QTest::newRow("order of entry does not matter") << QList<int>{7, 2, 1} << 8;
}

void TestService::numbering()
{
    QFETCH(QList<int>, existing);
    QFETCH(int, next);
    TestDb db(true);
    Td& td = db.open();
    td.ExecSql("DELETE FROM SERVICE", true); // the demo shop's repairs
    ScriptedInteraction ui;
    for (int num : existing)
        insertProtocol(td, num, QDateTime(QDate(2024, 1, 10), QTime(9, 0)));
    ServicePage page(td, {});
    page.reload();
    auto* list = child<QTreeWidget>(&page, "lvService");
    QCOMPARE(list->topLevelItemCount(), existing.size());
    // Loading the list shows the wait splash.
    QVERIFY(ui.splashTexts.contains("Моля изчакайте ..."));

    EditorScript editor;
    int shownNumber = 0;
    // Read inside the editor, before Cancel: the number is already filled in when the editor
    // opens.
    editor.expect([&](TformService* form) { shownNumber = child<QLineEdit>(form, "boxNum")->text().toInt(); });
    trigger(page, "popSvcAdd");
    QVERIFY(editor.opened);
    QCOMPARE(shownNumber, next);

    // Cancel keeps the almost empty protocol, last in the list and selected.
    QCOMPARE(list->topLevelItemCount(), existing.size() + 1);
    QTreeWidgetItem* added = list->topLevelItem(list->topLevelItemCount() - 1);
    QVERIFY(added->isSelected());
    QCOMPARE(added->text(colNum), QString::number(next));
    QCOMPARE(added->text(colCust), QString());
    const int id = added->text(colCaption).toInt();
    // The protocol was written before the editor opened, so after Cancel it stays in the database
    // with its number and a NULL customer.
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT NUM FROM SERVICE WHERE ID=%1").arg(id)).toInt(), next);
    QVERIFY(td.QueryValue(QStringLiteral("SELECT CUST FROM SERVICE WHERE ID=%1").arg(id)).isNull());
    // The kept protocol holds next, so the following one gets next + 1.
    QCOMPARE(NextServiceNumber(td), next + 1);
}

void TestService::twoDayPromise()
{
    TestDb db(true);
    Td& td = db.open();
    td.ExecSql("DELETE FROM SERVICE", true); // the demo shop's repairs
    ScriptedInteraction ui;
    ServicePage page(td, {});
    // An injected clock set late on a month's last day, so the two-day promise crosses into the
    // next month.
    page.setClock([] { return QDateTime(QDate(2024, 1, 31), QTime(23, 30)); });
    page.reload();

    EditorScript editor;
    QDate shownD2;
    editor.expect([&](TformService* form) { shownD2 = child<DateBox>(form, "boxD2")->date(); });
    trigger(page, "popSvcAdd");
    QVERIFY(editor.opened);
    // D2 lands two days after the clock's date, across the month end.
    QCOMPARE(shownD2, QDate(2024, 2, 2));

    auto* list = child<QTreeWidget>(&page, "lvService");
    const int id = list->topLevelItem(0)->text(colCaption).toInt();
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT D1 FROM SERVICE WHERE ID=%1").arg(id)).toDateTime(),
             QDateTime(QDate(2024, 1, 31), QTime(23, 30)));
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT D2 FROM SERVICE WHERE ID=%1").arg(id)).toDateTime(),
             QDateTime(QDate(2024, 2, 2), QTime(23, 30)));
    // The list shows the date alone, the panel the time as well.
    QCOMPARE(list->topLevelItem(0)->text(colDate), QStringLiteral("31.01.2024"));
    QCOMPARE(child<QLineEdit>(&page, "svcInfoD1")->text(), QStringLiteral("31.01.2024 23:30"));
    QCOMPARE(child<QLineEdit>(&page, "svcInfoD2")->text(), QStringLiteral("02.02.2024 23:30"));
    // A reload from the database shows the same date, so the date column does not depend on the
    // row cached in the list.
    page.reload();
    QCOMPARE(list->topLevelItem(0)->text(colDate), QStringLiteral("31.01.2024"));
    QVERIFY(ui.errors.isEmpty());
}

void TestService::editUpdatesRowAndPanel()
{
    TestDb db(true);
    Td& td = db.open();
    td.ExecSql("DELETE FROM SERVICE", true); // the demo shop's repairs
    ScriptedInteraction ui;
    insertProtocol(td, 1, QDateTime(QDate(2024, 3, 1), QTime(10, 15)), "Иван", "Лаптоп");
    const int id = insertProtocol(td, 2, QDateTime(QDate(2024, 3, 2), QTime(11, 45)), "Мария", "Принтер");
    ServicePage page(td, {});
    page.reload();
    auto* list = child<QTreeWidget>(&page, "lvService");
    QTreeWidgetItem* row = list->topLevelItem(1);
    QVERIFY(row->isSelected()); // the newest protocol is selected after loading
    QCOMPARE(child<QLineEdit>(&page, "svcInfoCust")->text(), QStringLiteral("Мария"));

    EditorScript editor;
    QString focused;
    editor.expect([&](TformService* form) {
        // Read before any box is touched: the editor opens with the focus in the customer box.
        focused = form->focusWidget() ? form->focusWidget()->objectName() : QString();
        QCOMPARE(child<QLineEdit>(form, "boxComp")->text(), QStringLiteral("Принтер"));
        child<QLineEdit>(form, "boxNum")->setText("15");
        // Only the date is set; the stored value keeps its time of day, as checked below.
        child<DateBox>(form, "boxD1")->setDate(QDate(2024, 3, 5));
        child<QLineEdit>(form, "boxCust")->setText("Мария Петрова");
        child<QLineEdit>(form, "boxComp")->setText("Принтер HP");
        child<QLineEdit>(form, "boxFail")->setText("не печата");
        child<QLineEdit>(form, "boxSerN")->setText("CN12345");
        child<QLineEdit>(form, "boxNote")->setText("Гаранционен");
        child<QLineEdit>(form, "boxPrc")->setText("25.5");
        // OK saves and closes the editor; the row and the panel are then checked without a reload.
        QTest::mouseClick(child<QPushButton>(form, "btnOK"), Qt::LeftButton);
    });
    trigger(page, "popSvcEdit");
    QVERIFY(editor.opened);
    QCOMPARE(focused, QStringLiteral("boxCust"));

    const ServiceProtocol p = LoadServiceProtocol(td, id);
    QCOMPARE(p.num, 15);
    QCOMPARE(p.d1, QDateTime(QDate(2024, 3, 5), QTime(11, 45))); // the time of day stays
    QCOMPARE(p.fail, QStringLiteral("не печата"));
    QCOMPARE(p.prc.toDouble(), 25.5);

    QCOMPARE(row->text(colNum), QStringLiteral("15"));
    QCOMPARE(row->text(colDate), QStringLiteral("05.03.2024"));
    QCOMPARE(row->text(colCust), QStringLiteral("Мария Петрова"));
    QCOMPARE(row->text(colComp), QStringLiteral("Принтер HP"));
    QCOMPARE(list->topLevelItem(0)->text(colCust), QStringLiteral("Иван")); // not re-sorted, others untouched
    // D2 stays two days after the old D1, so editing D1 does not move the promised date. The price
    // is shown with two decimals, 25.5 as 25.50.
    const QStringList panel = {"15",        "05.03.2024 11:45", "04.03.2024 11:45", "Мария Петрова", "Принтер HP",
                               "не печата", "CN12345",          "Гаранционен",      "25.50"};
    const char* const boxes[] = {"svcInfoNum",  "svcInfoD1",   "svcInfoD2",   "svcInfoCust", "svcInfoComp",
                                 "svcInfoFail", "svcInfoSerN", "svcInfoNote", "svcInfoPrc"};
    for (int i = 0; i < panel.size(); ++i)
        QCOMPARE(child<QLineEdit>(&page, boxes[i])->text(), panel.at(i));

    // Double-click on a row edits it too.
    editor.expect([](TformService*) {});
    QTreeWidgetItem* first = list->topLevelItem(0);
    list->setCurrentItem(first);
    // Emitted directly, so the double-click handler runs with first as the current item.
    emit list->itemDoubleClicked(first, colNum);
    QVERIFY(editor.opened);
    QVERIFY(ui.errors.isEmpty());
}

void TestService::cancelDiscardsAndRejectedRowKeepsEditorOpen()
{
    TestDb db(true);
    Td& td = db.open();
    td.ExecSql("DELETE FROM SERVICE", true); // the demo shop's repairs
    ScriptedInteraction ui;
    const int id = insertProtocol(td, 4, QDateTime(QDate(2024, 3, 1), QTime(10, 0)), "Иван", "Лаптоп");
    ServicePage page(td, {});
    page.reload();

    EditorScript editor;
    editor.expect([](TformService* form) {
        child<QLineEdit>(form, "boxCust")->setText("Петър");
        QTest::mouseClick(child<QPushButton>(form, "btnCancel"), Qt::LeftButton);
    });
    trigger(page, "popSvcEdit");
    QVERIFY(editor.opened);
    QCOMPARE(LoadServiceProtocol(td, id).cust, QStringLiteral("Иван"));
    QCOMPARE(child<QTreeWidget>(&page, "lvService")->topLevelItem(0)->text(colCust), QStringLiteral("Иван"));

    // A text the database cannot store: the error is shown and the editor stays open
    // with the user's input; no number means no OK at all.
    bool stillOpen = false;
    bool okWithoutNumber = true;
    editor.expect([&](TformService* form) {
        child<QLineEdit>(form, "boxCust")->setText("Иван 中");
        QTest::mouseClick(child<QPushButton>(form, "btnOK"), Qt::LeftButton);
        // Checked right after the click and before the number is cleared, so it is the failed save
        // that left the form open.
        stillOpen = form->isVisible() && child<QLineEdit>(form, "boxCust")->text() == "Иван 中";
        // With the number box empty, the OK button is disabled.
        child<QLineEdit>(form, "boxNum")->clear();
        okWithoutNumber = child<QPushButton>(form, "btnOK")->isEnabled();
    });
    trigger(page, "popSvcEdit");
    QVERIFY(editor.opened);
    QVERIFY(stillOpen);
    QVERIFY(!okWithoutNumber);
    QCOMPARE(ui.errors, QStringList{QStringLiteral("„КЛИЕНТ“: Знакът „中“ не може да се запише")});
    QCOMPARE(LoadServiceProtocol(td, id).cust, QStringLiteral("Иван"));
}

void TestService::quickTexts_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("selectionLength");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("result");
    // The note is 11 characters long and the cursor is at its end, so the quick text is appended
    // with no blank between.
    QTest::newRow("at the end, no separator") << "Гаранционен" << 11 << 0 << 3 << "ГаранционенДиагностика";
    QTest::newRow("at the cursor") << "ab" << 1 << 0 << 2 << "aПрофилактикаb";
    QTest::newRow("in place of the selection") << "стар текст" << 0 << 4 << 1 << "Извънгаранционен текст";
    QTest::newRow("empty note") << "" << 0 << 0 << 0 << "Гаранционен";
    // 60 + 4 = 64 characters: the quick text is cut to fit, and only its first four letters go in.
    QTest::newRow("cut at 64 characters") << QString(60, 'x') << 60 << 0 << 0 << QString(60, 'x') + "Гара";
}

void TestService::quickTexts()
{
    // A bare Td is enough, since the form is used only for its note box and its menu.
    Td td; // the quick texts touch no database
    QFETCH(QString, note);
    QFETCH(int, cursor);
    QFETCH(int, selectionLength);
    QFETCH(int, item);
    QFETCH(QString, result);
    TformService form(td);
    auto* menu = child<QMenu>(&form, "PopupMenu1");
    QStringList captions;
    for (QAction* a : menu->actions())
        captions << a->text();
    QCOMPARE(captions, QStringList({"Гаранционен", "Извънгаранционен", "Профилактика", "Диагностика"}));

    auto* boxNote = child<QLineEdit>(&form, "boxNote");
    boxNote->setText(note);
    // A selection is replaced by the quick text; with no selection, the text goes in at the
    // cursor.
    if (selectionLength > 0)
        boxNote->setSelection(cursor, selectionLength);
    else
        boxNote->setCursorPosition(cursor);
    menu->actions().at(item)->trigger();
    QCOMPARE(boxNote->text(), result);
    // The form's protocol reads the note box, so the inserted text is what a save would store.
    QCOMPARE(form.protocol().note, result);
}

void TestService::deleteAfterConfirmation()
{
    TestDb db(true);
    Td& td = db.open();
    td.ExecSql("DELETE FROM SERVICE", true); // the demo shop's repairs
    ScriptedInteraction ui;
    insertProtocol(td, 1, QDateTime(QDate(2024, 3, 1), QTime(10, 0)), "Иван");
    const int second = insertProtocol(td, 2, QDateTime(QDate(2024, 3, 2), QTime(10, 0)), "Мария");
    ServicePage page(td, {});
    page.reload();
    auto* list = child<QTreeWidget>(&page, "lvService");

    // The first question is declined, so both rows stay in the list and in the table.
    ui.answers.enqueue(false);
    trigger(page, "popSvcDel");
    QCOMPARE(ui.questions, QStringList{"Сигурен ли сте, че искате да изтриете записа ?"});
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(td.QueryValue("SELECT COUNT(*) FROM SERVICE").toInt(), 2);

    ui.answers.enqueue(true);
    // The newest protocol is selected after loading, so the confirmed delete removes the second
    // one.
    trigger(page, "popSvcDel");
    QCOMPARE(column(list, colCust), QStringList{"Иван"});
    QVERIFY(td.QueryValue(QStringLiteral("SELECT ID FROM SERVICE WHERE ID=%1").arg(second)).isNull());
    // No other row takes the selection; the panel keeps the deleted protocol's texts.
    QVERIFY(list->selectedItems().isEmpty());
    QCOMPARE(child<QLineEdit>(&page, "svcInfoCust")->text(), QStringLiteral("Мария"));
    trigger(page, "popSvcDel"); // nothing selected: no question
    QCOMPARE(ui.questions.size(), 2);

    // Deleting the only protocol leaves an empty list and the old texts.
    list->setCurrentItem(list->topLevelItem(0));
    QCOMPARE(child<QLineEdit>(&page, "svcInfoCust")->text(), QStringLiteral("Иван"));
    ui.answers.enqueue(true);
    trigger(page, "popSvcDel");
    QCOMPARE(list->topLevelItemCount(), 0);
    QCOMPARE(child<QLineEdit>(&page, "svcInfoCust")->text(), QStringLiteral("Иван"));
    QCOMPARE(td.QueryValue("SELECT COUNT(*) FROM SERVICE").toInt(), 0);
    // A reload from the emptied table lists nothing either.
    page.reload();
    QCOMPARE(list->topLevelItemCount(), 0);
}

void TestService::printCodeAndPanelClick()
{
    TestDb db(true);
    Td& td = db.open();
    td.ExecSql("DELETE FROM SERVICE", true); // the demo shop's repairs
    ScriptedInteraction ui;
    const int id = insertProtocol(td, 3, QDateTime(QDate(2024, 3, 1), QTime(10, 0)), "Иван", "Лаптоп", "SN1");
    QList<std::pair<int, int>> printed;
    // The print callback only records its arguments, so the test sees what would be printed
    // without producing a report.
    ServicePage page(td, [&](int code, int serviceId) { printed.append({code, serviceId}); });
    page.resize(800, 600);
    page.show();
    page.reload();

    trigger(page, "popSvcPrint");
    // The code 31 and the selected protocol's ID are passed on, and no message is shown.
    QCOMPARE(printed, (QList<std::pair<int, int>>{{31, id}}));
    QVERIFY(ui.shown.isEmpty());
    printed.clear();
    auto* panel = child<QWidget>(&page, "panelService");
    // A click on the panel's own area prints. The click on the customer box inside it prints
    // nothing, so one entry remains.
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseClick(child<QLineEdit>(&page, "svcInfoCust"), Qt::LeftButton);
    QCOMPARE(printed, (QList<std::pair<int, int>>{{31, id}}));
    // A double-click arrives as press, release, double-click, release: it prints once.
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseDClick(panel, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(3, 3));
    // The single click before it printed; the double-click and its release add nothing, which
    // leaves two entries.
    QCOMPARE(printed.size(), 2);

    // The report's master record holds every column of the protocol, its currency too.
    fb::Cursor master = td.db.query(ServicePrintSql(id));
    QVERIFY(master.next());
    // The master record has eleven columns, with the protocol's ID first.
    QCOMPARE(master.columnCount(), 11);
    QCOMPARE(master.value(0).toInt(), id);

    // With no selection, the print action does nothing.
    child<QTreeWidget>(&page, "lvService")->clearSelection();
    trigger(page, "popSvcPrint");
    QCOMPARE(printed.size(), 2);
}

void TestService::keys()
{
    TestDb db(true);
    Td& td = db.open();
    td.ExecSql("DELETE FROM SERVICE", true); // the demo shop's repairs
    ScriptedInteraction ui;
    insertProtocol(td, 1, QDateTime(QDate(2024, 3, 1), QTime(10, 0)), "Иван");
    ServicePage page(td, {});
    page.show();
    // The page is activated so the keys below reach the list; reload leaves the focus on it.
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    page.reload();
    auto* list = child<QTreeWidget>(&page, "lvService");
    QCOMPARE(QApplication::focusWidget(), list);

    EditorScript editor;
    editor.expect([](TformService*) {});
    // Insert opens a new protocol, and closing the editor keeps it, so the list grows to two.
    QTest::keyClick(list, Qt::Key_Insert);
    QVERIFY(editor.opened);
    QCOMPARE(list->topLevelItemCount(), 2);

    editor.expect([](TformService*) {});
    // Return edits the selected row without adding one.
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(editor.opened);
    QCOMPARE(list->topLevelItemCount(), 2);

    // The offscreen platform does not give the focus back after a modal window.
    QApplication::setActiveWindow(&page);
    list->setFocus();
    // Delete asks its one confirmation question.
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(ui.questions.size(), 1);

    // In the filter's text box the keys are the box's own.
    auto* filter = child<QLineEdit>(&page, "rxFilter3");
    filter->setFocus();
    // In the filter box, Delete and Insert act on the text: no question is asked and no protocol
    // is added.
    QTest::keyClick(filter, Qt::Key_Delete);
    QTest::keyClick(filter, Qt::Key_Insert);
    QCOMPARE(ui.questions.size(), 1);
    QCOMPARE(list->topLevelItemCount(), 2);
}

void TestService::filter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("nothing set lists all") << "" << QDate() << QDate() << QStringList{"1", "2", "3", "4"};
    // Matching ignores case, Cyrillic included.
    QTest::newRow("customer, any case") << "иВАН" << QDate() << QDate() << QStringList{"1"};
    // "laptop" finds both "Laptop Dell" and "LAPTOP HP".
    QTest::newRow("component") << "laptop" << QDate() << QDate() << QStringList{"1", "3"};
    QTest::newRow("serial number") << "x-77" << QDate() << QDate() << QStringList{"2"};
    QTest::newRow("note") << "гаранц" << QDate() << QDate() << QStringList{"4"};
    QTest::newRow("received from") << "" << QDate(2024, 3, 2) << QDate() << QStringList{"2", "3", "4"};
    // The upper bound takes the whole day, so the row at 23:59 is in and the one at midnight of
    // the next day is out.
    QTest::newRow("received to, whole day") << "" << QDate() << QDate(2024, 3, 2) << QStringList{"1", "2"};
    // The text and both dates must hold together; only protocol 3 is a laptop received in that
    // range.
    QTest::newRow("text and dates") << "laptop" << QDate(2024, 3, 2) << QDate(2024, 3, 3) << QStringList{"3"};
    // The apostrophe is matched as plain text, so nothing matches and no error is raised.
    QTest::newRow("apostrophe") << "o'neil" << QDate() << QDate() << QStringList{};
}

void TestService::filter()
{
    QFETCH(QString, text);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, numbers);
    TestDb db(true);
    Td& td = db.open();
    td.ExecSql("DELETE FROM SERVICE", true); // the demo shop's repairs
    ScriptedInteraction ui;
    insertProtocol(td, 1, QDateTime(QDate(2024, 3, 1), QTime(9, 0)), "Иван Иванов", "Laptop Dell");
    // The last minute of its day, which tests the inclusive upper bound.
    insertProtocol(td, 2, QDateTime(QDate(2024, 3, 2), QTime(23, 59)), "Мария", "Принтер", "SX-7788");
    // Midnight of the following day, just outside that bound.
    insertProtocol(td, 3, QDateTime(QDate(2024, 3, 3), QTime(0, 0)), "Петър", "LAPTOP HP");
    insertProtocol(td, 4, QDateTime(QDate(2024, 3, 4), QTime(12, 0)), "Георги", "Монитор", {}, "Гаранционен");
    ServicePage page(td, {});
    child<QLineEdit>(&page, "rxFilter3")->setText(text);
    child<DateBox>(&page, "rxDateEdit31")->setDate(from);
    child<DateBox>(&page, "rxDateEdit32")->setDate(to);
    // The filter is applied on the button, not as the boxes change.
    QTest::mouseClick(child<QPushButton>(&page, "btnApplyFilter3"), Qt::LeftButton);
    auto* list = child<QTreeWidget>(&page, "lvService");
    QCOMPARE(column(list, colNum), numbers);
    QVERIFY(ui.errors.isEmpty());

    // Clearing empties the text box and the date boxes and lists all four protocols again.
    QTest::mouseClick(child<QPushButton>(&page, "btnClearFilter3"), Qt::LeftButton);
    QCOMPARE(list->topLevelItemCount(), 4);
    QVERIFY(child<QLineEdit>(&page, "rxFilter3")->text().isEmpty());
    QVERIFY(!child<DateBox>(&page, "rxDateEdit31")->date().isValid());
    QVERIFY(child<DateBox>(&page, "rxDateEdit31")->text().isEmpty());
}

void TestService::nonexistentDateRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enter"); // Enter in the box rather than a click on "ОК"
    QTest::newRow("31 February, OK") << "31.02.2026" << false;
    QTest::newRow("31 February, Enter") << "31.02.2026" << true;
    QTest::newRow("all zero, OK") << "00.00.0000" << false;
    QTest::newRow("all zero, Enter") << "00.00.0000" << true;
    // The year in this row is not a leap year.
    QTest::newRow("29 February of a common year") << "29.02.2027" << false;
    QTest::newRow("month 13") << "01.13.2026" << true;
    // A single-digit month and a two-digit year are not accepted as a date.
    QTest::newRow("not a date") << "10.2.26" << false;
}

// A date that does not exist is neither corrected nor dropped: the user is told, the
// box keeps the text as typed, and nothing is saved.
void TestService::nonexistentDateRefused()
{
    QFETCH(QString, typed);
    QFETCH(bool, enter);
    TestDb db(true);
    Td& td = db.open();
    td.ExecSql("DELETE FROM SERVICE", true); // the demo shop's repairs
    ScriptedInteraction ui;
    const QDateTime received(QDate(2026, 2, 10), QTime(9, 30));
    const int id = insertProtocol(td, 4, received, "Иван", "Лаптоп");
    ServicePage page(td, {});
    page.reload();

    EditorScript editor;
    bool stillOpen = false;
    QString shown;
    editor.expect([&](TformService* form) {
        auto* box = child<DateBox>(form, "boxD1");
        // The typed text replaces the whole contents of the box.
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, typed);
        // Enter in the box and a click on OK go through the same check.
        if (enter)
            QTest::keyClick(box, Qt::Key_Return);
        else
            QTest::mouseClick(child<QPushButton>(form, "btnOK"), Qt::LeftButton);
        // Read inside the editor after the refusal, before EditorScript closes it.
        stillOpen = form->isVisible();
        shown = box->text();
    });
    trigger(page, "popSvcEdit");
    QVERIFY(editor.opened);
    QVERIFY(stillOpen);
    // One error, which quotes the text as typed.
    QCOMPARE(ui.errors, QStringList{QStringLiteral("Няма такава дата: ") + typed});
    QCOMPARE(shown, typed);
    // The stored date and time stay as inserted.
    QCOMPARE(LoadServiceProtocol(td, id).d1, received);
}

// The same text in the list's filter is refused too, rather than dropping the bound.
void TestService::nonexistentFilterDateRefused()
{
    TestDb db(true);
    Td& td = db.open();
    td.ExecSql("DELETE FROM SERVICE", true);
    ScriptedInteraction ui;
    insertProtocol(td, 4, QDateTime(QDate(2026, 2, 10), QTime(9, 30)), "Иван", "Лаптоп");
    insertProtocol(td, 5, QDateTime(QDate(2026, 3, 10), QTime(9, 30)), "Петър", "Монитор");
    ServicePage page(td, {});
    page.reload();
    auto* from = child<DateBox>(&page, "rxDateEdit31");
    from->setText(QStringLiteral("31.02.2026"));
    // Return applies the bound. Because it is refused, the list stays as loaded, with both
    // protocols.
    QTest::keyClick(from, Qt::Key_Return);
    QCOMPARE(ui.errors, QStringList{QStringLiteral("Няма такава дата: 31.02.2026")});
    QCOMPARE(child<QTreeWidget>(&page, "lvService")->topLevelItemCount(), 2);
}

QTEST_MAIN(TestService)
#include "tst_service.moc"
