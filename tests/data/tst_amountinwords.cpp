/*
 * Checks the Bulgarian spelling of numbers produced by four routines, comparing exact strings:
 * AmountInWords for leva, AmountInWordsEuro for euro, IntegerInWords for a string of digits and
 * TriadInWords for one group of three digits. The two amount tables are plain arrays of
 * AmountCase, which the matching data slots turn into rows named by each tag, decoding the
 * expected words from UTF-8. initTestCase fixes the default locale before any slot runs, so every
 * row sees the same locale whatever the machine's is. Rows cover rounding into stotinki and cents,
 * carries across groups, where the joining word "и" falls, the range limit of 10^15, negatives and
 * NaN.
 */
#include "data/amount_in_words.h"

#include <QLocale>
#include <QTest>

#include <limits>

// Each data slot pairs with the slot of the same name without _data, which QTest runs once per
// row.
class TestAmountInWords : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void amountInWords_data();
    void amountInWords();
    void amountInWordsEuro_data();
    void amountInWordsEuro();
    void integerInWords_data();
    void integerInWords();
    void triadInWords_data();
    void triadInWords();
};

namespace {

// One table row: tag names the QTest row, amount is the input, and words is the expected text as
// UTF-8 bytes.
struct AmountCase {
    const char* tag;
    double amount;
    const char* words;
};

// Expected leva wording. Worked carries: 0.995 rounds to 100 stotinki and is said as one lev with
// no stotinki part, and 999999.999 rounds up across every group to one million. The largest double
// below 10^15 ends in .875 and is said with 88 stotinki; 1e15 itself is out of range, and NaN gets
// its own message. A negative that rounds to zero, such as -0.001, is said without "минус".
const AmountCase amountCases[] = {
    // Invoice wording as the shop has always printed it.
    {"0", 0, "нула лева"},
    {"0.25", 0.25, "нула лева и 25 ст."},
    {"1", 1, "един лева"},
    {"3.05", 3.05, "три лева и 05 ст."},
    {"12", 12, "дванадесет лева"},
    {"21", 21, "двадесет и един лева"},
    {"105", 105, "сто и пет лева"},
    {"111", 111, "сто и единадесет лева"},
    {"120", 120, "сто и двадесет лева"},
    {"125", 125, "сто двадесет и пет лева"},
    {"999", 999, "деветстотин деветдесет и девет лева"},
    {"1000", 1000, "хиляда лева"},
    {"1025", 1025, "хиляда и двадесет и пет лева"},
    {"1100", 1100, "хиляда и сто лева"},
    {"1125.40", 1125.40, "хиляда сто двадесет и пет лева и 40 ст."},
    {"1200", 1200, "хиляда и двеста лева"},
    {"2000", 2000, "две хиляди лева"},
    {"11000", 11000, "единадесет хиляди лева"},
    {"21000", 21000, "двадесет и една хиляди лева"},
    {"101000", 101000, "сто и една хиляди лева"},
    {"122000", 122000, "сто двадесет и две хиляди лева"},
    {"200000", 200000, "двеста хиляди лева"},
    {"1000005", 1000005, "един милион и пет лева"},
    {"1001000", 1001000, "един милион и хиляда лева"},
    {"1100000", 1100000, "един милион и сто хиляди лева"},
    {"2021000", 2021000, "два милиона и двадесет и една хиляди лева"},
    {"2500000", 2500000, "два милиона и петстотин хиляди лева"},
    {"21000000", 21000000, "двадесет и един милиона лева"},
    {"1000000001", 1000000001, "един милиард и един лева"},
    // The leva wording joins the lowest group with "и" whenever it has no hundreds.
    {"1021", 1021, "хиляда и двадесет и един лева"},
    {"2076", 2076, "две хиляди и седемдесет и шест лева"},
    {"21021", 21021, "двадесет и една хиляди и двадесет и един лева"},
    {"1000021", 1000021, "един милион и двадесет и един лева"},
    {"1999.99 leva are truncated", 1999.99, "хиляда деветстотин деветдесет и девет лева и 99 ст."},

    // Stotinki.
    {"one stotinka", 0.01, "нула лева и 01 ст."},
    {"ten stotinki", 0.10, "нула лева и 10 ст."},
    {"sum of rounded doubles", 0.1 + 0.2, "нула лева и 30 ст."},
    {"half stotinka rounds up", 0.125, "нула лева и 13 ст."},
    {"decimal half rounds up although its double is below", 2.675, "два лева и 68 ст."},
    {"0.285", 0.285, "нула лева и 29 ст."},
    {"0.995 is 100 stotinki, said as one lev more", 0.995, "един лева"},
    {"below half rounds down", 2.674, "два лева и 67 ст."},
    {"100 stotinki carry into leva", 0.996, "един лева"},
    {"carry across groups", 999999.999, "един милион лева"},

    // Group boundaries and the words that change with them.
    {"hundreds joined without и", 1105, "хиляда сто и пет лева"},
    {"teens in thousands", 512000, "петстотин и дванадесет хиляди лева"},
    {"999999", 999999, "деветстотин деветдесет и девет хиляди деветстотин деветдесет и девет лева"},
    {"1000000", 1000000, "един милион лева"},
    {"empty middle group", 1000100, "един милион и сто лева"},
    {"2000000000", 2000000000, "два милиарда лева"},
    {"1000000000000", 1e12, "един трилион лева"},
    {"2000000000000", 2e12, "два трилиона лева"},
    {"31000000000000", 31e12, "тридесет и един трилиона лева"},
    {"largest double below 10^15", 999999999999999.875,
     "деветстотин деветдесет и девет трилиона деветстотин деветдесет и девет милиарда "
     "деветстотин деветдесет и девет милиона деветстотин деветдесет и девет хиляди "
     "деветстотин деветдесет и девет лева и 88 ст."},

    // Outside the covered range.
    {"negative", -1125.40, "минус хиляда сто двадесет и пет лева и 40 ст."},
    {"negative below a stotinka", -0.001, "нула лева"},
    {"negative zero", -0.0, "нула лева"},
    {"10^15", 1e15, "сумата е извън обхвата"},
    {"-10^15", -1e15, "сумата е извън обхвата"},
    {"infinity", std::numeric_limits<double>::infinity(), "сумата е извън обхвата"},
    {"-infinity", -std::numeric_limits<double>::infinity(), "сумата е извън обхвата"},
    {"NaN", std::numeric_limits<double>::quiet_NaN(), "невалидна сума"},
};

// Euro papers: neuter numerals for the euros, cents as two digits.
const AmountCase euroCases[] = {
    {"0.01", 0.01, "нула евро и 01 цент"},
    {"1", 1, "едно евро"},
    {"2", 2, "две евро"},
    {"11", 11, "единадесет евро"},
    {"12", 12, "дванадесет евро"},
    {"21", 21, "двадесет и едно евро"},
    {"22.02", 22.02, "двадесет и две евро и 02 цента"},
    {"100", 100, "сто евро"},
    {"101.01", 101.01, "сто и едно евро и 01 цент"},
    {"1001", 1001, "хиляда и едно евро"},
    {"1002", 1002, "хиляда и две евро"},
    {"2001.50", 2001.50, "две хиляди и едно евро и 50 цента"},
    {"1234.56", 1234.56, "хиляда двеста тридесет и четири евро и 56 цента"},
    {"2 000 000", 2000000, "два милиона евро"},
    {"2 000 002", 2000002, "два милиона и две евро"},
    {"0.995 carries", 0.995, "едно евро"},
    {"-1.01", -1.01, "минус едно евро и 01 цент"},
    {"too large", 1e15, "сумата е извън обхвата"},
    // Around every join: "и" inside a group before its last word; between groups only before
    // a lowest group said in one word.
    {"21.21", 21.21, "двадесет и едно евро и 21 цента"},
    {"101", 101, "сто и едно евро"},
    {"121", 121, "сто двадесет и едно евро"},
    {"121.05", 121.05, "сто двадесет и едно евро и 05 цента"},
    {"1001.99", 1001.99, "хиляда и едно евро и 99 цента"},
    {"1021", 1021, "хиляда двадесет и едно евро"},
    {"1021.40", 1021.40, "хиляда двадесет и едно евро и 40 цента"},
    {"1076", 1076, "хиляда седемдесет и шест евро"},
    {"1100", 1100, "хиляда и сто евро"},
    {"1100.01", 1100.01, "хиляда и сто евро и 01 цент"},
    {"1111", 1111, "хиляда сто и единадесет евро"},
    {"1011", 1011, "хиляда и единадесет евро"},
    {"1070", 1070, "хиляда и седемдесет евро"},
    {"2076", 2076, "две хиляди седемдесет и шест евро"},
    {"2076.60", 2076.60, "две хиляди седемдесет и шест евро и 60 цента"},
    {"21021", 21021, "двадесет и една хиляди двадесет и едно евро"},
    {"21100", 21100, "двадесет и една хиляди и сто евро"},
    {"21100.10", 21100.10, "двадесет и една хиляди и сто евро и 10 цента"},
    {"1000021", 1000021, "един милион двадесет и едно евро"},
    {"1000021.21", 1000021.21, "един милион двадесет и едно евро и 21 цента"},
    {"1100000", 1100000, "един милион и сто хиляди евро"},
    {"1021000", 1021000, "един милион двадесет и една хиляди евро"},
    {"1100005", 1100005, "един милион сто хиляди и пет евро"},
    {"2000000.02", 2000000.02, "два милиона евро и 02 цента"},
    {"2000100", 2000100, "два милиона и сто евро"},
};

} // namespace

// QLocale::setDefault holds for the rest of the process, so every later row runs under this
// locale.
void TestAmountInWords::initTestCase()
{
    // Bulgarian uses a decimal comma; the wording must not pick it up from the user's locale.
    QLocale::setDefault(QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
}

// Every table entry becomes a row; the words are decoded with fromUtf8 because the literals are
// stored as plain char bytes.
void TestAmountInWords::amountInWords_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("words");
    for (const AmountCase& c : amountCases)
        QTest::newRow(c.tag) << c.amount << QString::fromUtf8(c.words);
}

void TestAmountInWords::amountInWords()
{
    QFETCH(double, amount);
    QFETCH(QString, words);
    // The comparison is exact: a doubled or missing blank between words fails the row.
    QCOMPARE(AmountInWords(amount), words);
}

// Builds rows the same way as amountInWords_data, over the euro table.
void TestAmountInWords::amountInWordsEuro_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("words");
    for (const AmountCase& c : euroCases)
        QTest::newRow(c.tag) << c.amount << QString::fromUtf8(c.words);
}

void TestAmountInWords::amountInWordsEuro()
{
    QFETCH(double, amount);
    QFETCH(QString, words);
    // Worked against the joining rule: 1021 is said with no "и" between the thousand and the rest,
    // while 1100 and 1011 get one, since their lowest group is a single word.
    QCOMPARE(AmountInWordsEuro(amount), words);
}

// Digit strings: blanks around the number are ignored, an empty or blank string gives empty text,
// leading zeros are dropped and anything after a decimal point is cut off. A decimal comma makes
// the string invalid, and 10^15 is out of range.
void TestAmountInWords::integerInWords_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("words");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("blank") << QStringLiteral("   ") << QString();
    QTest::newRow("zero") << QStringLiteral("0") << QStringLiteral("нула");
    QTest::newRow("surrounding blanks") << QStringLiteral(" 42 ") << QStringLiteral("четиридесет и два");
    QTest::newRow("leading zeros") << QStringLiteral("001200") << QStringLiteral("хиляда и двеста");
    QTest::newRow("fraction dropped") << QStringLiteral("12.99") << QStringLiteral("дванадесет");
    // A leading minus is said as a word before the number.
    QTest::newRow("negative") << QStringLiteral("-5") << QStringLiteral("минус пет");
    QTest::newRow("decimal comma") << QStringLiteral("12,5") << QStringLiteral("невалидно число");
    QTest::newRow("not a number") << QStringLiteral("abc") << QStringLiteral("невалидно число");
    QTest::newRow("10^15") << QStringLiteral("1000000000000000") << QStringLiteral("числото е извън обхвата");
}

void TestAmountInWords::integerInWords()
{
    QFETCH(QString, digits);
    QFETCH(QString, words);
    QCOMPARE(IntegerInWords(digits), words);
}

// TriadInWords takes one group's three digits, the group's index (1 here gives the thousands), the
// words already made for the lower groups, and the index of the highest group.
void TestAmountInWords::triadInWords_data()
{
    QTest::addColumn<int>("hundreds");
    QTest::addColumn<int>("tens");
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<int>("topGroup");
    QTest::addColumn<QString>("words");
    // A group of zeros returns empty text even when lower words follow.
    QTest::newRow("zero group says nothing") << 0 << 0 << 0 << 1 << QStringLiteral("и пет") << 2 << QString();
    // With lower words to follow, the group ends in a blank ready for them.
    QTest::newRow("blank before lower words")
        << 0 << 0 << 1 << 1 << QStringLiteral("и пет") << 1 << QStringLiteral("хиляда ");
    // With no lower words and a higher group above, the group starts with "и"; as the top group it
    // does not, as the next row shows.
    QTest::newRow("и before the last spoken group") << 0 << 0 << 1 << 1 << QString() << 2 << QStringLiteral("и хиляда");
    QTest::newRow("no и on the top group") << 0 << 0 << 1 << 1 << QString() << 1 << QStringLiteral("хиляда");
    // Group 5 lies beyond the trillions and yields empty text.
    QTest::newRow("group beyond trillions") << 1 << 0 << 0 << 5 << QString() << 5 << QString();
}

void TestAmountInWords::triadInWords()
{
    QFETCH(int, hundreds);
    QFETCH(int, tens);
    QFETCH(int, units);
    QFETCH(int, group);
    QFETCH(QString, lower);
    QFETCH(int, topGroup);
    QFETCH(QString, words);
    // All six arguments come straight from the row, so each row fixes one join case.
    QCOMPARE(TriadInWords(hundreds, tens, units, group, lower, topGroup), words);
}

// Runs the slots without creating any application object; these routines work without one.
QTEST_APPLESS_MAIN(TestAmountInWords)

#include "tst_amountinwords.moc"
