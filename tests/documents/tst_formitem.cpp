/*
 * Tests the item editor form against a test database, typing into its boxes as a user would and
 * checking what the boxes show and what the ITEM row holds afterwards. Each case inserts a
 * document and item through the fixture helpers, then either loads the item into a TformItem
 * directly or opens it with EditItem. For EditItem, a whenDialog callback registered beforehand
 * does the typing and clicks OK or Cancel. initTestCase opens one database for the whole run,
 * while init and cleanup give each test a fresh ScriptedInteraction that records the messages and
 * errors the form shows. The anonymous helpers find a NumberBox by column name, replace a box's
 * whole text, commit text the way an input method does, and list a combo's items.
 */
#include "data/ui/edit_boxes.h"
#include "documents/ui/form_item.h"

#include "document_fixtures.h"
#include "document_test_view.h"
#include "scripted_interaction.h"
#include "testdb.h"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// Builds the object name from the "box" prefix and the column, so "KTQTY" looks up "boxKTQTY";
// findChild gives null when no NumberBox has that name.
NumberBox* box(TformItem& form, const char* column)
{
    return form.findChild<NumberBox*>(QStringLiteral("box") + QLatin1String(column));
}

void retype(QLineEdit* edit, const QString& text)
{
    // Selecting everything first makes the typed text replace the loaded value instead of being
    // inserted into it.
    edit->selectAll();
    typeText(edit, text);
}

// Text as an input method commits it: a character beyond the basic plane arrives whole.
void commitText(QLineEdit* edit, const QString& text)
{
    // The commit replaces the selection just as typed text would, but the whole string arrives in
    // one event, so a surrogate pair is never split into separate key presses.
    edit->selectAll();
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(edit, &event);
}

QStringList listOf(QComboBox* combo)
{
    // Items are collected in index order, so the QCOMPARE calls check the order of the offered
    // entries as well as their set.
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace

class TestFormItem : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void recalculation_data();
    void recalculation();
    void soldDocument();
    void serialsOnOffer_data();
    void serialsOnOffer();
    void editAndSave();
    void hiddenReset();
    void refusedValues_data();
    void refusedValues();

private:
    // Created once in initTestCase and kept for every test, so rows inserted by earlier tests stay
    // in the database for later ones.
    std::unique_ptr<TestDb> m_db;
    // Rebuilt for each test so that its recorded messages, errors and shown dialogs start empty.
    std::unique_ptr<ScriptedInteraction> m_ui;
};

void TestFormItem::initTestCase()
{
    m_db = std::make_unique<TestDb>(true);
    m_db->open();
}

void TestFormItem::init()
{
    m_ui = std::make_unique<ScriptedInteraction>();
}

void TestFormItem::cleanup()
{
    m_ui.reset();
}

void TestFormItem::recalculation_data()
{
    // ItemData takes quantity, USD price, rate and leva in that order, so recalculation reorders
    // this list before building the row.
    QTest::addColumn<QList<double>>("item"); // quantity, rate, USD, BGN
    QTest::addColumn<QString>("typedInto");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown"); // quantity, rate, USD, BGN after typing
    QTest::addColumn<QList<double>>("stored");
    QTest::addColumn<QString>("rate"); // beside the rate box, as the status bar says a rate
    // Typing quantity 2 recomputes the leva: 2 × 100 × 1.8 = 360.00, with the rate and price kept.
    QTest::newRow("quantity 2") << QList<double>{1, 1.8, 100, 180} << "KTQTY"
                                << "2" << QStringList{"2", "1.80000", "100.00", "360.00"}
                                << QList<double>{2, 1.8, 100, 360} << "1 $ = 1.80000 лв.";
    // Typing 360 leva gives the price back: 360 / (2 × 1.8) = 100.00. The typed box keeps the raw
    // text "360", while the recomputed boxes are formatted.
    QTest::newRow("leva 360") << QList<double>{2, 1.8, 90, 324} << "KTBGL"
                              << "360" << QStringList{"2", "1.80000", "100.00", "360"}
                              << QList<double>{2, 1.8, 100.000, 360} << "1 $ = 1.80000 лв.";
    // The price comes from the leva to three decimals and is shown with two.
    QTest::newRow("leva to 0.001") << QList<double>{3, 1.7, 10, 51} << "KTBGL"
                                   << "100" << QStringList{"3", "1.70000", "19.61", "100"}
                                   << QList<double>{3, 1.7, 19.608, 100} << "1 $ = 1.70000 лв.";
    // A typed rate recomputes the leva: 2 × 100 × 1.95583 = 391.166, which is shown and stored as
    // 391.17.
    QTest::newRow("rate typed") << QList<double>{2, 1.8, 100, 360} << "KTRAT"
                                << "1.95583" << QStringList{"2", "1.95583", "100.00", "391.17"}
                                << QList<double>{2, 1.95583, 100, 391.17} << "1 $ = 1.95583 лв.";
    // With a stored leva amount of 0, typing a price of 120 leaves the leva at 0.00 instead of
    // recomputing 1 × 120 × 1.8.
    QTest::newRow("amount 0 stops it") << QList<double>{1, 1.8, 100, 0} << "KTPRC"
                                       << "120" << QStringList{"1", "1.80000", "120", "0.00"}
                                       << QList<double>{1, 1.8, 120, 0} << "1 $ = 1.80000 лв.";
    // 2.5 × 10 × 1.5 = 37.50, showing that the quantity is not rounded to a whole number.
    QTest::newRow("fractional quantity") << QList<double>{1, 1.5, 10, 15} << "KTQTY"
                                         << "2.5" << QStringList{"2.5", "1.50000", "10.00", "37.50"}
                                         << QList<double>{2.5, 1.5, 10, 37.5} << "1 $ = 1.50000 лв.";
}

void TestFormItem::recalculation()
{
    QFETCH(QList<double>, item);
    QFETCH(QString, typedInto);
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    QFETCH(QList<double>, stored);
    QFETCH(QString, rate);
    Td& td = m_db->td();
    const int doc = insertDocument(td, 0, 700, QStringLiteral("редакция"));
    // Reorders the data row's quantity, rate, USD, BGN into the constructor's quantity, USD, rate,
    // BGN.
    ItemData line{item[0], item[2], item[1], item[3]};
    const int id = insertItem(td, doc, line);
    TformItem form(td);
    QVERIFY(form.load(id));
    // typedInto holds the bare column name, so the "box" prefix is added here the same way box()
    // adds it.
    retype(form.findChild<NumberBox*>(QStringLiteral("box") + typedInto), typed);
    const char* const columns[] = {"KTQTY", "KTRAT", "KTPRC", "KTBGL"};
    QStringList texts;
    for (const char* c : columns)
        texts << box(form, c)->text();
    // All four boxes are read after the single edit, so this checks the value that was typed and
    // the values recomputed from it together.
    QCOMPARE(texts, shown);
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("lblRate"))->text(), rate);
    // Typing must have put the form into editing state, or the OK click below would have nothing
    // to save.
    QVERIFY(form.editing());
    form.btnOKClick();
    // Each column is read back from the ITEM row and compared within 1e-9, with the column name as
    // the failure message.
    for (int i = 0; i < 4; ++i) {
        const double v =
            td.QueryValue(QStringLiteral("SELECT %1 FROM ITEM WHERE ID=%2").arg(QLatin1String(columns[i])).arg(id))
                .toDouble();
        QVERIFY2(qAbs(v - stored[i]) < 1e-9, columns[i]);
    }
}

void TestFormItem::soldDocument()
{
    Td& td = m_db->td();
    // FSALE = 1 marks the document as sold; loading its item must disable the four amount boxes
    // and show the sold-document notice.
    const int sold =
        insertDocument(td, 0, 701, QStringLiteral("продадена"), {ItemData{1, 100, 1.8, 180}}, {{"FSALE", 1}});
    const int open = insertDocument(td, 0, 702, QStringLiteral("отворена"), {ItemData{1, 100, 1.8, 180}});
    TformItem form(td);
    // insertDocument returns only the document id, so the item id is looked up by DOCID.
    QVERIFY(form.load(td.QueryValue(QStringLiteral("SELECT ID FROM ITEM WHERE DOCID=%1").arg(sold)).toInt()));
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("labelFlag"))->text(),
             QStringLiteral("Можете да сменяте само гаранционния срок или серийния номер"));
    for (const char* c : {"KTQTY", "KTRAT", "KTPRC", "KTBGL"})
        QVERIFY2(!box(form, c)->isEnabled(), c);
    // On a sold document the serial, both warranty boxes and the note remain editable.
    for (const char* name : {"boxSERIAL", "boxWR1", "boxWR2", "boxNOTE"})
        QVERIFY2(form.findChild<QWidget*>(QLatin1String(name))->isEnabled(), name);

    // Reloading an open document's item in the same form must clear the notice and enable the
    // amounts again, so a load resets the state left by the previous one.
    QVERIFY(form.load(td.QueryValue(QStringLiteral("SELECT ID FROM ITEM WHERE DOCID=%1").arg(open)).toInt()));
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("labelFlag"))->text(), QString());
    QVERIFY(box(form, "KTPRC")->isEnabled());
}

void TestFormItem::serialsOnOffer_data()
{
    QTest::addColumn<QStringList>("delivered");
    QTest::addColumn<QStringList>("sold");
    QTest::addColumn<QStringList>("offered");
    // S1 is delivered twice and sold once, so one S1 is still free; S2 was never sold.
    QTest::newRow("delivered twice, sold once")
        << QStringList{"S1", "S1", "S2"} << QStringList{"S1"} << QStringList{"S1", "S2"};
    // The sold "AB-1" uses up the delivered "ab-1", so matching ignores letter case and only AB-2
    // remains.
    QTest::newRow("letter case ignored") << QStringList{"ab-1", "AB-2"} << QStringList{"AB-1"} << QStringList{"AB-2"};
    // A serial never delivered leaves nothing on offer, yet it still appears as the combo's
    // current text.
    QTest::newRow("never delivered") << QStringList{} << QStringList{"X"} << QStringList{};
}

void TestFormItem::serialsOnOffer()
{
    QFETCH(QStringList, delivered);
    QFETCH(QStringList, sold);
    QFETCH(QStringList, offered);
    Td& td = m_db->td();
    // An element of its own, so that earlier rows do not count.
    const int tid = td.db
                        .execute(QStringLiteral("INSERT INTO TXT (NN, LVL, TEXT) VALUES (0, 3, ?) RETURNING ID"),
                                 {QString::fromUtf8(QTest::currentDataTag())})
                        .value(0)
                        .toInt();
    const int delivery = insertDocument(td, 1, 0, QStringLiteral("доставка"));
    for (const QString& s : delivered) {
        ItemData line{1, 1, 1, 1, s};
        line.tid = tid;
        insertItem(td, delivery, line);
    }
    const int sale = insertDocument(td, 0, 703, QStringLiteral("продажба"));
    // Holds the id of the last sold item, the one the form loads. Each data row has at least one
    // sold serial.
    int last = 0;
    for (const QString& s : sold) {
        ItemData line{1, 1, 1, 1, s};
        line.tid = tid;
        last = insertItem(td, sale, line);
    }
    TformItem form(td);
    QVERIFY(form.load(last));
    auto* serial = form.findChild<QComboBox*>(QStringLiteral("boxSERIAL"));
    QCOMPARE(listOf(serial), offered);
    // The combo shows the loaded item's own serial even when it is not among the offered ones, as
    // in the "never delivered" row.
    QCOMPARE(serial->currentText(), sold.last());
}

void TestFormItem::editAndSave()
{
    Td& td = m_db->td();
    const int doc = insertDocument(td, 0, 704, QStringLiteral("запис"));
    const int id = insertItem(td, doc, ItemData{1, 100, 1.8, 180});
    // The category button shows the category of the first element prefixed by one space.
    const QString category =
        td.QueryValue(QStringLiteral("SELECT CATEGORY FROM GET_ITEM_CAT (%1)").arg(firstElementText(td))).toString();
    bool seen = false;
    // EditItem runs the form modally, so the callback must be registered before it is called; it
    // sets seen once the dialog appears.
    whenDialog<TformItem>(
        [&](TformItem* form) {
            QCOMPARE(form->windowTitle(), QStringLiteral("Редактиране на данни за компонент"));
            QCOMPARE(form->findChild<QPushButton*>(QStringLiteral("btnCategory"))->text(), QLatin1Char(' ') + category);
            auto* serial = form->findChild<QComboBox*>(QStringLiteral("boxSERIAL"));
            // Focus may land on the combo itself or on its embedded line edit, depending on which
            // of them accepts it.
            QVERIFY(form->focusWidget() == serial || form->focusWidget() == serial->lineEdit());
            typeText(serial->lineEdit(), QStringLiteral("SN-77"));
            auto* wr1 = form->findChild<QComboBox*>(QStringLiteral("boxWR1"));
            QCOMPARE(listOf(wr1),
                     (QStringList{"3 месеца", "6 месеца", "12 месеца", "18 месеца", "24 месеца", "36 месеца"}));
            wr1->setCurrentIndex(5);
            // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the
            // form's handler as a user's choice would.
            emit wr1->activated(5);
            typeText(form->findChild<QLineEdit*>(QStringLiteral("boxNOTE")), QStringLiteral("подарък"));
            form->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        },
        &seen);
    {
        // The form is scoped so that it is destroyed before the database is checked.
        TformItem form(td);
        QVERIFY(form.EditItem(id));
    }
    QVERIFY(seen);
    // EditItem has already committed, so this rollback discards nothing it wrote and lets the
    // query below see the committed row.
    td.db.rollbackRetaining(); // committed by EditItem
    QCOMPARE(
        td.QueryList(QStringLiteral("SELECT SERIAL, WR1, WR2, NOTE, KTBGL FROM ITEM WHERE ID=%1").arg(id), false).texts,
        (QStringList{"SN-77", "36 месеца", "12 месеца", "подарък", "180"}));

    // "Отказ" discards.
    whenDialog<TformItem>(
        [](TformItem* form) {
            typeText(form->findChild<QLineEdit*>(QStringLiteral("boxNOTE")), QStringLiteral("!"));
            form->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        },
        &seen);
    {
        TformItem form(td);
        // Cancel makes EditItem return false, and the note typed before it never reaches the row.
        QVERIFY(!form.EditItem(id));
    }
    QVERIFY(seen);
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT NOTE FROM ITEM WHERE ID=%1").arg(id)).toString(),
             QStringLiteral("подарък"));
}

void TestFormItem::hiddenReset()
{
    Td& td = m_db->td();
    // The tax ratio is set on the shared database before the hidden reset runs.
    td.pricePolicy.taxRatio = 20;
    // The document is created sold with no items, and its one item is inserted separately.
    const int doc = insertDocument(td, 0, 705, QStringLiteral("нулиране"), {}, {{"FSALE", 1}});
    const int id = insertItem(td, doc, ItemData{1, 100, 1.8, 180});
    TformItem form(td);
    QVERIFY(form.load(id));
    typeText(form.findChild<QLineEdit*>(QStringLiteral("boxNOTE")), QStringLiteral("нещо"));
    QVERIFY(form.editing());
    auto* panel = form.findChild<QWidget*>(QStringLiteral("Panel1"));
    // Ctrl+Alt without Shift must leave the sold mark in place; only the full Ctrl+Alt+Shift right
    // click clears it.
    QTest::mouseClick(panel, Qt::RightButton, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(docValue(td, doc, QStringLiteral("FSALE")).toInt(), 1);
    QTest::mouseClick(panel, Qt::RightButton, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    QCOMPARE(docValue(td, doc, QStringLiteral("FSALE")).toInt(), 0);
    // The row is read again: the pending note is gone and the amounts can be edited.
    QVERIFY(!form.editing());
    QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("boxNOTE"))->text(), QString());
    QVERIFY(box(form, "KTQTY")->isEnabled());
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("labelFlag"))->text(), QString());
    // The reset rereads the row without any dialog, even though an unsaved note was pending.
    QVERIFY(m_ui->shown.isEmpty());
}

void TestFormItem::refusedValues_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("negative quantity") << "boxKTQTY"
                                       << "-5"
                                       << "„Количество“ трябва да е между 0 и 99999999.99";
    QTest::newRow("dollar price too large") << "boxKTPRC"
                                            << "99999999999999999999"
                                            << "„Цена в USD“ трябва да е между 0 и 99999999.99";
    // The document already has one 180.00 item, and this item's 180 becomes 90000000, so (90000000
    // + 180) × 1.2 = 108000216.00, which exceeds 99999999.99.
    QTest::newRow("document sum too large") << "boxKTBGL"
                                            << "90000000"
                                            << "Сумата на документа с ДДС (108000216.00) надхвърля 99999999.99";
    // The emoji lies outside the single-byte code page the column is written in, so it is named in
    // the refusal.
    QTest::newRow("character outside Windows-1251") << "boxNOTE"
                                                    << "подарък 😀"
                                                    << "„Забележка“: Знакът „😀“ не може да се запише";
    QTest::newRow("serial outside Windows-1251") << "boxSERIAL"
                                                 << "SN-Müller"
                                                 << "„Сериен #“: Знакът „ü“ не може да се запише";
}

// A value its column or the document's sums cannot hold is refused with the reason
// before anything is written; the editor stays open with the value to correct.
void TestFormItem::refusedValues()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    Td& td = m_db->td();
    td.pricePolicy.taxRatio = 20;
    // The document gets its own item plus the one inserted next, so the document sum includes an
    // amount the edited item does not control.
    const int doc = insertDocument(td, 0, 705, QStringLiteral("граници"), {ItemData{1, 100, 1.8, 180}});
    const int id = insertItem(td, doc, ItemData{1, 100, 1.8, 180});
    const QString columns =
        QStringLiteral("SELECT KTQTY, KTPRC, KTRAT, KTBGL, SERIAL, NOTE FROM ITEM WHERE ID=%1").arg(id);
    const QStringList before = td.QueryList(columns, false).texts;
    bool seen = false;
    bool stayedOpen = false;
    whenDialog<TformItem>(
        [&](TformItem* form) {
            QWidget* target = form->findChild<QWidget*>(box);
            auto* edit = qobject_cast<QLineEdit*>(target);
            // For a combo such as the serial box, the text goes into its embedded line edit.
            if (auto* combo = qobject_cast<QComboBox*>(target))
                edit = combo->lineEdit();
            QVERIFY(edit);
            // NumberBox values are typed key by key, while other text is committed whole so the
            // emoji arrives as one character.
            if (qobject_cast<NumberBox*>(edit))
                retype(edit, typed);
            else
                commitText(edit, typed);
            form->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
            // Read after OK and before Cancel: a refused value must leave the dialog open for
            // correction.
            stayedOpen = form->isVisible();
            form->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        },
        &seen);
    {
        TformItem form(td);
        QVERIFY(!form.EditItem(id));
    }
    QVERIFY(seen);
    QVERIFY(stayedOpen);
    // Exactly one error, the expected reason, must have been shown.
    QCOMPARE(m_ui->errors, QStringList{message});
    td.db.rollbackRetaining();
    // The row is compared with its state before the dialog, so nothing was written.
    QCOMPARE(td.QueryList(columns, false).texts, before);
}

QTEST_MAIN(TestFormItem)

#include "tst_formitem.moc"
