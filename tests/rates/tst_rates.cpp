// Exchange-rate entry: the prompt for today's dollar rate and the rate table.

#include "data/format.h"
#include "data/sqltext.h"
#include "data/td.h"
#include "db/schema.h"
#include "rates/rates.h"
#include "rates/ui/form_ratio.h"
#include "rates/ui/rate_commands.h"
#include "scripted_interaction.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

// Read afresh at each call, so expected dates and SQL bounds always name the day the test runs on.
QDate today()
{
    return QDate::currentDate();
}

// Runs a single-value query through Td and reads it as an int; a NULL or non-numeric result would
// read as 0.
int queryInt(Td& td, const QString& sql)
{
    return td.QueryValue(sql).toInt();
}

// Counts RATIO rows dated today or later. Storing today's rate leaves exactly one such row and
// removes later ones, so the tests expect 1 after any store and 0 only after today's row is
// deleted.
int ratesFromToday(Td& td)
{
    return queryInt(td, QStringLiteral("SELECT COUNT(*) FROM RATIO WHERE RDATE >= ") + SqlDate(today()));
}

// The prompt of a leva day: the pair, the day, which way the number goes and the rate so far.
QString prompt(const QString& proposed)
{
    // proposed is the rate so far with five decimals, e.g. "1.66250" for the demo's 1.6625.
    QString text = QStringLiteral("Въведете|Курс BGN/USD %1: 1 $ = ? лв.").arg(FormatDate(today()));
    // With no stored rate the "so far" line is left out and the trailing part is empty, which is
    // what noRateProposesNothing compares against.
    if (!proposed.isEmpty())
        text += QStringLiteral("\nДосега 1 $ = %1 лв.").arg(proposed);
    // Three parts joined by '|', the last being the value proposed in the box, in the form the
    // tests compare with m_ui->inputs.
    return text + QLatin1Char('|') + proposed;
}

// The in-place editor of a row's dollar rate, opened as a double click opens it.
QLineEdit* editUsd(QTableWidget* grid, int row)
{
    // Column 1 holds the dollar rate, the only column the table lets the user edit; the date and
    // euro columns are read-only.
    grid->setCurrentCell(row, 1);
    grid->editItem(grid->item(row, 1));
    // The form names its editor "editUsd"; null means no editor opened, and every caller checks
    // that with QVERIFY before typing.
    return grid->findChild<QLineEdit*>("editUsd");
}

} // namespace

// init gives each test slot a fresh demo database and fresh scripted dialogs, so no stored rate or
// queued answer leaks from one test into the next.
class TestRates : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void answerCleanedAndStored_data();
    void answerCleanedAndStored();
    void todayRateStoredOnceAndShown();
    void todayRateReplacesLaterRates();
    void zeroAndNegativeRefused_data();
    void zeroAndNegativeRefused();
    void tableRefusesZeroAndEmpty_data();
    void tableRefusesZeroAndEmpty();
    void notANumberStoresNothing();
    void cancelChangesNothing();
    void noRateProposesNothing();
    void failedInsertKeepsTheOldRates();
    void tableNewestFirstAndEditable();
    void tableRowDeletedAfterConfirmation();
    void rowInEditStoredOnClose();
    void tableReloadsTreeForLevaOrNewRate();
    void farRateAskedOnce_data();
    void farRateAskedOnce();
    void farRateInTableAsked();
    void euroDaysSayTheEuroRate();

private:
    // Recreated in init and destroyed in cleanup; euroDaysSayTheEuroRate replaces it mid-test with
    // a database whose euro switch is set.
    std::unique_ptr<TestDb> m_db;
    // Holds the queued answers (inputAnswers, answers) and records what was asked, shown and
    // reported as errors.
    std::unique_ptr<ScriptedInteraction> m_ui;
    // Counts calls of the first refresh callback; m_itemLists and m_trees count the other two, so
    // tests can check which refreshes a store or a dialog triggers.
    int m_shownRate = 0;
    int m_itemLists = 0;
    int m_trees = 0;

    RateRefresh refresh()
    {
        // The callbacks are braced in RateRefresh's member order. The first is showTodayRate,
        // which todayRateStoredOnceAndShown overrides, the second counts tree reloads and the
        // third item-list reloads.
        return {[this] { ++m_shownRate; }, [this] { ++m_trees; }, [this] { ++m_itemLists; }};
    }
    std::optional<TodayRateResult> ask(const std::optional<QString>& answer)
    {
        // std::nullopt queues nothing, so the input request finds no answer; cancelChangesNothing
        // relies on this reading as a cancel, which gives an empty result.
        if (answer)
            m_ui->inputAnswers << answer;
        return AskTodayRate(m_db->td(), nullptr, refresh());
    }
};

void TestRates::init()
{
    // Opened with demo data, whose rates the expectations rely on: today 1.6625, euro 1.95583, and
    // five rows spread over the last 60 days.
    m_db = std::make_unique<TestDb>(true);
    Td& td = m_db->open();
    m_ui = std::make_unique<ScriptedInteraction>();
    m_shownRate = m_itemLists = m_trees = 0;
    // Seeds the cached rate from the database, so comparisons of TodayUsdRate start at 1.6625
    // unless a test changes it.
    td.TodayUsdRate = td.UsdRateAt(today());
}

void TestRates::cleanup()
{
    // The interaction goes first, then the database, the reverse of their creation in init.
    m_ui.reset();
    m_db.reset();
}

void TestRates::answerCleanedAndStored_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("cleaned");
    QTest::addColumn<double>("stored"); // 0: not a number, today's demo rate stays
    QTest::addColumn<bool>("asked");    // so far from the rate of before that it is asked about
    QTest::newRow("comma as decimal point") << "1,6543"
                                            << "1.6543" << 1.6543 << false;
    // "1 654" loses its blank and becomes 1654, about a thousand times the 1.6625 before it, so
    // the far-rate question is asked and the queued yes keeps the value.
    QTest::newRow("blank removed, not a separator") << "1 654"
                                                    << "1654" << 1654.0 << true;
    QTest::newRow("trimmed") << "  1.70000 "
                             << "1.70000" << 1.7 << false;
    // The comma turns into a second point, "1.654.5" is no number, and the stored rate stays
    // 1.6625.
    QTest::newRow("comma and point") << "1,654.5"
                                     << "1.654.5" << 0.0 << false;
    QTest::newRow("letters") << "1.6x"
                             << "1.6x" << 0.0 << false;
}

void TestRates::answerCleanedAndStored()
{
    Td& td = m_db->td();
    QFETCH(QString, answer);
    QFETCH(QString, cleaned);
    QFETCH(double, stored);
    QFETCH(bool, asked);
    // CleanRateText is checked on its own first, so a failure points at the cleaning rather than
    // at the storing.
    QCOMPARE(CleanRateText(answer), cleaned);
    m_ui->answers << true;
    const auto result = ask(answer);
    // An unreadable answer gives NotANumber, not an empty result, because the prompt itself was
    // answered.
    QCOMPARE(*result, stored != 0 ? TodayRateResult::Stored : TodayRateResult::NotANumber);
    QCOMPARE(td.UsdRateAt(today()), stored != 0 ? stored : 1.6625);
    // Only a far rate is asked about; 1.6543 and 1.7 are close enough to 1.6625 that questions
    // stays empty and the queued yes goes unused.
    QCOMPARE(m_ui->questions.size(), asked ? 1 : 0);
    QCOMPARE(m_ui->errors, QStringList());
}

void TestRates::todayRateStoredOnceAndShown()
{
    Td& td = m_db->td();
    double shown = 0;
    RateRefresh r = refresh();
    // Replaces the first callback to capture the cached rate at the moment it fires, which shows
    // that TodayUsdRate is updated before the screen is told.
    r.showTodayRate = [&] { shown = double(td.TodayUsdRate); };
    m_ui->inputAnswers << QStringLiteral("1,6543");
    AskTodayRate(td, nullptr, r);
    // The prompt proposes the rate so far, 1.6625 written as 1.66250.
    QCOMPARE(m_ui->inputs, QStringList{prompt(QStringLiteral("1.66250"))});
    // The store replaces the demo row for today rather than adding a second one.
    QCOMPARE(ratesFromToday(td), 1);
    QCOMPARE(shown, 1.6543);
    QCOMPARE(m_itemLists, 1);
    // The day's rate changed: the prices on screen follow at once.
    QCOMPARE(m_trees, 1);
    // The euro rate of the new row comes from the database.
    QCOMPARE(td.EurRateAt(today()), 1.95583);

    // Twice on one day: still one row for today.
    QCOMPARE(*ask(QStringLiteral("1.7")), TodayRateResult::Stored);
    // The second prompt proposes the first answer, so both the cache and the proposal follow what
    // was just stored.
    QCOMPARE(m_ui->inputs.last(), prompt(QStringLiteral("1.65430")));
    QCOMPARE(ratesFromToday(td), 1);
    QCOMPARE(double(td.TodayUsdRate), 1.7);
}

void TestRates::todayRateReplacesLaterRates()
{
    Td& td = m_db->td();
    // A rate three days ahead becomes the newest stored one. UsdRateAt for five days ahead returns
    // it, so a lookup takes the latest row on or before the date.
    QVERIFY(td.ExecSql(
        QStringLiteral("INSERT INTO RATIO (RDATE,RUSD) VALUES (%1,1.9)").arg(SqlDate(today().addDays(3))), true));
    QCOMPARE(td.UsdRateAt(today().addDays(5)), 1.9);
    // 13 % below the newest stored rate, the one proposed: asked, and kept.
    m_ui->answers << true;
    ask(QStringLiteral("1.65"));
    QCOMPARE(m_ui->questions.size(), 1);
    // Storing today's rate also removes the row three days ahead, so five days ahead now resolves
    // to 1.65.
    QCOMPARE(ratesFromToday(td), 1);
    QCOMPARE(td.UsdRateAt(today().addDays(5)), 1.65);
    // Earlier rates stay.
    QCOMPARE(td.UsdRateAt(today().addDays(-1)), 1.67015);
}

void TestRates::zeroAndNegativeRefused_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("zero") << "0";
    QTest::newRow("zero with decimals") << "0,000";
    QTest::newRow("negative") << "-1,5";
}

void TestRates::zeroAndNegativeRefused()
{
    Td& td = m_db->td();
    QFETCH(QString, answer);
    // The refusal comes before any database change, so the tree is not refreshed and today's row
    // still holds 1.6625.
    QCOMPARE(*ask(answer), TodayRateResult::NotPositive);
    QCOMPARE(m_ui->errors, QStringList{QStringLiteral("Курсът трябва да е положително число")});
    QCOMPARE(ratesFromToday(td), 1);
    QCOMPARE(td.UsdRateAt(today()), 1.6625);
    QCOMPARE(double(td.TodayUsdRate), 1.6625);
    QCOMPARE(m_trees, 0);
}

void TestRates::tableRefusesZeroAndEmpty_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("zero") << "0";
    QTest::newRow("emptied") << "";
}

void TestRates::tableRefusesZeroAndEmpty()
{
    Td& td = m_db->td();
    QFETCH(QString, typed);
    TformRatio form(td);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* grid = form.findChild<QTableWidget*>("gridRatio");
    QLineEdit* editor = editUsd(grid, 0);
    QVERIFY(editor);
    editor->selectAll();
    // Backspace after selectAll empties the box even when typed is empty, so the "emptied" row
    // commits a blank text.
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return);
    // QTRY_COMPARE polls the event loop, which gives the editor's commit time to run before errors
    // is read.
    QTRY_COMPARE(m_ui->errors, QStringList{QStringLiteral("Курсът трябва да е положително число")});
    // The cell keeps its old text and the form stays open, so a refused value changes neither the
    // grid nor the database.
    QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("1 $ = 1.66250 лв."));
    QVERIFY(form.isVisible());
    QCOMPARE(td.UsdRateAt(today()), 1.6625);
}

void TestRates::notANumberStoresNothing()
{
    Td& td = m_db->td();
    const int rows = queryInt(td, "SELECT COUNT(*) FROM RATIO");
    // Zeroed so that the 1.6625 checked afterwards can only come from a reload out of the
    // database.
    td.TodayUsdRate = 0;
    QCOMPARE(*ask(QStringLiteral("abc")), TodayRateResult::NotANumber);
    QCOMPARE(queryInt(td, "SELECT COUNT(*) FROM RATIO"), rows);
    // No message is shown for an unreadable answer.
    QVERIFY(m_ui->shown.isEmpty());
    // The day's rate and the item list are refreshed all the same.
    QCOMPARE(double(td.TodayUsdRate), 1.6625);
    QCOMPARE(m_shownRate, 1);
    QCOMPARE(m_itemLists, 1);
}

void TestRates::cancelChangesNothing()
{
    Td& td = m_db->td();
    // An empty result means the prompt was cancelled: no row is touched and none of the three
    // callbacks runs.
    QVERIFY(!ask(std::nullopt));
    QCOMPARE(ratesFromToday(td), 1);
    QCOMPARE(m_shownRate + m_itemLists + m_trees, 0);
}

void TestRates::noRateProposesNothing()
{
    Td& td = m_db->td();
    // With RATIO empty there is no rate so far to propose.
    QVERIFY(td.ExecSql(QStringLiteral("DELETE FROM RATIO"), true));
    ask(QStringLiteral("1.6"));
    QCOMPARE(m_ui->inputs, QStringList{prompt(QString())});
    // The answer is stored even though nothing was proposed.
    QCOMPARE(td.UsdRateAt(today()), 1.6);
}

void TestRates::failedInsertKeepsTheOldRates()
{
    Td& td = m_db->td();
    // A database that refuses the new row: the removal of today's rate goes back too.
    td.db.execute(QStringLiteral("CREATE EXCEPTION RATE_TOO_HIGH 'rate too high'"));
    // Committed on its own so that the trigger created next can raise the exception.
    td.db.commit();
    // The trigger refuses any RUSD above 100. The 1654 made from "1 654" gets through the cleaning
    // and the far-rate question, but not this check.
    td.db.execute(QStringLiteral("CREATE TRIGGER RATIO_LIMIT FOR RATIO ACTIVE BEFORE INSERT POSITION 5 AS "
                                 "BEGIN IF (NEW.RUSD > 100) THEN EXCEPTION RATE_TOO_HIGH; END"));
    td.db.commit();
    m_ui->answers << true;
    // The queued yes confirms the far rate, so the insert is really attempted, fails in the
    // database and gives Failed.
    QCOMPARE(*ask(QStringLiteral("1 654")), TodayRateResult::Failed);
    QCOMPARE(m_ui->errors, QStringList{QStringLiteral("Курсът не е записан")});
    QCOMPARE(td.UsdRateAt(today()), 1.6625);
    // The log shows the INSERT was sent with the cleaned value 1654. The old rate therefore
    // survives through a rollback, not because the insert was skipped.
    QVERIFY(m_db->logText().contains(QStringLiteral("INSERT INTO RATIO (RDATE,RUSD) VALUES (") + SqlDate(today()) +
                                     QStringLiteral(",1654)")));
}

void TestRates::tableNewestFirstAndEditable()
{
    Td& td = m_db->td();
    TformRatio form(td);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* grid = form.findChild<QTableWidget*>("gridRatio");
    // Five demo rates, newest first: today at the top and the one of 60 days ago at the bottom.
    QCOMPARE(grid->rowCount(), 5);
    QCOMPARE(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Дата"));
    QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Валутен курс"));
    QCOMPARE(grid->horizontalHeaderItem(2)->text(), QStringLiteral("Курс на еврото"));
    QCOMPARE(grid->item(0, 0)->text(), FormatDate(today()));
    QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("1 $ = 1.66250 лв."));
    QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("1 € = 1.95583 лв."));
    QCOMPARE(grid->item(4, 0)->text(), FormatDate(today().addDays(-60)));
    QCOMPARE(grid->item(4, 1)->text(), QStringLiteral("1 $ = 1.71234 лв."));
    // Dates and euro rates are read-only; only the dollar column accepts an in-place edit.
    QVERIFY(!(grid->item(1, 0)->flags() & Qt::ItemIsEditable));
    QVERIFY(!(grid->item(1, 2)->flags() & Qt::ItemIsEditable));

    // The rate of 15 days ago, corrected in place.
    QLineEdit* editor = editUsd(grid, 1);
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("1.67015"));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("1.7x"));
    // The letter never reaches the text, because the editor accepts only what can form a number.
    QCOMPARE(editor->text(), QStringLiteral("1.7"));
    QTest::keyClick(editor, Qt::Key_Return);
    // QTRY lets the commit after Return finish; the cell is then rewritten in the table's
    // five-decimal form.
    QTRY_COMPARE(grid->item(1, 1)->text(), QStringLiteral("1 $ = 1.70000 лв."));
    // The correction is saved without any message.
    QVERIFY(m_ui->shown.isEmpty());
    // Ten days ago falls between the edited row and today's row, so it now resolves to 1.7 while
    // today keeps 1.6625.
    QCOMPARE(td.UsdRateAt(today().addDays(-10)), 1.7);
    QCOMPARE(td.EurRateAt(today().addDays(-10)), 1.95583);
    QCOMPARE(td.UsdRateAt(today()), 1.6625);
}

void TestRates::tableRowDeletedAfterConfirmation()
{
    Td& td = m_db->td();
    TformRatio form(td);
    auto* grid = form.findChild<QTableWidget*>("gridRatio");
    // Found on a form that is never shown: the action works on the hidden grid through its current
    // cell.
    auto* remove = form.findChild<QAction*>("actDelete");
    QCOMPARE(remove->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    grid->setCurrentCell(0, 1);
    // The first answer declines, so this delete leaves today's row in place; the second answer
    // confirms.
    m_ui->answers << false;
    remove->trigger();
    QCOMPARE(m_ui->questions, QStringList{QStringLiteral("Delete record?")});
    QCOMPARE(ratesFromToday(td), 1);
    m_ui->answers << true;
    remove->trigger();
    QCOMPARE(ratesFromToday(td), 0);
    // The deleted row leaves the grid as well, and the rate of 15 days ago moves to the top.
    QCOMPARE(grid->rowCount(), 4);
    QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("1 $ = 1.67015 лв."));
}

void TestRates::rowInEditStoredOnClose()
{
    Td& td = m_db->td();
    {
        // Scoped so the form is destroyed before the check, after reject has closed it with the
        // editor still open.
        TformRatio form(td);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QLineEdit* editor = editUsd(form.findChild<QTableWidget*>("gridRatio"), 0);
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("1.8"));
        // Rejecting does not drop the typed 1.8: the open edit is committed as the form closes.
        form.reject();
    }
    QCOMPARE(td.UsdRateAt(today()), 1.8);
}

void TestRates::tableReloadsTreeForLevaOrNewRate()
{
    Td& td = m_db->td();
    // Queues an accept for the dialog that RunRatesDialog opens next. The zero-delay timer fires
    // only once the dialog's own event loop runs, so the call returns instead of blocking.
    auto closeSoon = [] {
        QTimer::singleShot(0, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                static_cast<QDialog*>(w)->accept();
        });
    };
    // Today's rate is changed in the database behind the cached 1.6625, so the next dialog finds a
    // new rate.
    td.ExecSql(QStringLiteral("UPDATE RATIO SET RUSD=1.5 WHERE RDATE=") + SqlDate(today()), true);
    closeSoon();
    RunRatesDialog(td, nullptr, refresh());
    QCOMPARE(double(td.TodayUsdRate), 1.5);
    QCOMPARE(m_shownRate, 1);
    // The day's rate changed: tree and item totals follow at once.
    QCOMPARE(m_trees, 1);
    QCOMPARE(m_itemLists, 1);
    closeSoon();
    // Nothing changed since the last run, so the tree is not reloaded again.
    RunRatesDialog(td, nullptr, refresh());
    QCOMPARE(m_trees, 1);
    // With pricePolicy.currency set to 1 the tree is reloaded even though the rate stayed 1.5,
    // while the item lists are not.
    td.pricePolicy.currency = 1;
    closeSoon();
    RunRatesDialog(td, nullptr, refresh());
    QCOMPARE(m_trees, 2);
    QCOMPARE(m_itemLists, 1);
}

void TestRates::farRateAskedOnce_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("question");
    // 2.2 / 1.6625 - 1 ≈ 32.3 % higher, and 100 $ of goods cost 220.00 at the new rate against
    // 166.25 at the old one.
    const QString up = QStringLiteral("Досегашен курс: 1 $ = 1.66250 лв.\nНов курс: 1 $ = 2.20000 лв. (с 32.3 % "
                                      "по-висок)\nСтока за 100.00 $: 220.00 лв. вместо 166.25 лв.\n"
                                      "Да се запише ли новият курс?");
    QTest::newRow("32 % up, kept") << "2,2" << true << 2.2 << up;
    QTest::newRow("32 % up, declined") << "2.2" << false << 1.6625 << up;
    // 1 - 1.5 / 1.6625 ≈ 9.8 % lower, close enough that 1.5 is stored without asking.
    QTest::newRow("10 % down, not asked") << "1.5" << false << 1.5 << QString();
    // A slipped decimal point: 16.625 is ten times the old rate, 900 % higher, and 100 $ would
    // cost 1662.50.
    QTest::newRow("digit slipped, declined")
        << "16.625" << false << 1.6625
        << QStringLiteral("Досегашен курс: 1 $ = 1.66250 лв.\nНов курс: 1 $ = 16.62500 лв. (с 900.0 % по-висок)\n"
                          "Стока за 100.00 $: 1662.50 лв. вместо 166.25 лв.\nДа се запише ли новият курс?");
}

void TestRates::farRateAskedOnce()
{
    Td& td = m_db->td();
    QFETCH(QString, answer);
    QFETCH(bool, yes);
    QFETCH(double, stored);
    QFETCH(QString, question);
    m_ui->answers << yes;
    const std::optional<TodayRateResult> result = ask(answer);
    // At most one question per answer, even when the rate is far off.
    QCOMPARE(m_ui->questions, question.isEmpty() ? QStringList() : QStringList{question});
    QCOMPARE(td.UsdRateAt(today()), stored);
    QCOMPARE(double(td.TodayUsdRate), stored);
    // A declined rate leaves today's single row as it was.
    QCOMPARE(ratesFromToday(td), 1);
    // Declined is cancelled: nothing refreshed, nothing said.
    QCOMPARE(result.has_value(), question.isEmpty() || yes);
    QCOMPARE(m_shownRate, result ? 1 : 0);
    QVERIFY(m_ui->errors.isEmpty());
}

void TestRates::farRateInTableAsked()
{
    Td& td = m_db->td();
    TformRatio form(td);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* grid = form.findChild<QTableWidget*>("gridRatio");
    QLineEdit* editor = editUsd(grid, 0);
    QVERIFY(editor);
    editor->selectAll();
    // 1.2 / 1.6625 ≈ 0.722, that is 27.8 % lower, so the table asks the same question the prompt
    // does.
    QTest::keyClicks(editor, QStringLiteral("1.2"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(m_ui->questions.size(), 1);
    QVERIFY(m_ui->questions.first().startsWith(
        QStringLiteral("Досегашен курс: 1 $ = 1.66250 лв.\nНов курс: 1 $ = 1.20000 лв. (с 27.8 % по-нисък)\n")));
    // No yes is queued, so the rate is not kept: the cell and today's rate stay 1.6625.
    QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("1 $ = 1.66250 лв."));
    QCOMPARE(td.UsdRateAt(today()), 1.6625);
}

void TestRates::euroDaysSayTheEuroRate()
{
    // From the switch on the stored rate is dollars for a euro; the leva days before it
    // keep their leva for a dollar, and every place says which is which.
    m_ui.reset();
    // The test needs a database with the euro switch set, so the one from init is replaced, with
    // the interaction reset first as in cleanup.
    m_db = std::make_unique<TestDb>(true, DefaultEuroSince());
    Td& td = m_db->open();
    m_ui = std::make_unique<ScriptedInteraction>();
    // Reseeded because init seeded the cache from the database that was just replaced.
    td.TodayUsdRate = td.UsdRateAt(today());
    // 0.86 against 1.1764 is 26.9 % lower, and 100 $ then cost 100 / 0.86 ≈ 116.28 € against 100 /
    // 1.1764 ≈ 85.01 €.
    m_ui->inputAnswers << QStringLiteral("0.86");
    // The question is declined, so the result is empty and 1.1764 stays stored.
    m_ui->answers << false;
    QVERIFY(!AskTodayRate(td, nullptr, refresh()));
    QCOMPARE(m_ui->inputs,
             QStringList{QStringLiteral("Въведете|Курс USD/EUR %1: 1 € = ? $\nДосега 1 € = 1.17640 $|1.17640")
                             .arg(FormatDate(today()))});
    QCOMPARE(m_ui->questions, QStringList{QStringLiteral("Досегашен курс: 1 € = 1.17640 $\n"
                                                         "Нов курс: 1 € = 0.86000 $ (с 26.9 % по-нисък)\n"
                                                         "Стока за 100.00 $: 116.28 € вместо 85.01 €\n"
                                                         "Да се запише ли новият курс?")});
    QCOMPARE(td.UsdRateAt(today()), 1.1764);

    TformRatio form(td);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* grid = form.findChild<QTableWidget*>("gridRatio");
    QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("1 € = 1.17640 $"));
    // The bottom row lies before the switch and still reads leva per dollar.
    QCOMPARE(grid->item(grid->rowCount() - 1, 0)->text(), QStringLiteral("03.11.2025"));
    QCOMPARE(grid->item(grid->rowCount() - 1, 1)->text(), QStringLiteral("1 $ = 1.68420 лв."));
    // Nothing cut at the first size: every column as wide as its widest text.
    for (int c = 0; c < grid->columnCount(); ++c)
        for (int r = 0; r < grid->rowCount(); ++r)
            QVERIFY2(grid->fontMetrics().horizontalAdvance(grid->item(r, c)->text()) < grid->columnWidth(c),
                     qPrintable(grid->item(r, c)->text()));
    // All columns together fit the viewport, so widening them to their texts does not make the
    // table scroll sideways.
    QVERIFY(grid->horizontalHeader()->length() <= grid->viewport()->width());
}

QTEST_MAIN(TestRates)
#include "tst_rates.moc"
