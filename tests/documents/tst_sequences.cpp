#include "documents/sequences.h"

#include "scripted_interaction.h"
#include "testdb.h"

#include <QTest>

// Documents are written as "column=value" pairs separated by blanks: DOCTYPE, DOCNUM and
// DOCDATE default to 0, 0 and today; "void" sets DOCVOID. A date is "t" (today) or
// "Y-MM-DD[Thh:mm]" where Y stands for the current year.
namespace {

QVariant dateValue(const QString &text, bool timestamp) {
    if (text == QLatin1String("null"))
        return QVariant();
    QDateTime dt;
    if (text == QLatin1String("t")) {
        dt = QDateTime(QDate::currentDate(), QTime(0, 0));
    } else {
        QString t = text;
        t.replace(QLatin1Char('Y'), QString::number(QDate::currentDate().year()));
        dt = QDateTime::fromString(t, t.contains(QLatin1Char('T'))
                                          ? QStringLiteral("yyyy-MM-ddTHH:mm")
                                          : QStringLiteral("yyyy-MM-dd"));
        if (!t.contains(QLatin1Char('T')))
            dt.setTime(QTime(0, 0));
    }
    return timestamp ? QVariant(dt) : QVariant(dt.date());
}

void insertDoc(Td &td, const QString &line) {
    QStringList columns = {QStringLiteral("DOCTEXT")};
    QVariantList values = {QStringLiteral("x")};
    bool hasType = false, hasNum = false, hasDate = false;
    for (const QString &pair : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString key = pair.section(QLatin1Char('='), 0, 0).toUpper();
        const QString value = pair.section(QLatin1Char('='), 1);
        const QString column = key == QLatin1String("VOID") ? QStringLiteral("DOCVOID") : key;
        columns << column;
        if (column.startsWith(QLatin1Char('D')) && column != QLatin1String("DOCNUM") &&
            column != QLatin1String("DOCTYPE") && column != QLatin1String("DOCVOID"))
            values << dateValue(value, column != QLatin1String("DOCDATE"));
        else
            values << (value == QLatin1String("null") ? QVariant() : QVariant(value.toInt()));
        hasType |= column == QLatin1String("DOCTYPE");
        hasNum |= column == QLatin1String("DOCNUM");
        hasDate |= column == QLatin1String("DOCDATE");
    }
    if (!hasType)
        columns << QStringLiteral("DOCTYPE"), values << 0;
    if (!hasNum)
        columns << QStringLiteral("DOCNUM"), values << 0;
    if (!hasDate)
        columns << QStringLiteral("DOCDATE"), values << QDate::currentDate();
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    td.db.execute(QStringLiteral("INSERT INTO DOC (%1) VALUES (%2)")
                      .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                  values);
    td.commitRetaining();
}

int runSequence(Td &td, const QString &name) {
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
    void redatedInvoiceReissuesNumber();

private:
    // One database for all cases; each case starts without documents.
    std::unique_ptr<TestDb> m_db;
};

void TestSequences::initTestCase() {
    m_db = std::make_unique<TestDb>();
    m_db->open();
}

void TestSequences::init() {
    d->ExecSql(QStringLiteral("DELETE FROM DOC"), true);
}

void TestSequences::emptyDatabase() {
    Td &td = *d;
    QCOMPARE(LastDocNumber(td), 0);
    QCOMPARE(LastOfferNumber(td), 0);
    QCOMPARE(LastWarrantyNumber(td), 0);
    QCOMPARE(LastProtocolNumber(td), 0);
    QCOMPARE(LastInvoiceNumber(td), 0);
    QCOMPARE(FindDuplicateInvoiceNumbers(td), QString());
}

void TestSequences::latestNumber_data() {
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<QStringList>("docs");
    QTest::addColumn<int>("expected");
    auto row = [](const char *tag, const char *seq, QStringList docs, int expected) {
        QTest::newRow(tag) << QString::fromLatin1(seq) << docs << expected;
    };
    row("doc: latest dated, not largest", "doc",
        {"docnum=9 docdate=2024-01-01", "docnum=4 docdate=2024-02-01"}, 4);
    row("doc: same date, highest id", "doc",
        {"docnum=4 docdate=2024-02-01", "docnum=2 docdate=2024-02-01"}, 2);
    row("doc: void left out", "doc",
        {"docnum=4 docdate=2024-01-01", "docnum=7 docdate=2024-03-01 void=1"}, 4);
    row("doc: latest holds 0, largest incl. void", "doc",
        {"docnum=5 docdate=2024-01-01 void=1", "docnum=0 docdate=2024-02-01"}, 5);
    row("doc: deliveries do not count", "doc",
        {"doctype=1 docnum=50 docdate=2024-05-01", "docnum=3 docdate=2024-01-01"}, 3);
    row("offer: no date is older than any", "offer", {"noff=3 doff=2024-01-01", "noff=8 doff=null"},
        3);
    row("offer: latest unnumbered gives 0", "offer",
        {"noff=6 doff=2024-01-01", "noff=null doff=2024-02-01"}, 0);
    row("offer: latest numbered 0 falls back to largest", "offer",
        {"noff=6 doff=2024-01-01", "noff=0 doff=2024-02-01"}, 6);
    row("warranty: unnumbered rows ignored", "warranty",
        {"nwar=2 dwar=2024-01-01", "dwar=2024-03-01"}, 2);
    row("warranty: redated earlier", "warranty",
        {"nwar=1 dwar=2024-01-05", "nwar=2 dwar=2024-01-01"}, 1);
    row("protocol: latest dated", "protocol", {"npro=4 dpro=2024-01-01", "npro=3 dpro=2024-01-02"},
        3);
    row("invoice: 20% same day as invoice", "invoice",
        {"ninv=10 dinv=2024-03-01", "nccb1=11 dccb1=2024-03-01"}, 11);
    row("invoice: newest column supplies", "invoice",
        {"ninv=20 dinv=2024-03-01", "nccb2=15 dccb2=2024-03-05"}, 15);
    row("invoice: older 80% column ignored", "invoice",
        {"ninv=20 dinv=2024-03-05", "nccb2=25 dccb2=2024-03-01"}, 20);
    row("invoice: time of day counts", "invoice",
        {"ninv=5 dinv=2024-03-01T10:00", "nccb1=9 dccb1=2024-03-01T09:00"}, 5);
    row("invoice: same date, largest number", "invoice",
        {"ninv=3 dinv=2024-01-01", "ninv=7 dinv=2024-01-01", "ninv=5 dinv=2024-01-01"}, 7);
    row("invoice: void left out", "invoice",
        {"ninv=3 dinv=2024-01-01", "ninv=8 dinv=2024-02-01 void=1"}, 3);
    row("invoice: deliveries do not count", "invoice", {"doctype=1 ninv=9 dinv=2024-01-01"}, 0);
}

void TestSequences::latestNumber() {
    QFETCH(QString, sequence);
    QFETCH(QStringList, docs);
    QFETCH(int, expected);
    Td &td = *d;
    for (const QString &doc : docs)
        insertDoc(td, doc);
    QCOMPARE(runSequence(td, sequence), expected);
}

void TestSequences::duplicates_data() {
    QTest::addColumn<QStringList>("docs");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QStringList{"ninv=1 dinv=t", "ninv=2 dinv=t"} << QString();
    QTest::newRow("twice this year")
        << QStringList{"ninv=4 dinv=t", "ninv=4 dinv=Y-01-01"} << QStringLiteral("4\r\n");
    QTest::newRow("other year not reported")
        << QStringList{"ninv=4 dinv=t", "ninv=4 dinv=2001-01-01"} << QString();
    QTest::newRow("columns each by itself")
        << QStringList{"ninv=4 dinv=t", "nccb1=4 dccb1=t"} << QString();
    QTest::newRow("20% and 80% in order")
        << QStringList{"nccb2=7 dccb2=t", "nccb1=6 dccb1=t", "nccb1=6 dccb1=t", "nccb2=7 dccb2=t"}
        << QStringLiteral("6\r\n7\r\n");
    QTest::newRow("void and deliveries counted")
        << QStringList{"ninv=4 dinv=t void=1", "doctype=1 ninv=4 dinv=t"}
        << QStringLiteral("4\r\n");
    QTest::newRow("0 is no number") << QStringList{"ninv=0 dinv=t", "ninv=0 dinv=t"} << QString();
}

void TestSequences::duplicates() {
    QFETCH(QStringList, docs);
    QFETCH(QString, expected);
    Td &td = *d;
    for (const QString &doc : docs)
        insertDoc(td, doc);
    QCOMPARE(FindDuplicateInvoiceNumbers(td), expected);
}

void TestSequences::redatedInvoiceReissuesNumber() {
    Td &td = *d;
    insertDoc(td, QStringLiteral("ninv=5 dinv=Y-01-10"));
    insertDoc(td, QStringLiteral("ninv=6 dinv=Y-01-11"));
    QCOMPARE(LastInvoiceNumber(td), 6);
    // Invoice 6 dated back by hand: the sequence continues from 5 and issues 6 again.
    td.db.execute(QStringLiteral("UPDATE DOC SET DINV=? WHERE NINV=6"),
                  {dateValue(QStringLiteral("Y-01-05"), true)});
    QCOMPARE(LastInvoiceNumber(td), 5);
    insertDoc(td, QStringLiteral("ninv=6 dinv=Y-01-12"));
    QCOMPARE(FindDuplicateInvoiceNumbers(td), QStringLiteral("6\r\n"));
}

QTEST_GUILESS_MAIN(TestSequences)

#include "tst_sequences.moc"
