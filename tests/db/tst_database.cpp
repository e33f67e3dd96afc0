// The Firebird layer and the schema a new database receives.

#include "data/td.h"
#include "db/cp1251.h"
#include "db/fb.h"
#include "db/schema.h"
#include "testdb.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTest>

namespace {

// The resident size of this process, from the kernel's own count of pages.
qint64 residentBytes()
{
    // On a system without /proc the open fails and -1 comes back, which makes the memory test's
    // check of a positive size fail rather than pass silently.
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // statm is one line of space-separated page counts: total size first, resident size second.
    const QList<QByteArray> fields = f.readAll().split(' ');
    // Counts pages as 4096 bytes each; a missing field reads as 0, so the result is then 0.
    return fields.value(1).toLongLong() * 4096;
}

} // namespace

// Qt Test runs each private slot below as a test, and a slot ending in _data supplies the rows for
// the test of the same name, which reads them with QFETCH. Tests that read rows they did not
// insert build TestDb with true. The others start from the bare schema and insert what they check.
class TestDatabase : public QObject {
    Q_OBJECT

private slots:
    void schemaHasEverything();
    void insertDefaults();
    void generatorMatchesNewId_data();
    void generatorMatchesNewId();
    void deletingDocumentDeletesItems();
    void parametersRoundTrip();
    void fieldsDescribeAliasesAndWidths();
    void textOutsideCodePageIsAnError();
    void serverErrorCarriesItsText();
    void refusedStatementsKeepMemoryFlat_data();
    void refusedStatementsKeepMemoryFlat();
    void rollbackRetainingUndoesWork();
    void guardEndsItsWork_data();
    void guardEndsItsWork();
    void lockConflictFailsAtOnce();
    void docListFilters_data();
    void docListFilters();
    void pricelistTree();
    void itemCategoryFilledOnInsert();
    void docItemsShowTodaysCategory();
    void docItemsAgreeWithItemProcedures();
};

// Reads the catalogue of a fresh database: its user tables, stored procedures, the schema version
// kept in CONFIG, and the page size, forced writes and character set it was created with.
void TestDatabase::schemaHasEverything()
{
    TestDb db;
    fb::Connection c;
    c.open(db.path(), {});
    // execute gives back the first row as a list; value(0) is its first column, and an absent
    // value turns into 0 here.
    const auto count = [&](const QString& sql) { return c.execute(sql).value(0).toInt(); };
    // RDB$SYSTEM_FLAG = 0 keeps the engine's own tables out. With the names listed, 10 means each
    // of the ten tables exists.
    QCOMPARE(count("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$RELATION_NAME IN "
                   "('PL','TXT','CAT','DOC','ITEM','CUST','RATIO','SERVICE','CONFIG','FILES')"),
             10);
    QCOMPARE(count("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME IN "
                   "('PRICELIST','DOC_LIST','DOC_ITEMS','GET_ITEM_CAT','GET_ITEM_NAME')"),
             5);
    QCOMPARE(c.execute("SELECT VALUE1 FROM CONFIG WHERE SECTION = 'db' AND KEYWORD = 'ver'").value(0).toString(),
             QStringLiteral("311"));
    // MON$DATABASE has a single row, so the counting helper serves to read plain numbers too.
    QCOMPARE(count("SELECT MON$PAGE_SIZE FROM MON$DATABASE"), 4096);
    QCOMPARE(count("SELECT MON$FORCED_WRITES FROM MON$DATABASE"), 1);
    QCOMPARE(c.execute("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE").value(0).toString(),
             QStringLiteral("WIN1251"));
}

// Each insert names only the columns it must, and the reads check what the schema fills into the
// rest.
void TestDatabase::insertDefaults()
{
    TestDb db;
    Td& td = db.open();
    QVERIFY(td.ExecSql("INSERT INTO DOC (DOCTYPE, DOCTEXT, DOCDATE, DOCNUM) VALUES (0, 'x', '01.01.2008', 5)"));
    QCOMPARE(td.QueryList("SELECT FSALE, DOCVOID, CUSTID, NOTE FROM DOC", false).texts,
             QStringList({"0", "0", "0", ""}));
    QVERIFY(td.ExecSql("INSERT INTO PL (PID, TID, P1, P2, P3) VALUES (0, 1, 1, 0, 0)"));
    QCOMPARE(td.QueryValue("SELECT NN FROM PL").toInt(), 0);
    QVERIFY(td.ExecSql("INSERT INTO CONFIG (SECTION, KEYWORD) VALUES ('a', 'b')"));
    // A keyword without a value stores NULL, not an empty string.
    QVERIFY(td.QueryValue("SELECT VALUE1 FROM CONFIG WHERE SECTION = 'a'").isNull());
    QVERIFY(td.ExecSql("INSERT INTO CAT (NM) VALUES ('Процесори')"));
    QCOMPARE(td.QueryList("SELECT GRP, PROC FROM CAT", false).texts, QStringList({"", "0"}));
    // A dollar rate alone gets the euro rate of the fixed lev.
    QVERIFY(td.ExecSql("INSERT INTO RATIO (RDATE, RUSD) VALUES ('01.01.2008', 1.4)"));
    // QCOMPARE on doubles compares fuzzily, so the stored DOUBLE value matches the literal.
    QCOMPARE(td.QueryValue("SELECT REUR FROM RATIO").toDouble(), 1.95583);
}

// Each row pairs an insert that leaves ID out with the generator that should supply it and the
// table it lands in.
void TestDatabase::generatorMatchesNewId_data()
{
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("generator");
    QTest::addColumn<QString>("table");
    QTest::newRow("PL") << "INSERT INTO PL (PID, TID) VALUES (0, 0)"
                        << "GEN_PL_ID"
                        << "PL";
    QTest::newRow("TXT") << "INSERT INTO TXT (NN, LVL, TEXT) VALUES (0, 1, 'a')"
                         << "GEN_TXT_ID"
                         << "TXT";
    QTest::newRow("CAT") << "INSERT INTO CAT (NM) VALUES ('a')"
                         << "GEN_CAT_ID"
                         << "CAT";
    QTest::newRow("DOC") << "INSERT INTO DOC (DOCTYPE, DOCTEXT, DOCDATE, DOCNUM) VALUES (1, 'a', '01.01.2008', 0)"
                         << "GEN_DOC_ID"
                         << "DOC";
    QTest::newRow("ITEM") << "INSERT INTO ITEM (DOCID, TID, KTQTY) VALUES (0, 1, 1)"
                          << "GEN_ITEM_ID"
                          << "ITEM";
    QTest::newRow("SERVICE") << "INSERT INTO SERVICE (NUM) VALUES (1)"
                             << "GEN_SERVICE_ID"
                             << "SERVICE";
}

// GEN_ID(name, 0) reads a generator without moving it. After each insert the newest ID must equal
// the generator's value.
void TestDatabase::generatorMatchesNewId()
{
    QFETCH(QString, insert);
    QFETCH(QString, generator);
    QFETCH(QString, table);
    // The sample rows are present, so a generator left behind the existing IDs would show as
    // MAX(ID) larger than its value.
    TestDb db(true);
    Td& td = db.open();
    // Two rounds check that the generator also moves in step with a second insert, not only with
    // the first.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(td.ExecSql(insert, true));
        const int gen = td.QueryValue(QStringLiteral("SELECT GEN_ID (%1,0) FROM RDB$DATABASE").arg(generator)).toInt();
        QCOMPARE(td.QueryValue(QStringLiteral("SELECT MAX(ID) FROM %1").arg(table)).toInt(), gen);
    }
}

void TestDatabase::deletingDocumentDeletesItems()
{
    TestDb db(true);
    Td& td = db.open();
    // A document without an invoice: an invoiced one is never deleted.
    const QString id = td.QueryValue("SELECT MIN(D.ID) FROM DOC D WHERE D.NINV IS NULL AND EXISTS (SELECT 1 FROM ITEM "
                                     "I WHERE I.DOCID = D.ID)")
                           .toString();
    // The id is spliced into the SQL text as a string, taken straight from the query above.
    const int items = td.QueryValue("SELECT COUNT(*) FROM ITEM WHERE DOCID = " + id).toInt();
    // The chosen document must own items, or the count after deletion would prove nothing.
    QVERIFY(items > 0);
    const int all = td.QueryValue("SELECT COUNT(*) FROM ITEM").toInt();
    QVERIFY(td.ExecSql("DELETE FROM DOC WHERE ID = " + id, true));
    QCOMPARE(td.QueryValue("SELECT COUNT(*) FROM ITEM WHERE DOCID = " + id).toInt(), 0);
    // Only that document's items disappear; every other item survives, so the total drops by
    // exactly its count.
    QCOMPARE(td.QueryValue("SELECT COUNT(*) FROM ITEM").toInt(), all - items);
}

// Parameters bind to the ? markers in list order. RETURNING hands back the ID the insert
// generated, as the first column of the row execute returns.
void TestDatabase::parametersRoundTrip()
{
    TestDb db;
    fb::Connection c;
    c.open(db.path(), {});
    const QDateTime stamp(QDate(2008, 3, 5), QTime(14, 7, 9));
    // The text mixes Cyrillic with typographic quotes and the numero sign, all of which
    // Windows-1251 holds, plus XML-like characters.
    const QString text = QStringLiteral("Фирма „Тест“ & <Co> ёЁ №5");
    const int id =
        c.execute("INSERT INTO SERVICE (NUM, D1, CUST, PRC) VALUES (?, ?, ?, ?) RETURNING ID", {7, stamp, text, 12.5})
            .value(0)
            .toInt();
    const QVariantList row = c.execute("SELECT NUM, D1, CUST, PRC, SERN FROM SERVICE WHERE ID = ?", {id});
    QCOMPARE(row.value(0).toInt(), 7);
    QCOMPARE(row.value(1).toDateTime(), stamp);
    QCOMPARE(row.value(2).toString(), text);
    QCOMPARE(row.value(3).toDouble(), 12.5);
    // SERN was never set and comes back null rather than empty.
    QVERIFY(row.value(4).isNull());
    // Blobs keep their bytes; a text too long for its column is refused by the server.
    c.execute("INSERT INTO FILES (CODE, REPORT) VALUES (?, ?)", {999, QByteArray("\x00\x01\xff<html>", 9)});
    QCOMPARE(c.execute("SELECT REPORT FROM FILES WHERE CODE = 999").value(0).toByteArray(),
             QByteArray("\x00\x01\xff<html>", 9));
    // The UPDATE has no WHERE and so hits the single row inserted above. The 65-character text is
    // refused rather than cut down.
    QVERIFY_THROWS_EXCEPTION(fb::Error, c.execute("UPDATE SERVICE SET CUST = ?", {QString(65, QLatin1Char('x'))}));
}

// fields() describes each column as the server reports it: alias, kind and width.
void TestDatabase::fieldsDescribeAliasesAndWidths()
{
    TestDb db(true);
    fb::Connection c;
    c.open(db.path(), {});
    fb::Cursor cur =
        c.query("SELECT L.ID, L.DOCNUM AS \"#\", CAST (L.DOCDATE AS DATE) AS \"ДАТА\", L.DOCTEXT AS \"ОПИСАНИЕ\", "
                "CAST (1.5 AS NUMERIC(10,2)) AS \"сума\", S.D1 FROM DOC_LIST (0, null, null, '') L "
                "LEFT JOIN SERVICE S ON 1 = 0");
    const QList<fb::Field>& f = cur.fields();
    QCOMPARE(f.size(), 6);
    // Quoted aliases keep their exact spelling, including '#', Cyrillic letters and lower case.
    QCOMPARE(f.at(1).alias, QStringLiteral("#"));
    QCOMPARE(f.at(2).alias, QStringLiteral("ДАТА"));
    QCOMPARE(f.at(3).alias, QStringLiteral("ОПИСАНИЕ"));
    QCOMPARE(f.at(0).kind, fb::FieldKind::Int32);
    QCOMPARE(f.at(2).kind, fb::FieldKind::Date);
    QCOMPARE(f.at(3).kind, fb::FieldKind::Text);
    // DOCTEXT is CAST nowhere, so its width is the procedure output's declared width.
    QCOMPARE(f.at(3).width, 256);
    QCOMPARE(f.at(4).kind, fb::FieldKind::Scaled);
    // The kind comes from the column's type even though every value in it is null.
    QCOMPARE(f.at(5).kind, fb::FieldKind::Timestamp);
    QVERIFY(cur.next());
    // A NUMERIC(10,2) column is held scaled on the wire; value() returns it as 1.5 again.
    QCOMPARE(cur.value(4).toDouble(), 1.5);
}

// Text is converted to Windows-1251 before it reaches the server, and a character outside that
// code page stops the statement with an fb::Error.
void TestDatabase::textOutsideCodePageIsAnError()
{
    TestDb db;
    fb::Connection c;
    c.open(db.path(), {});
    // Greek and CJK letters have no place in Windows-1251: refused, never stored as '?'.
    try {
        c.execute("INSERT INTO TXT (NN, LVL, TEXT) VALUES (0, 1, ?)", {QStringLiteral("Ω-meter")});
        QFAIL("no error");
    } catch (const fb::Error& e) {
        // The message names the code page and the offending code point, here U+03A9 for the omega.
        QVERIFY2(e.message().contains(QStringLiteral("Windows-1251")), qPrintable(e.message()));
        QVERIFY(e.message().contains(QStringLiteral("U+03A9")));
    }
    // Text written into the statement itself, not bound as a parameter, is refused the same way.
    QVERIFY_THROWS_EXCEPTION(fb::Error, c.execute(QStringLiteral("INSERT INTO TXT (TEXT) VALUES ('漢')")));
    // Neither refused insert left a row behind.
    QCOMPARE(c.execute("SELECT COUNT(*) FROM TXT").value(0).toInt(), 0);
    // Every character the code page has makes the round trip.
    QString all;
    // Bytes 0x20 to 0xFF are 224 values. Skipping 0x7F, a control code, and 0x98, which
    // Windows-1251 leaves unassigned, leaves 222 characters.
    for (int b = 0x20; b < 0x100; ++b)
        if (b != 0x7f && b != 0x98)
            all += cp1251::decode(QByteArray(1, char(b)));
    // The string goes in as one parameter and must come back equal, character for character.
    c.execute("INSERT INTO CONFIG (SECTION, KEYWORD, VALUE1) VALUES ('a', 'b', ?)", {all});
    QCOMPARE(c.execute("SELECT VALUE1 FROM CONFIG WHERE SECTION = 'a'").value(0).toString(), all);
}

// A server-side error keeps the server's own text and its SQLSTATE. 42S22 is the standard state
// for an unknown column.
void TestDatabase::serverErrorCarriesItsText()
{
    TestDb db;
    fb::Connection c;
    c.open(db.path(), {});
    try {
        c.execute("SELECT NOSUCH FROM DOC");
        QFAIL("no error");
    } catch (const fb::Error& e) {
        QVERIFY2(e.message().contains("Column unknown"), qPrintable(e.message()));
        QVERIFY(e.message().contains("NOSUCH"));
        QCOMPARE(e.sqlState(), QStringLiteral("42S22"));
    }
}

// Four ways a statement is refused: text outside the code page in an insert and in a query, text
// too long for its column, and fewer values than markers.
void TestDatabase::refusedStatementsKeepMemoryFlat_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");
    QTest::newRow("text outside the code page")
        << "INSERT INTO TXT (NN, LVL, TEXT) VALUES (?, ?, ?)" << QVariantList{0, 1, QStringLiteral("漢")};
    QTest::newRow("query with such text") << "SELECT ID FROM TXT WHERE TEXT = ?" << QVariantList{QStringLiteral("Ω")};
    QTest::newRow("text too long for its column")
        << "INSERT INTO TXT (NN, LVL, TEXT) VALUES (?, ?, ?)" << QVariantList{0, 1, QString(300, QLatin1Char('x'))};
    QTest::newRow("parameter missing") << "INSERT INTO TXT (NN, LVL, TEXT) VALUES (?, ?, ?)" << QVariantList{0, 1};
}

// A refused statement gives back every interface it took; a shop running all day must
// not grow with each refusal.
void TestDatabase::refusedStatementsKeepMemoryFlat()
{
#if defined(__SANITIZE_ADDRESS__)
    // __SANITIZE_ADDRESS__ is defined when the address sanitizer is built in.
    QSKIP("The address sanitizer keeps freed memory in quarantine, so the resident size grows with every "
          "refusal; its leak check covers the lost interfaces instead.");
#endif
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    TestDb db;
    fb::Connection c;
    c.open(db.path(), {});
    // Prepared once and reused, so the loop measures only what each execution takes and gives
    // back.
    fb::Statement statement = c.prepare(sql);
    // The helper returns false as soon as one run goes through, and true only if all the given
    // runs were refused.
    const auto refuse = [&](int times) {
        for (int i = 0; i < times; ++i) {
            try {
                // A SELECT must be opened as a cursor, while other statements are executed.
                if (statement.isSelect())
                    statement.open(params);
                else
                    statement.execute(params);
                return false;
            } catch (const fb::Error&) {
                continue; // refused, as it must be
            }
        }
        return true;
    };
    // The first refusals settle the allocator and the engine's caches.
    QVERIFY(refuse(2000));
    const qint64 before = residentBytes();
    QVERIFY(before > 0);
    QVERIFY(refuse(30000));
    const qint64 grown = residentBytes() - before;
    qInfo("resident size grew by %lld KiB over 30000 refusals", grown / 1024);
    // A lost metadata builder per refusal comes to more than 10 MB here.
    QVERIFY2(grown < 4 * 1024 * 1024, qPrintable(QString::number(grown)));
}

// commitRetaining and rollbackRetaining end the work so far but keep the transaction open;
// rollback ends it.
void TestDatabase::rollbackRetainingUndoesWork()
{
    TestDb db;
    fb::Connection c;
    c.open(db.path(), {});
    c.execute("INSERT INTO SERVICE (NUM) VALUES (1)");
    // Row 1 is now committed, so neither rollback below can take it away.
    c.commitRetaining();
    c.execute("INSERT INTO SERVICE (NUM) VALUES (2)");
    c.rollbackRetaining();
    // After the retaining rollback the transaction is still open, and row 2 is gone.
    QVERIFY(c.inTransaction());
    QCOMPARE(c.execute("SELECT COUNT(*) FROM SERVICE").value(0).toInt(), 1);
    c.execute("INSERT INTO SERVICE (NUM) VALUES (3)");
    c.rollback();
    QVERIFY(!c.inTransaction());
    // Row 3 was undone by the full rollback, leaving the committed row alone.
    QCOMPARE(c.execute("SELECT COUNT(*) FROM SERVICE").value(0).toInt(), 1);
}

// end spells what happens to the guarded work: a guard commit, nothing, or a release followed by
// the caller's own commit or rollback. kept is the row count expected at the end.
void TestDatabase::guardEndsItsWork_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("kept");
    QTest::newRow("committed") << "commit" << 2;
    QTest::newRow("left without commit") << "" << 1;
    // Released work stays pending: the caller's own commit or rollback decides.
    QTest::newRow("released, then committed") << "release commit" << 2;
    QTest::newRow("released, then rolled back") << "release rollback" << 1;
}

void TestDatabase::guardEndsItsWork()
{
    QFETCH(QString, end);
    QFETCH(int, kept);
    TestDb db;
    fb::Connection c;
    c.open(db.path(), {});
    c.execute("INSERT INTO SERVICE (NUM) VALUES (1)");
    // Row 1 is committed first, so every case keeps at least one row.
    c.commitRetaining();
    {
        // The guard covers only row 2, inserted inside this block.
        fb::TransactionGuard work(c, fb::TransactionGuard::End::Retaining);
        c.execute("INSERT INTO SERVICE (NUM) VALUES (2)");
        if (end == "commit")
            work.commit();
        else if (end.startsWith("release"))
            work.release();
    }
    // The leading space keeps the plain "commit" row from matching, so the caller commits or rolls
    // back only after a release.
    if (end.endsWith(" commit"))
        c.commitRetaining();
    else if (end.endsWith(" rollback"))
        c.rollbackRetaining();
    c.rollbackRetaining(); // undoes only what nobody committed
    QCOMPARE(c.execute("SELECT COUNT(*) FROM SERVICE").value(0).toInt(), kept);
}

// Two connections to the same file. a updates a row without committing, so the row is locked while
// b tries to update it.
void TestDatabase::lockConflictFailsAtOnce()
{
    TestDb db(true);
    fb::Connection a, b;
    a.open(db.path(), {});
    b.open(db.path(), {});
    a.execute("UPDATE DOC SET NOTE = 'a' WHERE ID = 1");
    QElapsedTimer t;
    t.start();
    try {
        b.execute("UPDATE DOC SET NOTE = 'b' WHERE ID = 1");
        QFAIL("no conflict");
    } catch (const fb::Error& e) {
        // 40001 is the standard SQLSTATE for a serialization failure, raised here instead of
        // waiting.
        QCOMPARE(e.sqlState(), QStringLiteral("40001"));
    }
    QVERIFY(t.elapsed() < 5000); // no waiting on the lock
}

// args are DOC_LIST's four arguments as SQL text: document type, first date, last date and search
// text.
void TestDatabase::docListFilters_data()
{
    QTest::addColumn<QString>("args");
    QTest::addColumn<int>("rows");
    const QDate today = QDate::currentDate();
    // Dates go in as quoted dd.MM.yyyy literals built from today, so the expected counts are
    // relative to the current date.
    const auto lit = [](const QDate& d) { return QStringLiteral("'%1'").arg(d.toString("dd.MM.yyyy")); };
    QTest::newRow("no filter") << "0, null, null, ''" << 3;
    QTest::newRow("deliveries") << "1, null, null, ''" << 1;
    QTest::newRow("lower bound inclusive") << QStringLiteral("0, %1, null, ''").arg(lit(today.addDays(-20))) << 2;
    // Both bounds on the same day give 2 + 2 = 4 against 3 documents in all. Exactly one document
    // lies on that day and counts for both bounds, which shows each bound is inclusive.
    QTest::newRow("upper bound inclusive") << QStringLiteral("0, null, %1, ''").arg(lit(today.addDays(-20))) << 2;
    // The search text is upper case, and it still finds the document, so case is ignored.
    QTest::newRow("description any case") << "0, null, null, 'ГЕЙМЪРСКА'" << 1;
    QTest::newRow("customer name") << "0, null, null, 'аптеки'" << 1;
    QTest::newRow("nothing") << "0, null, null, 'няма такова'" << 0;
}

void TestDatabase::docListFilters()
{
    QFETCH(QString, args);
    QFETCH(int, rows);
    TestDb db(true);
    Td& td = db.open();
    // The arguments are spliced into the call's text, so null and quoted values pass as written.
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM DOC_LIST (%1)").arg(args)).toInt(), rows);
}

void TestDatabase::pricelistTree()
{
    TestDb db(true);
    fb::Connection c;
    c.open(db.path(), {});
    // Three levels: one top row, groups under it, elements under the groups.
    for (int nn : {0, 1}) {
        // PRICELIST is read for NN 0 and 1, and each must form the same three-level tree.
        fb::Cursor cur = c.query(QStringLiteral("SELECT * FROM PRICELIST(%1)").arg(nn));
        // Parent id 0 starts at level -1. The top row, whose parent is 0, gets level 0, a group
        // under it 1, and an element under a group 2.
        QHash<int, int> level{{0, -1}};
        int elements = 0, groups = 0, tops = 0;
        while (cur.next()) {
            const int id = cur.value(0).toInt();
            const int pid = cur.value(1).toInt();
            // A row whose parent has not yet appeared has no level to build on, so the rows must
            // come parents first.
            QVERIFY2(level.contains(pid), "parent comes before its children");
            level[id] = level[pid] + 1;
            const int lvl = level[id];
            // A bool adds as 0 or 1, counting rows per level.
            tops += lvl == 0;
            groups += lvl == 1;
            if (lvl == 2) {
                ++elements;
                QVERIFY(id > 0);
                // Only elements carry prices; column 4 stays null on the top row and on groups.
                QVERIFY(!cur.value(4).isNull()); // P1
                if (nn == 1)
                    QVERIFY(!cur.value(9).isNull()); // PROC from the category
            } else {
                QVERIFY(cur.value(4).isNull());
            }
        }
        QCOMPARE(tops, 1);
        QVERIFY(groups >= 3);
        QVERIFY(elements >= 8);
    }
    // The supplier tree shows the newest version only.
    c.execute(
        "INSERT INTO PL (NN, TS, PID, TID, P1, P2, P3) VALUES (1, '01.01.2000 10:00:00', 0, 1, null, null, null)");
    QCOMPARE(c.execute("SELECT COUNT(*) FROM PRICELIST(1) WHERE TEXT STARTING WITH 'Компютърни'").value(0).toInt(), 0);
    // The markup of a supplier element is its category's.
    QCOMPARE(c.execute("SELECT PROC FROM PRICELIST(1) WHERE TEXT = 'CPU AMD Ryzen 5 7600 AM5 BOX'").value(0).toDouble(),
             8.0);
    // GET_ITEM_CAT takes a TXT id and gives back the name of the category its element belongs to.
    QCOMPARE(
        c.execute("SELECT CATEGORY FROM GET_ITEM_CAT((SELECT ID FROM TXT WHERE TEXT = 'DDR4 8GB 3200MHz Crucial'))")
            .value(0)
            .toString(),
        QStringLiteral("Дънни платки и памети"));
}

// The insert names no CID, yet the item ends up with the category of its element.
void TestDatabase::itemCategoryFilledOnInsert()
{
    TestDb db(true);
    Td& td = db.open();
    const int tid = td.QueryValue("SELECT ID FROM TXT WHERE TEXT = 'SSD 1TB Samsung 990 EVO NVMe'").toInt();
    QVERIFY(td.ExecSql(QStringLiteral("INSERT INTO ITEM (DOCID, TID, KTQTY) VALUES (2, %1, 1)").arg(tid), true));
    // IDs rise with the generator, so MAX(ID) is the row just inserted.
    QCOMPARE(td.QueryValue("SELECT C.NM FROM ITEM I JOIN CAT C ON C.ID = I.CID WHERE I.ID = (SELECT MAX(ID) FROM ITEM)")
                 .toString(),
             QStringLiteral("Дискове"));
    QCOMPARE(
        td.QueryList(QStringLiteral("SELECT NAME, CATEGORY FROM DOC_ITEMS(2) WHERE TID = %1").arg(tid), false).texts,
        QStringList({"SSD 1TB Samsung 990 EVO NVMe", "Дискове"}));
}

// Lists and papers show an item's category of today, like the item editor; a database
// made before gets the procedure's new text when it is opened.
void TestDatabase::docItemsShowTodaysCategory()
{
    // Rebuilds an older database's state, with PL_TID instead of PL_TID_TS, then checks that
    // opening it again brings the index and DOC_ITEMS up to date.
    TestDb db(true);
    Td& td = db.open();
    // The plain index by TID of earlier releases, before anything here uses the index.
    td.db.execute(QStringLiteral("DROP INDEX PL_TID_TS"));
    td.db.execute(QStringLiteral("CREATE INDEX PL_TID ON PL (TID)"));
    // The index change is committed before any query below runs.
    td.db.commit();
    const int tid = td.QueryValue("SELECT ID FROM TXT WHERE TEXT = 'SSD 1TB Samsung 990 EVO NVMe'").toInt();
    QVERIFY(td.ExecSql(QStringLiteral("INSERT INTO ITEM (DOCID, TID, KTQTY) VALUES (2, %1, 1)").arg(tid), true));
    const QString category = QStringLiteral("SELECT CATEGORY FROM DOC_ITEMS(2) WHERE TID = %1").arg(tid);
    // The disks move to another category; the stored CID stays as it was.
    QVERIFY(td.ExecSql("UPDATE CAT SET GRP = '04:Твърди дискове и SSD~' WHERE NM = 'Процесори'", true));
    QVERIFY(td.ExecSql("UPDATE CAT SET GRP = '' WHERE NM = 'Дискове'", true));
    QCOMPARE(td.QueryValue(category).toString(), QStringLiteral("Процесори"));
    // DOC_ITEMS and GET_ITEM_CAT must name the same category.
    QCOMPARE(td.QueryValue(category).toString(),
             td.QueryValue(QStringLiteral("SELECT CATEGORY FROM GET_ITEM_CAT(%1)").arg(tid)).toString());
    // Outside every category: empty, as GET_ITEM_CAT gives no row.
    QVERIFY(td.ExecSql("UPDATE CAT SET GRP = ''", true));
    QCOMPARE(td.QueryValue(category).toString(), QString());

    // An older text of the procedure is replaced on opening.
    td.db.execute(QStringLiteral(
        "CREATE OR ALTER PROCEDURE DOC_ITEMS (PDOCID INTEGER) RETURNS (ID INTEGER, TID INTEGER, CID INTEGER, "
        "PAYID INTEGER, DELIVDOCID INTEGER, NAME VARCHAR(192), CATEGORY VARCHAR(192), KTQTY DOUBLE PRECISION, "
        "KTPRC DOUBLE PRECISION, KTRAT DOUBLE PRECISION, KTBGL DOUBLE PRECISION, DTQTY DOUBLE PRECISION, "
        "DTPRC DOUBLE PRECISION, DTRAT DOUBLE PRECISION, DTBGL DOUBLE PRECISION, SERIAL VARCHAR(64), "
        "NOTE VARCHAR(128), WR1 VARCHAR(16), WR2 VARCHAR(16)) AS BEGIN FOR SELECT ID, TID FROM ITEM "
        "WHERE DOCID = :PDOCID INTO :ID, :TID DO BEGIN CATEGORY = 'стара'; SUSPEND; END END"));
    // Until the database is opened again, the replaced procedure's fixed text 'стара' shows.
    td.db.commit();
    QCOMPARE(td.QueryValue(category).toString(), QStringLiteral("стара"));
    // Opening again replaces the procedure text and swaps the index back, so only PL_TID_TS
    // remains.
    Td& reopened = db.open();
    QCOMPARE(reopened
                 .QueryList(QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE "
                                           "RDB$RELATION_NAME = 'PL' AND RDB$INDEX_NAME STARTING WITH 'PL_TID'"),
                            false)
                 .texts,
             QStringList{QStringLiteral("PL_TID_TS")});
    // Every GRP is still empty from above, so the new procedure finds no category.
    QCOMPARE(reopened.QueryValue(category).toString(), QString());
    QVERIFY(reopened.ExecSql("UPDATE CAT SET GRP = '04:Твърди дискове и SSD~' WHERE NM = 'Дискове'", true));
    QCOMPARE(reopened.QueryValue(category).toString(), QStringLiteral("Дискове"));
    // Neither upgrade step wrote its failure message to the log.
    QVERIFY(!db.logText().contains(QStringLiteral("DOC_ITEMS or DOC_LIST not updated")));
    QVERIFY(!db.logText().contains(QStringLiteral("Index PL_TID_TS not made")));
}

// Each item's name and category in the document lists are what GET_ITEM_NAME and
// GET_ITEM_CAT give for it, whatever the order of its groups and categories.
void TestDatabase::docItemsAgreeWithItemProcedures()
{
    // Builds one document whose items cover awkward cases, then compares each row of DOC_ITEMS
    // with the item procedures called on its TID.
    TestDb db(true);
    Td& td = db.open();
    // Elements of every group in turn, back and forth, one text twice, one text that is no
    // element, one item without a text; and one group left out of every category.
    QList<QVariant> tids;
    // Every element (PID <> 0) ordered by group and then by id, so consecutive TIDs mostly share a
    // group.
    fb::Cursor elements = td.db.query(QStringLiteral("SELECT E.TID FROM PL E WHERE E.PID <> 0 ORDER BY E.PID, E.ID"));
    while (elements.next())
        tids << elements.value(0);
    // The cursor is closed before other statements run on the same connection.
    elements.close();
    QVERIFY(tids.size() >= 8);
    QList<QVariant> order;
    // Takes every third TID together with its mirror from the end. With 9 TIDs, i = 0, 3, 6 gives
    // t0, t8, t3, t5, t6, t2, jumping between groups in both directions.
    for (qsizetype i = 0; i < tids.size(); i += 3)
        order << tids.at(i) << tids.at(tids.size() - 1 - i);
    // t0 a second time, -5 which no text has, and a null TID.
    order << tids.first() << QVariant(-5) << QVariant();
    // The category with the lowest ID loses its GRP, so its groups fall outside every category.
    QVERIFY(td.ExecSql(QStringLiteral("UPDATE CAT SET GRP = '' WHERE ID = (SELECT MIN(ID) FROM CAT)"), true));
    // Newer rows of three elements: one in the last element's group, one whose group is
    // gone and one without a group (both passed over for the row before them).
    const QString newer = QStringLiteral("INSERT INTO PL (NN, TS, PID, TID, P1) VALUES (0, '01.01.2099', %1, %2, 1)");
    const QVariant lastGroup =
        td.QueryValue(QStringLiteral("SELECT PID FROM PL WHERE TID = %1").arg(tids.last().toInt()));
    // tids[1] gets a newer row in the last element's group.
    QVERIFY(td.ExecSql(newer.arg(lastGroup.toString(), tids.at(1).toString()), true));
    // -7 is a group id no row has.
    QVERIFY(td.ExecSql(newer.arg(QStringLiteral("-7"), tids.at(2).toString()), true));
    QVERIFY(td.ExecSql(newer.arg(QStringLiteral("NULL"), tids.at(3).toString()), true));
    // A row without a time stamp, in another group, comes after every dated one.
    QVERIFY(td.ExecSql(QStringLiteral("INSERT INTO PL (NN, TS, PID, TID, P1) VALUES (0, NULL, %1, %2, 1)")
                           .arg(lastGroup.toString(), tids.at(4).toString()),
                       true));
    // The five TIDs with newer rows are added last, tids.last() among them, as its group received
    // a new member.
    order << tids.at(1) << tids.at(2) << tids.last() << tids.at(3) << tids.at(4);
    // RETURNING gives the new document's ID.
    const int doc = td.db
                        .execute(QStringLiteral("INSERT INTO DOC (DOCTYPE, DOCNUM, DOCDATE, DOCTEXT) "
                                                "VALUES (0, 900, CURRENT_DATE, 'ред') RETURNING ID"))
                        .value(0)
                        .toInt();
    // Items are inserted in list order, and rising IDs let ORDER BY ID read them back in the same
    // order.
    for (const QVariant& tid : std::as_const(order))
        td.db.execute(QStringLiteral("INSERT INTO ITEM (DOCID, TID, KTQTY) VALUES (?, ?, 1)"), {doc, tid});
    // The items are committed while the transaction stays open for the queries below.
    td.commitRetaining();

    fb::Cursor items = td.db.query(QStringLiteral("SELECT TID, NAME, CATEGORY FROM DOC_ITEMS(?) ORDER BY ID"), {doc});
    int rows = 0;
    QSet<QString> categories;
    while (items.next()) {
        const QVariant tid = items.value(0);
        // Null is checked separately because a null TID and TID 0 both give 0 from toInt.
        QCOMPARE(tid.isNull(), order.at(rows).isNull());
        QCOMPARE(tid.toInt(), order.at(rows).toInt());
        // A null TID has no name or category to look up; both must come back empty.
        const QString name =
            tid.isNull()
                ? QString()
                : td.db.execute(QStringLiteral("SELECT NAME FROM GET_ITEM_NAME(?)"), {tid}).value(0).toString();
        const QString category =
            tid.isNull()
                ? QString()
                : td.db.execute(QStringLiteral("SELECT CATEGORY FROM GET_ITEM_CAT(?)"), {tid}).value(0).toString();
        QCOMPARE(items.value(1).toString(), name);
        QCOMPARE(items.value(2).toString(), category);
        categories << category;
        ++rows;
    }
    // Every inserted item came back exactly once.
    QCOMPARE(rows, order.size());
    // At least one item, such as the null or -5 TID, has no category.
    QVERIFY(categories.contains(QString()));
    QVERIFY(categories.size() >= 3);
}

// Builds main on a core application without a GUI and runs every test slot of TestDatabase.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
