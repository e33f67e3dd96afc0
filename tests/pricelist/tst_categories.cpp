// The categories dialog: categories, their groups and markups, the price policy and
// the hidden re-assignment of item categories, over the demo shop.

#include "data/td.h"
#include "db/schema.h"
#include "element_price.h"
#include "pricelist/categories.h"
#include "pricelist/ui/form_template.h"
#include "scripted_interaction.h"
#include "testdb.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Runs a single-value query and returns it as an int; the tests use it for counts and ids.
int queryInt(Td& td, const QString& sql)
{
    return td.QueryValue(sql).toInt();
}

QString queryText(Td& td, const QString& sql)
{
    return td.QueryValue(sql).toString();
}

// Reads one keyword of the PRICE_POLICY config section as text, the form in which the dialog
// stores its boxes, for example "9".
QString config(Td& td, const char* keyword)
{
    return td.ConfigGet(QStringLiteral("PRICE_POLICY"), QLatin1String(keyword));
}

// Looks up a category id by its exact name; the name is pasted into the SQL text, so it must not
// contain a single quote.
int categoryId(Td& td, const QString& name)
{
    return queryInt(td, QStringLiteral("SELECT ID FROM CAT WHERE NM='%1'").arg(name));
}

// The dialog shown, as the user sees it, so cells can be typed into.
struct Dialog {
    TformTemplate form;
    // The categories grid: column 0 holds a category's name and column 1 its markup percent, both
    // stored as they are typed.
    QTableWidget* vle;
    // Group texts with check boxes; the ticks shown belong to the category of the grid's current
    // row.
    QListWidget* clb;

    // Shows the form and waits until it is exposed, so clicks and key presses reach real cell
    // editors; vle and clb are found by object name and stay null if the form names them
    // differently.
    explicit Dialog(Td& td) : form(td)
    {
        form.show();
        (void)QTest::qWaitForWindowExposed(&form);
        vle = form.findChild<QTableWidget*>("vle");
        clb = form.findChild<QListWidget*>("clb");
    }

    // Exact match on column 0; -1 when no row has that name.
    int row(const QString& name) const
    {
        for (int r = 0; r < vle->rowCount(); ++r)
            if (vle->item(r, 0)->text() == name)
                return r;
        return -1;
    }
    QStringList checked() const
    {
        QStringList out;
        for (int i = 0; i < clb->count(); ++i)
            if (clb->item(i)->checkState() == Qt::Checked)
                out << clb->item(i)->text();
        return out;
    }
    // The QCOMPARE records a failure and leaves the helper when the text is missing or listed
    // twice, so a test never ticks the wrong group.
    void setChecked(const QString& group, bool on)
    {
        const auto items = clb->findItems(group, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        items.first()->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    // The open cell editor; closed ones wait hidden for their deletion.
    QLineEdit* editor() const
    {
        // Returns the first visible line edit under the grid's viewport, or null when no cell is
        // being edited.
        for (QLineEdit* e : vle->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
    // Starts editing a cell and types keys into its editor.
    void type(int row, int column, const QString& keys, bool clearFirst = true)
    {
        vle->setCurrentCell(row, column);
        vle->editItem(vle->item(row, column));
        QLineEdit* editor = this->editor();
        QVERIFY(editor);
        // Select-all and one Backspace empty the cell by a key event, so the dialog stores the
        // empty cell before the first typed key; with clearFirst false the keys are appended to
        // the old text.
        if (clearFirst) {
            editor->selectAll();
            QTest::keyClick(editor, Qt::Key_Backspace);
        }
        QTest::keyClicks(editor, keys);
    }
};

} // namespace

class TestCategories : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void seedCategoriesFromTexts();
    void groupListSortedWithoutEmpty();
    void markupChangesSupplierPrice();
    void groupMarksStoredOnSelectionAndOnClose();
    void groupMembershipIsExact_data();
    void groupMembershipIsExact();
    void elementCategoryByExactGroup();
    void manyGroupsRoundTrip_data();
    void manyGroupsRoundTrip();
    void oldNarrowGroupListWidened();
    void namesAndPercentsStoredAsTyped();
    void nameWithPlaceMarksAndQuotesStoredAsTyped();
    void appendAndDeleteCategories();
    void policySavedOnClosingEvenOnCancel();
    void nonIntegerStopsTheSave();
    void hiddenReassignmentOfItemCategories();
    void treeReloadedAfterDialog();

private:
    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<ScriptedInteraction> m_ui;
};

// Each test starts from a fresh TestDb(true) with the price policy loaded into td, and a new
// ScriptedInteraction that records the messages, errors, questions and inputs the code shows and
// hands out the answers queued in it.
void TestCategories::init()
{
    m_db = std::make_unique<TestDb>(true);
    Td& td = m_db->open();
    td.LoadPricePolicy();
    m_ui = std::make_unique<ScriptedInteraction>();
}

void TestCategories::cleanup()
{
    // The interaction is dropped before the database, the reverse of the order they were created
    // in.
    m_ui.reset();
    m_db.reset();
}

void TestCategories::seedCategoriesFromTexts()
{
    Td& td = m_db->td();
    QVERIFY(td.ExecSql(QStringLiteral("DELETE FROM CAT"), true));
    {
        // With CAT empty, opening the dialog seeds one category for each TXT row with NN 101. Each
        // reuses the text's id and text as its ID and NM, with no groups and a zero markup; the
        // demo holds five such texts.
        Dialog dlg(td);
        QCOMPARE(dlg.vle->rowCount(), 5);
        QCOMPARE(queryInt(td, "SELECT COUNT(*) FROM CAT C JOIN TXT T ON T.ID = C.ID AND T.TEXT = C.NM "
                              "WHERE T.NN = 101 AND C.GRP = '' AND C.PROC = 0"),
                 5);
        QVERIFY(dlg.row(QStringLiteral("Процесори")) >= 0);
        QVERIFY(dlg.checked().isEmpty());
    }
    // No categories and no seed texts: an empty grid, nothing checked.
    QVERIFY(td.ExecSql(QStringLiteral("DELETE FROM CAT"), true));
    QVERIFY(td.ExecSql(QStringLiteral("DELETE FROM TXT WHERE NN=101"), true));
    Dialog empty(td);
    QCOMPARE(empty.vle->rowCount(), 0);
    QVERIFY(empty.checked().isEmpty());
    // Neither opening showed any message.
    QVERIFY(m_ui->shown.isEmpty());
}

void TestCategories::groupListSortedWithoutEmpty()
{
    Td& td = m_db->td();
    // The added rows, an empty text and two more with NN 0 and NN 1, join the demo's groups; only
    // the empty one is left out of the result.
    td.ExecSql(QStringLiteral("INSERT INTO TXT (NN,LVL,TEXT) VALUES (0,1,'')"), true);
    td.ExecSql(QStringLiteral("INSERT INTO TXT (NN,LVL,TEXT) VALUES (1,1,'аудио')"), true);
    td.ExecSql(QStringLiteral("INSERT INTO TXT (NN,LVL,TEXT) VALUES (0,1,'Услуги')"), true);
    // The expected order puts the digit-prefixed names first and places "аудио" between
    // "Аксесоари" and "Компютърни системи", so lower case is not sorted after all upper case
    // letters.
    const QStringList expected{"01:Процесори",       "02:Дънни платки", "03:Памети", "04:Твърди дискове и SSD",
                               "05:Видеокарти",      "06:Монитори",     "Аксесоари", "аудио",
                               "Компютърни системи", "Услуги"};
    QCOMPARE(CategoryGroupTexts(td), expected);
}

void TestCategories::markupChangesSupplierPrice()
{
    Td& td = m_db->td();
    const int tid = queryInt(td, "SELECT ID FROM TXT WHERE TEXT='CPU AMD Ryzen 5 7600 AM5 BOX'");
    // As the program holds it after its start: a supplier element is not priced without it.
    td.TodayUsdRate = 1.7;
    // Second supplier price 179.50, category 8 %, list 5 %.
    QCOMPARE(PriceOfElement(td, tid)->usd, 203.55);
    {
        Dialog dlg(td);
        // Typing into the markup cell stores the percent at once, before the dialog is accepted,
        // as the next check shows.
        dlg.type(dlg.row(QStringLiteral("Процесори")), 1, QStringLiteral("10"));
        QCOMPARE(queryText(td, "SELECT PROC FROM CAT WHERE NM='Процесори'"), QStringLiteral("10"));
        dlg.form.accept();
    }
    // 179.50 × 1.10 × 1.05 = 207.3225, shown as 207.32. The earlier price was 179.50 × 1.08 × 1.05
    // = 203.5530, shown as 203.55.
    QCOMPARE(PriceOfElement(td, tid)->usd, 207.32);
    // PRICELIST(1) reports the category markup for each item, so the new 10 appears in the
    // supplier list as well.
    fb::Cursor c = td.db.query(QStringLiteral("SELECT PROC FROM PRICELIST(1) WHERE TID=?"), {tid});
    QVERIFY(c.next());
    QCOMPARE(c.value(0).toDouble(), 10.0);
}

void TestCategories::groupMarksStoredOnSelectionAndOnClose()
{
    Td& td = m_db->td();
    const int cpu = categoryId(td, QStringLiteral("Процесори"));
    const int boards = categoryId(td, QStringLiteral("Дънни платки и памети"));
    {
        Dialog dlg(td);
        // The first category's groups show at once.
        QCOMPARE(dlg.vle->item(0, 0)->text(), QStringLiteral("Процесори"));
        QCOMPARE(dlg.checked(), QStringList{QStringLiteral("01:Процесори")});

        dlg.setChecked(QStringLiteral("Аксесоари"), true);
        // The tick alone is not stored yet: GRP still holds the list loaded with the dialog, each
        // group text followed by "~", the last one too.
        QCOMPARE(queryText(td, QStringLiteral("SELECT GRP FROM CAT WHERE ID=%1").arg(cpu)),
                 QStringLiteral("01:Процесори~"));
        // Another cell of the same row stores them.
        dlg.vle->setCurrentCell(0, 1);
        QCOMPARE(queryText(td, QStringLiteral("SELECT GRP FROM CAT WHERE ID=%1").arg(cpu)),
                 QStringLiteral("01:Процесори~Аксесоари~"));

        // Moving to another row loads that category's ticks into clb.
        dlg.vle->setCurrentCell(dlg.row(QStringLiteral("Дънни платки и памети")), 0);
        QCOMPARE(dlg.checked(), (QStringList{QStringLiteral("02:Дънни платки"), QStringLiteral("03:Памети")}));
        dlg.setChecked(QStringLiteral("03:Памети"), false);
        dlg.setChecked(QStringLiteral("06:Монитори"), true);
        dlg.form.reject();
    }
    // Closing, even by "Отказ", keeps the marks of the category still selected.
    QCOMPARE(queryText(td, QStringLiteral("SELECT GRP FROM CAT WHERE ID=%1").arg(boards)),
             QStringLiteral("02:Дънни платки~06:Монитори~"));
}

void TestCategories::groupMembershipIsExact_data()
{
    // Rows pair group texts where one lies inside the other and store just one of them for
    // Процесори. Only that one may be ticked, checked in both directions for "01:X" and "101:X".
    QTest::addColumn<QStringList>("groups"); // new group texts
    QTest::addColumn<QString>("stored");     // the first category's list
    QTest::addColumn<QStringList>("checked");
    QTest::newRow("a name ending another") << QStringList{"DDR RAM", "RAM"} << "DDR RAM~" << QStringList{"DDR RAM"};
    QTest::newRow("the 101st group and the 1st") << QStringList{"01:X", "101:X"} << "101:X~" << QStringList{"101:X"};
    QTest::newRow("the 1st group and the 101st") << QStringList{"01:X", "101:X"} << "01:X~" << QStringList{"01:X"};
    // Also covers a single quote inside a stored group text.
    QTest::newRow("an apostrophe") << QStringList{"Monitor 19' LCD", "LCD"} << "Monitor 19' LCD~"
                                   << QStringList{"Monitor 19' LCD"};
}

// A group is a member by one whole entry of the list, in the window and in the
// database's own lookup, and the list comes back exactly as it was.
void TestCategories::groupMembershipIsExact()
{
    Td& td = m_db->td();
    QFETCH(QStringList, groups);
    QFETCH(QString, stored);
    QFETCH(QStringList, checked);
    for (const QString& g : groups)
        td.db.execute(QStringLiteral("INSERT INTO TXT (NN,LVL,TEXT) VALUES (0,1,?)"), {g});
    const int cpu = categoryId(td, QStringLiteral("Процесори"));
    td.db.execute(QStringLiteral("UPDATE CAT SET GRP=? WHERE ID=?"), {stored, cpu});
    // Commits the added texts and the new GRP before the dialog reads them.
    td.commitRetaining();
    Dialog dlg(td);
    QCOMPARE(dlg.vle->item(0, 0)->text(), QStringLiteral("Процесори"));
    QCOMPARE(dlg.checked(), checked);
    // Leaving row 0 writes its ticks back; the stored list must come back unchanged, so no group
    // was ticked by a partial match.
    dlg.vle->setCurrentCell(1, 0);
    QCOMPARE(queryText(td, QStringLiteral("SELECT GRP FROM CAT WHERE ID=%1").arg(cpu)), stored);
    QVERIFY(m_ui->shown.isEmpty());
}

void TestCategories::elementCategoryByExactGroup()
{
    Td& td = m_db->td();
    const int tid = queryInt(td, "SELECT ID FROM TXT WHERE TEXT='CPU AMD Ryzen 5 7600 AM5 BOX'");
    const int cpu = categoryId(td, QStringLiteral("Процесори"));
    // In the demo data this item's group places it in Процесори.
    QCOMPARE(queryInt(td, QStringLiteral("SELECT ID FROM GET_ITEM_CAT(%1)").arg(tid)), cpu);
    // With GRP replaced by a single entry that no longer matches the item's group, GET_ITEM_CAT
    // must return no Процесори row.
    td.ExecSql(QStringLiteral("UPDATE CAT SET GRP='101: Процесори~' WHERE ID=%1").arg(cpu), true);
    QCOMPARE(queryInt(td, QStringLiteral("SELECT COUNT(*) FROM GET_ITEM_CAT(%1) WHERE ID=%2").arg(tid).arg(cpu)), 0);
}

void TestCategories::manyGroupsRoundTrip_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("fits");
    // With their "~", names take 35 to 38 characters. For 300 groups that is 9 × 35 + 90 × 36 +
    // 201 × 38 = 11193; for 1000 it is 9 × 35 + 90 × 36 + 900 × 38 + 40 = 37795. The second is
    // beyond the VARCHAR(32000) that SchemaStatements declares for GRP.
    QTest::newRow("300 groups") << 300 << true;
    QTest::newRow("more than a list holds") << 1000 << false;
}

// Every tick comes back after switching categories, or the user is told and the ticks
// stay on screen with their category.
void TestCategories::manyGroupsRoundTrip()
{
    Td& td = m_db->td();
    QFETCH(int, count);
    QFETCH(bool, fits);
    QStringList groups;
    // Prepared once and executed for each name, all with NN 1 and LVL 1.
    fb::Statement insert = td.db.prepare(QStringLiteral("INSERT INTO TXT (NN,LVL,TEXT) VALUES (1,1,?)"));
    for (int i = 1; i <= count; ++i) {
        // Each name is contained in the next one's: "...Група 1", "...Група 10", "...Група 100".
        groups << QStringLiteral("%1:Компоненти и аксесоари, Група %2").arg(i, 2, 10, QLatin1Char('0')).arg(i);
        insert.execute({groups.constLast()});
    }
    td.commitRetaining();
    const int cpu = categoryId(td, QStringLiteral("Процесори"));
    const QString before = queryText(td, QStringLiteral("SELECT GRP FROM CAT WHERE ID=%1").arg(cpu));
    Dialog dlg(td);
    for (const QString& g : groups)
        dlg.setChecked(g, true);
    const QStringList ticked = dlg.checked();

    // Leaving Процесори tries to store every tick at once.
    dlg.vle->setCurrentCell(1, 0);

    if (fits) {
        QVERIFY(m_ui->shown.isEmpty());
        // The row change went through.
        QCOMPARE(dlg.vle->currentRow(), 1);
        dlg.vle->setCurrentCell(0, 0);
        QCOMPARE(dlg.checked(), ticked);
        QCOMPARE(queryText(td, QStringLiteral("SELECT GRP FROM CAT WHERE ID=%1").arg(cpu)),
                 ticked.join(QLatin1Char('~')) + QLatin1Char('~'));
    } else {
        QCOMPARE(m_ui->errors.size(), 1);
        QVERIFY2(m_ui->errors.first().startsWith(
                     QStringLiteral("Групите на категорията „Процесори“ не могат да се запишат")),
                 qPrintable(m_ui->errors.first()));
        // The grid stays on row 0 with its ticks, so they are not lost with the refused row
        // change.
        QCOMPARE(dlg.vle->currentRow(), 0);
        QCOMPARE(dlg.checked(), ticked);
        QCOMPARE(queryText(td, QStringLiteral("SELECT GRP FROM CAT WHERE ID=%1").arg(cpu)), before);
    }
}

// A database made before the group list was widened gets the width on opening.
void TestCategories::oldNarrowGroupListWidened()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.fdb"));
    {
        fb::Connection db;
        db.create(path, {QStringLiteral("SYSDBA"), QString()});
        for (QString sql : SchemaStatements()) {
            // The schema is built with the 1024-character GRP of an older database and marked as
            // db version 311 in CONFIG; each statement is committed on its own.
            sql.replace(QStringLiteral("GRP VARCHAR(32000)"), QStringLiteral("GRP VARCHAR(1024)"));
            db.execute(sql);
            db.commit();
        }
        db.execute(QStringLiteral("INSERT INTO CONFIG (SECTION, KEYWORD, VALUE1) VALUES ('db', 'ver', '311')"));
        db.execute(QStringLiteral("INSERT INTO CAT (NM) VALUES ('A')"));
        db.commit();
        db.close();
    }
    Td td;
    td.setCredentials({QStringLiteral("SYSDBA"), QString()});
    QVERIFY(td.ConnectDatabase(path));
    // Storing goes through only if opening the database widened GRP beyond 1024 characters.
    QVERIFY(StoreCategoryGroups(td, td.QueryValue(QStringLiteral("SELECT ID FROM CAT")).toInt(),
                                QStringList(200, QString(30, QLatin1Char('G')))));
    // 200 entries of 30 "G" plus "~" each: 200 × 31 = 6200 characters.
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT CHAR_LENGTH(GRP) FROM CAT")).toInt(), 200 * 31);
}

void TestCategories::namesAndPercentsStoredAsTyped()
{
    Td& td = m_db->td();
    const int cpu = categoryId(td, QStringLiteral("Процесори"));
    Dialog dlg(td);
    const int row = dlg.row(QStringLiteral("Процесори"));
    // Clearing the name cell stores "0" rather than an empty name.
    dlg.type(row, 0, QString());
    QCOMPARE(queryText(td, QStringLiteral("SELECT NM FROM CAT WHERE ID=%1").arg(cpu)), QStringLiteral("0"));
    // The editor is still open and stores as keys arrive, so the three keys replace the "0" with
    // CPU.
    QTest::keyClicks(dlg.editor(), QStringLiteral("CPU"));
    QCOMPARE(queryText(td, QStringLiteral("SELECT NM FROM CAT WHERE ID=%1").arg(cpu)), QStringLiteral("CPU"));

    dlg.type(row, 1, QStringLiteral("12.5x"));
    // "12.5" was stored; "12.5x" is no number and stores nothing.
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT PROC FROM CAT WHERE ID=%1").arg(cpu)).toDouble(), 12.5);
    // An empty markup cell stores 0.
    dlg.type(row, 1, QString());
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT PROC FROM CAT WHERE ID=%1").arg(cpu)).toDouble(), 0.0);
}

// "%2" in a name once took the category's id in its place; quotes stay as typed.
void TestCategories::nameWithPlaceMarksAndQuotesStoredAsTyped()
{
    Td& td = m_db->td();
    const int cpu = categoryId(td, QStringLiteral("Процесори"));
    // Typed key by key: QTest types Latin letters only.
    const QString name = QStringLiteral("Cables 50%2 %1 \"Cat 6\"");
    Dialog dlg(td);
    dlg.type(dlg.row(QStringLiteral("Процесори")), 0, name);
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT NM FROM CAT WHERE ID=") + QString::number(cpu)).toString(), name);
}

void TestCategories::appendAndDeleteCategories()
{
    Td& td = m_db->td();
    const int count = queryInt(td, "SELECT COUNT(*) FROM CAT");
    Dialog dlg(td);
    auto* append = dlg.form.findChild<QAction*>("Append1");
    auto* remove = dlg.form.findChild<QAction*>("Delete1");
    QVERIFY(append && remove);

    // The answer is an existing name in lower case: the duplicate check ignores case, reports it
    // and adds nothing.
    m_ui->inputAnswers << QStringLiteral("процесори");
    append->trigger();
    QCOMPARE(m_ui->inputs, QStringList{QStringLiteral("Добавяне|Категория|<нова категория>")});
    QCOMPARE(m_ui->messages, QStringList{QStringLiteral("процесори вече съществува")});
    QCOMPARE(queryInt(td, "SELECT COUNT(*) FROM CAT"), count);

    append->trigger(); // cancelled
    QCOMPARE(queryInt(td, "SELECT COUNT(*) FROM CAT"), count);

    // A new name is added, becomes the current grid row and starts with markup 0 and an empty
    // group list.
    m_ui->inputAnswers << QStringLiteral("Периферия");
    append->trigger();
    QCOMPARE(queryInt(td, "SELECT COUNT(*) FROM CAT"), count + 1);
    const int row = dlg.vle->currentRow();
    QCOMPARE(dlg.vle->item(row, 0)->text(), QStringLiteral("Периферия"));
    QCOMPARE(dlg.vle->item(row, 1)->text(), QStringLiteral("0"));
    const int id = categoryId(td, QStringLiteral("Периферия"));
    // Seeded categories take the ids of their NN 101 texts, and a new one gets an id above all of
    // them.
    QVERIFY(id > queryInt(td, "SELECT MAX(ID) FROM TXT WHERE NN=101"));
    QCOMPARE(queryText(td, QStringLiteral("SELECT GRP FROM CAT WHERE ID=%1").arg(id)), QString());
    QVERIFY(dlg.checked().isEmpty());
    // Its groups are its own from now on.
    dlg.setChecked(QStringLiteral("Аксесоари"), true);
    dlg.vle->setCurrentCell(0, 0);
    QCOMPARE(queryText(td, QStringLiteral("SELECT GRP FROM CAT WHERE ID=%1").arg(id)), QStringLiteral("Аксесоари~"));

    dlg.vle->setCurrentCell(dlg.row(QStringLiteral("Периферия")), 0);
    // Answers are taken in order: this false declines the deletion, and the true queued later
    // accepts the next one.
    m_ui->answers << false;
    remove->trigger();
    QCOMPARE(m_ui->questions, QStringList{QStringLiteral("Сигурен ли сте")});
    QCOMPARE(queryInt(td, "SELECT COUNT(*) FROM CAT"), count + 1);
    m_ui->answers << true;
    remove->trigger();
    QCOMPARE(queryInt(td, "SELECT COUNT(*) FROM CAT"), count);
    QCOMPARE(dlg.row(QStringLiteral("Периферия")), -1);
    // The grid shrinks back to one row for each CAT row.
    QCOMPARE(dlg.vle->rowCount(), count);
}

void TestCategories::policySavedOnClosingEvenOnCancel()
{
    Td& td = m_db->td();
    // The config now says 0, while td.pricePolicy, loaded in init, still holds 1 for that column,
    // so the save on closing writes 1 back.
    td.ConfigSetInt(QStringLiteral("PRICE_POLICY"), QStringLiteral("pp_1_column"), 0);
    {
        Dialog dlg(td);
        auto* tax = dlg.form.findChild<QLineEdit*>("boxTaxRatio");
        auto* interest0 = dlg.form.findChild<QLineEdit*>("boxInterest0");
        auto* interest1 = dlg.form.findChild<QLineEdit*>("boxInterest1");
        QCOMPARE(tax->text(), QStringLiteral("20"));
        QCOMPARE(interest0->text(), QStringLiteral("0"));
        QVERIFY(!interest0->isEnabled());
        QCOMPARE(interest1->text(), QStringLiteral("5"));
        QVERIFY(dlg.form.findChild<QAbstractButton*>("rgCurrency0")->isChecked());
        QVERIFY(dlg.form.findChild<QAbstractButton*>("rgPayCurrency1")->isChecked());
        QCOMPARE(td.pricePolicy.column[1], 1);

        // Each changed box lands in its own pp_<list>_<name> keyword of PRICE_POLICY, even though
        // the dialog is closed with reject.
        tax->setText(QStringLiteral("9"));
        interest1->setText(QStringLiteral("7"));
        dlg.form.findChild<QAbstractButton*>("rgCurrency1")->click();
        dlg.form.findChild<QAbstractButton*>("rgPayCurrency0")->click();
        dlg.form.reject();
    }
    QCOMPARE(config(td, "pp_0_taxRatio"), QStringLiteral("9"));
    QCOMPARE(config(td, "pp_1_interest"), QStringLiteral("7"));
    QCOMPARE(config(td, "pp_0_currency"), QStringLiteral("1"));
    QCOMPARE(config(td, "pp_0_paycurr"), QStringLiteral("0"));
    QCOMPARE(config(td, "pp_1_column"), QStringLiteral("1"));
    QVERIFY(m_ui->shown.isEmpty());
}

void TestCategories::nonIntegerStopsTheSave()
{
    Td& td = m_db->td();
    {
        Dialog dlg(td);
        dlg.form.findChild<QAbstractButton*>("rgCurrency1")->click();
        // The letter O in place of a zero means the tax box does not hold an integer.
        dlg.form.findChild<QLineEdit*>("boxTaxRatio")->setText(QStringLiteral("2O"));
        dlg.form.findChild<QLineEdit*>("boxInterest1")->setText(QStringLiteral("7"));
        dlg.form.accept();
    }
    QCOMPARE(m_ui->errors, QStringList{QStringLiteral("'2O' is not a valid integer value")});
    // Nothing saved; what was taken before the bad box stays for this run.
    QCOMPARE(config(td, "pp_0_taxRatio"), QStringLiteral("20"));
    QCOMPARE(config(td, "pp_0_currency"), QStringLiteral("0"));
    QCOMPARE(config(td, "pp_1_interest"), QStringLiteral("5"));
    // Reading stops at the tax box. The currency, read before it, is already in td.pricePolicy,
    // while interest 7, read after it, is not.
    QCOMPARE(td.pricePolicy.currency, 1);
    QCOMPARE(td.pricePolicy.interest[1], 5);
}

void TestCategories::hiddenReassignmentOfItemCategories()
{
    Td& td = m_db->td();
    const int cpu = categoryId(td, QStringLiteral("Процесори"));
    const int disks = categoryId(td, QStringLiteral("Дискове"));
    const QString cpuItems = QStringLiteral("SELECT COUNT(*) FROM ITEM I JOIN TXT T ON T.ID = I.TID "
                                            "WHERE T.TEXT STARTING WITH 'CPU' AND I.CID = %1");
    const int items = queryInt(td, cpuItems.arg(cpu));
    QVERIFY(items > 0);
    Dialog dlg(td);
    // GRP is changed behind the open dialog, so the item categories stay as they were until the
    // re-assignment runs.
    td.ExecSql(QStringLiteral("UPDATE CAT SET GRP='' WHERE ID=%1").arg(cpu), true);
    td.ExecSql(QStringLiteral("UPDATE CAT SET GRP='01:Процесори~' WHERE ID=%1").arg(disks), true);
    QCOMPARE(queryInt(td, cpuItems.arg(cpu)), items);
    auto* panel = dlg.form.findChild<QWidget*>("panelBottom");
    // A double click on panelBottom runs the hidden re-assignment from the current GRP lists: the
    // CPU items follow "01:Процесори" from Процесори to Дискове.
    QTest::mouseDClick(panel, Qt::LeftButton);
    QCOMPARE(queryInt(td, cpuItems.arg(disks)), items);
    QCOMPARE(queryInt(td, cpuItems.arg(cpu)), 0);
}

void TestCategories::treeReloadedAfterDialog()
{
    Td& td = m_db->td();
    int reloads = 0;
    // The zero-delay timer fires once the modal loop inside RunCategoriesDialog runs, and it
    // accepts the dialog so the call returns.
    QTimer::singleShot(0, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            static_cast<QDialog*>(w)->accept();
    });
    RunCategoriesDialog(td, nullptr, [&] { ++reloads; });
    // The reload callback runs once, after the dialog closes.
    QCOMPARE(reloads, 1);
}

QTEST_MAIN(TestCategories)
#include "tst_categories.moc"
