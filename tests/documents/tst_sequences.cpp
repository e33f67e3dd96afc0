/*
 * Checks how the next document, offer, warranty, protocol and invoice numbers are worked out from
 * DOC, how duplicate invoice numbers are listed, and how AssignInvoiceNumber gives or refuses an
 * invoice number. One TestDb is opened for the class and emptied before each case. insertDoc
 * writes rows from short "column=value" lines and can switch the invoice register's triggers off,
 * so states the register would refuse can be set up. runSequence maps a name from the data rows to
 * its Last...Number function. The last case holds the numbering lock from a second attachment, so
 * a competing assignment is refused and then succeeds on retry.
 */
#include "documents/sequences.h"

#include "documents/invoice_register.h"

#include "scripted_interaction.h"
#include "testdb.h"

#include <QTest>

// Documents are written as "column=value" pairs separated by blanks: DOCTYPE, DOCNUM and
// DOCDATE default to 0, 0 and today; "void" sets DOCVOID. A date is "t" (today) or
// "Y-MM-DD[Thh:mm]" where Y stands for the current year.
namespace {

// Turns one date token into a bind value. "null" gives a null QVariant and "t" gives today at
// midnight. Otherwise Y is replaced by the current year and the text is parsed with or without a
// time, so "Y-01-05" becomes January 5 of this year at 00:00. The timestamp flag returns either
// the full QDateTime or only its date.
QVariant dateValue(const QString& text, bool timestamp)
{
    if (text == QLatin1String("null"))
        return QVariant();
    QDateTime dt;
    if (text == QLatin1String("t")) {
        dt = QDateTime(QDate::currentDate(), QTime(0, 0));
    } else {
        QString t = text;
        t.replace(QLatin1Char('Y'), QString::number(QDate::currentDate().year()));
        dt = QDateTime::fromString(t, t.contains(QLatin1Char('T')) ? QStringLiteral("yyyy-MM-ddTHH:mm")
                                                                   : QStringLiteral("yyyy-MM-dd"));
        if (!t.contains(QLatin1Char('T')))
            dt.setTime(QTime(0, 0));
    }
    return timestamp ? QVariant(dt) : QVariant(dt.date());
}

// legacy: as a database made before the invoice register could hold them (the same
// number twice, say), the register's triggers switched off meanwhile.
void insertDoc(Td& td, const QString& line, bool legacy = false)
{
    // Every row gets DOCTEXT "x". Each pair then adds one column and one value at the same
    // position, so the two lists stay aligned for the placeholders.
    QStringList columns = {QStringLiteral("DOCTEXT")};
    QVariantList values = {QStringLiteral("x")};
    bool hasType = false, hasNum = false, hasDate = false;
    for (const QString& pair : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString key = pair.section(QLatin1Char('='), 0, 0).toUpper();
        const QString value = pair.section(QLatin1Char('='), 1);
        const QString column = key == QLatin1String("VOID") ? QStringLiteral("DOCVOID") : key;
        columns << column;
        // Any column starting with D, other than DOCNUM, DOCTYPE and DOCVOID, is a date: DOCDATE
        // is bound as a date and DINV, DOFF, DCCB1 and the like as timestamps. Every other value
        // is an integer, and "null" becomes NULL. For example, "noff=8 doff=null" gives NOFF 8 and
        // a null DOFF, and "fsale=1" is an integer because it starts with F.
        if (column.startsWith(QLatin1Char('D')) && column != QLatin1String("DOCNUM") &&
            column != QLatin1String("DOCTYPE") && column != QLatin1String("DOCVOID"))
            values << dateValue(value, column != QLatin1String("DOCDATE"));
        else
            values << (value == QLatin1String("null") ? QVariant() : QVariant(value.toInt()));
        hasType |= column == QLatin1String("DOCTYPE");
        hasNum |= column == QLatin1String("DOCNUM");
        hasDate |= column == QLatin1String("DOCDATE");
    }
    // Each default comes as a pair of appends joined by the comma operator, so both belong to the
    // if.
    if (!hasType)
        columns << QStringLiteral("DOCTYPE"), values << 0;
    if (!hasNum)
        columns << QStringLiteral("DOCNUM"), values << 0;
    if (!hasDate)
        columns << QStringLiteral("DOCDATE"), values << QDate::currentDate();
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    // Sets both invoice triggers to the given state and commits, so the change takes hold before
    // the insert runs.
    const auto triggers = [&td](const char* state) {
        for (const char* t : {"DOC_INVOICE_AIU", "DOC_INVOICE_BU"})
            td.db.execute(QStringLiteral("ALTER TRIGGER %1 %2").arg(QLatin1String(t), QLatin1String(state)));
        td.commitRetaining();
    };
    // Legacy rows go in with the triggers off, and the triggers are switched back on afterwards,
    // so later inserts and AssignInvoiceNumber run with them active.
    if (legacy)
        triggers("INACTIVE");
    td.db.execute(QStringLiteral("INSERT INTO DOC (%1) VALUES (%2)")
                      .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                  values);
    td.commitRetaining();
    if (legacy)
        triggers("ACTIVE");
}

// Any name not listed here, "invoice" included, falls through to LastInvoiceNumber.
int runSequence(Td& td, const QString& name)
{
    if (name == QLatin1String("doc"))
        return LastDocNumber(td);
    if (name == QLatin1String("offer"))
        return LastOfferNumber(td);
    if (name == QLatin1String("warranty"))
        return LastWarrantyNumber(td);
    if (name == QLatin1String("protocol"))
        return LastProtocolNumber(td);
    return LastInvoiceNumber(td);
}

} // namespace

class TestSequences : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void emptyDatabase();
    void latestNumber_data();
    void latestNumber();
    void duplicates_data();
    void duplicates();
    void assignInvoiceNumber_data();
    void assignInvoiceNumber();
    void assignWhileAnotherWorkstationNumbers();

private:
    // One database for all cases; each case starts without documents.
    std::unique_ptr<TestDb> m_db;
};

// Opens the shared database once for the class; init() empties it before every case.
void TestSequences::initTestCase()
{
    m_db = std::make_unique<TestDb>();
    m_db->open();
}

void TestSequences::init()
{
    // Each case starts without documents. Invoiced documents and the register stay for
    // good, so their guards are switched off while the test clears them.
    Td& td = m_db->td();
    // The order matters: turn both guards off, delete the register rows and then the documents,
    // commit, and turn the guards back on.
    const char* const guards[] = {"DOC_INVOICE_BD", "INVOICE_REGISTER_BD"};
    for (const char* t : guards)
        td.db.execute(QStringLiteral("ALTER TRIGGER %1 INACTIVE").arg(QLatin1String(t)));
    td.commitRetaining();
    td.db.execute(QStringLiteral("DELETE FROM INVOICE_REGISTER"));
    td.db.execute(QStringLiteral("DELETE FROM DOC"));
    td.commitRetaining();
    for (const char* t : guards)
        td.db.execute(QStringLiteral("ALTER TRIGGER %1 ACTIVE").arg(QLatin1String(t)));
    td.commitRetaining();
}

// With no documents, every sequence starts at 0 and no duplicates are reported.
void TestSequences::emptyDatabase()
{
    Td& td = m_db->td();
    QCOMPARE(LastDocNumber(td), 0);
    QCOMPARE(LastOfferNumber(td), 0);
    QCOMPARE(LastWarrantyNumber(td), 0);
    QCOMPARE(LastProtocolNumber(td), 0);
    QCOMPARE(LastInvoiceNumber(td), 0);
    QCOMPARE(FindDuplicateInvoiceNumbers(td), QString());
}

void TestSequences::latestNumber_data()
{
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<QStringList>("docs");
    QTest::addColumn<int>("expected");
    auto row = [](const char* tag, const char* seq, QStringList docs, int expected) {
        QTest::newRow(tag) << QString::fromLatin1(seq) << docs << expected;
    };
    // For documents, the number of the latest-dated document wins over the largest: 9 in January
    // against 4 in February gives 4. On equal dates the later-inserted document wins. Void
    // documents and deliveries are skipped, except that a latest number of 0 falls back to the
    // largest number, void ones included.
    row("doc: latest dated, not largest", "doc", {"docnum=9 docdate=2024-01-01", "docnum=4 docdate=2024-02-01"}, 4);
    row("doc: same date, highest id", "doc", {"docnum=4 docdate=2024-02-01", "docnum=2 docdate=2024-02-01"}, 2);
    row("doc: void left out", "doc", {"docnum=4 docdate=2024-01-01", "docnum=7 docdate=2024-03-01 void=1"}, 4);
    row("doc: latest holds 0, largest incl. void", "doc",
        {"docnum=5 docdate=2024-01-01 void=1", "docnum=0 docdate=2024-02-01"}, 5);
    row("doc: deliveries do not count", "doc",
        {"doctype=1 docnum=50 docdate=2024-05-01", "docnum=3 docdate=2024-01-01"}, 3);
    // An offer with no date counts as older than any dated one. A latest offer with no number
    // gives 0, but a latest offer numbered 0 falls back to the largest, so NULL and 0 are treated
    // differently.
    row("offer: no date is older than any", "offer", {"noff=3 doff=2024-01-01", "noff=8 doff=null"}, 3);
    row("offer: latest unnumbered gives 0", "offer", {"noff=6 doff=2024-01-01", "noff=null doff=2024-02-01"}, 0);
    row("offer: latest numbered 0 falls back to largest", "offer", {"noff=6 doff=2024-01-01", "noff=0 doff=2024-02-01"},
        6);
    row("warranty: unnumbered rows ignored", "warranty", {"nwar=2 dwar=2024-01-01", "dwar=2024-03-01"}, 2);
    row("warranty: redated earlier", "warranty", {"nwar=1 dwar=2024-01-05", "nwar=2 dwar=2024-01-01"}, 1);
    row("protocol: latest dated", "protocol", {"npro=4 dpro=2024-01-01", "npro=3 dpro=2024-01-02"}, 3);
    // For invoices, NINV, NCCB1 and NCCB2 are pooled and the largest number wins whatever its
    // date: 20 beats a newer 15, and an older 25 beats 20. A voided invoice keeps its number; a
    // delivery's number does not count.
    row("invoice: 20% same day as invoice", "invoice", {"ninv=10 dinv=2024-03-01", "nccb1=11 dccb1=2024-03-01"}, 11);
    row("invoice: largest, not newest dated", "invoice", {"ninv=20 dinv=2024-03-01", "nccb2=15 dccb2=2024-03-05"}, 20);
    row("invoice: older 80% column counts", "invoice", {"ninv=20 dinv=2024-03-05", "nccb2=25 dccb2=2024-03-01"}, 25);
    row("invoice: date moved back", "invoice", {"ninv=5 dinv=2024-03-01T10:00", "nccb1=9 dccb1=2024-02-01T09:00"}, 9);
    row("invoice: same date, largest number", "invoice",
        {"ninv=3 dinv=2024-01-01", "ninv=7 dinv=2024-01-01", "ninv=5 dinv=2024-01-01"}, 7);
    row("invoice: voided newest keeps its number", "invoice",
        {"ninv=3 dinv=2024-01-01", "ninv=8 dinv=2024-02-01 void=1"}, 8);
    row("invoice: deliveries do not count", "invoice", {"doctype=1 ninv=9 dinv=2024-01-01"}, 0);
}

void TestSequences::latestNumber()
{
    QFETCH(QString, sequence);
    QFETCH(QStringList, docs);
    QFETCH(int, expected);
    Td& td = m_db->td();
    // Legacy inserts let the data include states the register's triggers would reject, such as the
    // same invoice number twice.
    for (const QString& doc : docs)
        insertDoc(td, doc, true);
    QCOMPARE(runSequence(td, sequence), expected);
}

void TestSequences::duplicates_data()
{
    QTest::addColumn<QStringList>("docs");
    QTest::addColumn<QString>("expected");
    // Each duplicated number is listed once, followed by "\r\n", in ascending order
    // ("6\r\n7\r\n"). Duplicates are counted across all three columns, across years, within one
    // document and among voided rows. Deliveries and 0 are left out.
    QTest::newRow("none") << QStringList{"ninv=1 dinv=t", "ninv=2 dinv=t"} << QString();
    QTest::newRow("twice this year") << QStringList{"ninv=4 dinv=t", "ninv=4 dinv=Y-01-01"} << QStringLiteral("4\r\n");
    QTest::newRow("other years too") << QStringList{"ninv=4 dinv=t", "ninv=4 dinv=2001-01-01"}
                                     << QStringLiteral("4\r\n");
    QTest::newRow("across columns") << QStringList{"ninv=4 dinv=t", "nccb1=4 dccb1=t"} << QStringLiteral("4\r\n");
    QTest::newRow("20% and 80% in order")
        << QStringList{"nccb2=7 dccb2=t", "nccb1=6 dccb1=t", "nccb1=6 dccb1=t", "nccb2=7 dccb2=t"}
        << QStringLiteral("6\r\n7\r\n");
    QTest::newRow("one document, two papers") << QStringList{"ninv=5 nccb2=5 dinv=t"} << QStringLiteral("5\r\n");
    QTest::newRow("void counted") << QStringList{"ninv=4 dinv=t void=1", "nccb2=4 dccb2=t"} << QStringLiteral("4\r\n");
    QTest::newRow("a delivery's supplier number is not ours")
        << QStringList{"doctype=1 ninv=4 dinv=t", "ninv=4 dinv=t"} << QString();
    QTest::newRow("0 is no number") << QStringList{"ninv=0 dinv=t", "ninv=0 dinv=t"} << QString();
}

void TestSequences::duplicates()
{
    QFETCH(QStringList, docs);
    QFETCH(QString, expected);
    Td& td = m_db->td();
    for (const QString& doc : docs)
        insertDoc(td, doc, true);
    QCOMPARE(FindDuplicateInvoiceNumbers(td), expected);
}

void TestSequences::assignInvoiceNumber_data()
{
    QTest::addColumn<QStringList>("docs"); // the last one is given the number
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("number"); // 0: the next one
    QTest::addColumn<int>("given");  // 0: refused
    QTest::addColumn<QString>("refusal");
    auto row = [](const char* tag, QStringList docs, const char* column, int number, int given,
                  const QString& refusal = {}) {
        QTest::newRow(tag) << docs << QString::fromLatin1(column) << number << given << refusal;
    };
    // %1 is the number that is due. With invoice 3 already issued, typing 10 is refused with
    // due.arg(4).
    const QString due = QStringLiteral("Следващият номер на фактура е %1. Номерата на фактурите вървят подред, без "
                                       "пропуски и повторения: въведете %1 или оставете номера празен и го вземете с "
                                       "бутона „№“.");
    const QString notPositive = QStringLiteral("Номерът на фактура трябва да е цяло число, по-голямо от 0.");
    // The last document in each row is the sale that receives the number. Invoice 5 dated January
    // 10 and invoice 6 dated January 5 give 7 next, because the largest number counts, not the
    // newest date.
    row("next after a date moved back", {"ninv=5 dinv=Y-01-10", "ninv=6 dinv=Y-01-05", "docnum=3 fsale=1"}, "NINV", 0,
        7);
    row("next after the voided newest", {"ninv=5 dinv=Y-01-10", "ninv=6 void=1", "docnum=3 fsale=1"}, "NINV", 0, 7);
    row("20% follows the invoice", {"ninv=3 dinv=t", "docnum=3 fsale=1"}, "NCCB1", 0, 4);
    // NCCB2 follows the NCCB1 of 8 on the same document, giving 9.
    row("80% follows the 20% of the same document", {"docnum=3 fsale=1 nccb1=8"}, "NCCB2", 0, 9);
    row("typed next", {"ninv=3", "docnum=3 fsale=1"}, "NINV", 4, 4);
    row("typed past a gap", {"ninv=3", "docnum=3 fsale=1"}, "NINV", 10, 0, due.arg(4));
    row("typed number of an 80% invoice", {"docnum=12 nccb2=3", "docnum=3 fsale=1"}, "NINV", 3, 0, due.arg(4));
    row("typed number of a voided invoice", {"docnum=14 ninv=9 void=1", "docnum=3 fsale=1"}, "NCCB2", 9, 0,
        due.arg(10));
    // Typing the number the paper already holds is refused with IssuedNumberText rather than the
    // due message.
    row("the paper's own number", {"docnum=3 fsale=1 nccb1=6"}, "NCCB1", 6, 0, IssuedNumberText(6));
    row("a delivery's supplier number is not in the sequence", {"doctype=1 ninv=5", "docnum=3 fsale=1"}, "NINV", 0, 1);
    row("first number ever", {"docnum=3 fsale=1"}, "NINV", 0, 1);
    // When no invoice number has been issued yet, any positive number is accepted as the first,
    // such as 5001.
    row("first number continues another program's sequence", {"docnum=3 fsale=1"}, "NINV", 5001, 5001);
    row("negative", {"docnum=3 fsale=1"}, "NINV", -2, 0, notPositive);
}

void TestSequences::assignInvoiceNumber()
{
    QFETCH(QStringList, docs);
    QFETCH(QString, column);
    QFETCH(int, number);
    QFETCH(int, given);
    QFETCH(QString, refusal);
    Td& td = m_db->td();
    // Inserts run with the register's triggers active, unlike the legacy inserts in the other
    // cases.
    for (const QString& doc : docs)
        insertDoc(td, doc);
    // The document that receives the number is the last one inserted, found as MAX(ID).
    const int id = td.QueryValue(QStringLiteral("SELECT MAX(ID) FROM DOC")).toInt();
    // The old value is kept to prove that a refusal leaves the column unchanged.
    const QVariant before = td.QueryValue(QStringLiteral("SELECT %1 FROM DOC WHERE ID=%2").arg(column).arg(id));
    const InvoiceNumbering r = AssignInvoiceNumber(td, id, column, number);
    QCOMPARE(r.refusal, refusal);
    QCOMPARE(r.number, given);
    // What was written is committed: a rollback keeps it.
    td.db.rollbackRetaining();
    // Each number column pairs with its date column: NINV with DINV, and NCCB1 with DCCB1 (D
    // followed by the column name minus its first letter).
    const QString date = column == QLatin1String("NINV") ? QStringLiteral("DINV") : QStringLiteral("D") + column.mid(1);
    fb::Cursor c = td.db.query(QStringLiteral("SELECT %1, %2 FROM DOC WHERE ID=?").arg(column, date), {id});
    QVERIFY(c.next());
    if (given) {
        QCOMPARE(c.value(0).toInt(), given);
        // The assigned paper is dated today at midnight. The cursor is closed before the register
        // lookup, whose row for this number must point to this document.
        QCOMPARE(c.value(1).toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
        c.close();
        QCOMPARE(ReadInvoiceRegisterRow(td, given)->docId, id);
    } else {
        QCOMPARE(c.value(0), before);
    }
}

void TestSequences::assignWhileAnotherWorkstationNumbers()
{
    Td& td = m_db->td();
    insertDoc(td, QStringLiteral("ninv=4 dinv=t"));
    insertDoc(td, QStringLiteral("docnum=3 fsale=1"));
    const int id = td.QueryValue(QStringLiteral("SELECT MAX(ID) FROM DOC")).toInt();
    // A second attachment in the middle of its own numbering.
    Td other;
    other.db.open(m_db->path(), {QStringLiteral("SYSDBA"), QString()});
    // While the other attachment holds the lock, the assignment is refused with the conflict text
    // and NINV stays null.
    LockInvoiceNumbering(other);
    const InvoiceNumbering loser = AssignInvoiceNumber(td, id, QStringLiteral("NINV"));
    QCOMPARE(loser.refusal, InvoiceNumberingConflictText());
    QCOMPARE(loser.number, 0);
    QVERIFY(td.QueryValue(QStringLiteral("SELECT NINV FROM DOC WHERE ID=%1").arg(id)).isNull());
    // The other one gives 5 and commits; the retry gets 6.
    other.db.execute(QStringLiteral("UPDATE DOC SET NCCB1=5 WHERE NINV=4"));
    other.db.commitRetaining();
    const InvoiceNumbering retry = AssignInvoiceNumber(td, id, QStringLiteral("NINV"));
    QCOMPARE(retry.refusal, QString());
    QCOMPARE(retry.number, 6);
    // A number asked for meets the same lock.
    LockInvoiceNumbering(other);
    const InvoiceNumbering typed = AssignInvoiceNumber(td, id, QStringLiteral("NCCB2"), 20);
    QCOMPARE(typed.refusal, InvoiceNumberingConflictText());
    other.db.rollback();
}

QTEST_GUILESS_MAIN(TestSequences)

#include "tst_sequences.moc"
