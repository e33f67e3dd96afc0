// The whole life of a sale on a fresh demo database, through the real dialogs and
// commands: a new offer with its customer, items from both price lists, an item
// edited, the sale confirmed in the payment currency, the invoice numbered today with
// the duplicate check, and the totals and words every paper prints.

#include "documents/doc_operations.h"
#include "documents/document_lists.h"
#include "documents/sequences.h"
#include "documents/ui/doc_commands.h"
#include "documents/ui/form_cust.h"
#include "documents/ui/form_item.h"
#include "documents/ui/pop_doc.h"

#include "data/interaction.h"
#include "data/sqltext.h"
#include "document_fixtures.h"
#include "document_test_view.h"
#include "scripted_interaction.h"
#include "testdb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

namespace {

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

// The newest price row of an element, as the price-list tree shows it.
int priceRow(Td& td, const QString& element)
{
    return td
        .QueryValue(QStringLiteral("SELECT FIRST 1 PL.ID FROM PL JOIN TXT ON TXT.ID = PL.TID WHERE TXT.TEXT = %1 "
                                   "ORDER BY PL.TS DESC")
                        .arg(SqlQuote(element)))
        .toInt();
}

// What a double click on an element of a price-list tree does to the current offer.
void addElementToDocument(Td& td, DocumentTestView& view, int rowId)
{
    const int docId = view.currentDocId();
    if (docId == 0)
        return;
    if (IsDocumentSold(td, docId)) {
        ui().message(QStringLiteral("Тази система е отбелязана като продадена, не можете да правите промени"));
        return;
    }
    view.showDocumentItems(view.items[0], docId, AddElementItem(td, docId, rowId));
}

} // namespace

class TestTypicalSale : public QObject {
    Q_OBJECT

private slots:
    void typicalSale();
};

void TestTypicalSale::typicalSale()
{
    TestDb db(true);
    Td& td = db.open();
    ScriptedInteraction ui;
    td.LoadPricePolicy();
    td.TodayUsdRate = td.UsdRateAt(QDate::currentDate());
    QCOMPARE(double(td.TodayUsdRate), 1.6625);
    QCOMPARE(td.pricePolicy.payCurrency, 1); // the shop is paid in leva

    // A void document keeps its invoice number: the sale gets the one after it.
    const int voided = LastInvoiceNumber(td) + 1;
    const int nextInvoice = voided + 1;
    insertDocument(td, 0, 0, QStringLiteral("анулирана"), {},
                   {{"DOCVOID", 1}, {"NINV", voided}, {"DINV", QDateTime(QDate::currentDate(), QTime(0, 0))}});

    // 1. The offers tab lists the offers and selects the newest.
    DocumentTestView view(td);
    QMenu popDoc, popItem;
    // The paper asked for shows up among the messages.
    DocumentCommands commands(td, view, &popDoc, &popItem, [](TpopupDoc&, int code) {
        ::ui().message(QStringLiteral("Печат на документ с код %1").arg(code));
    });
    QVERIFY(view.showActive());
    view.loadDocumentList(0);
    const int newestOffer = td.QueryValue(QStringLiteral("SELECT MAX(ID) FROM DOC WHERE DOCTYPE=0")).toInt();
    QCOMPARE(view.currentDocId(), newestOffer);

    // 2. "Създай нова": a numbered offer, described and given its customer in the dialog.
    const int nextDoc = LastDocNumber(td) + 1;
    const int nextOffer = LastOfferNumber(td) + 1;
    bool popupSeen = false, custSeen = false;
    whenDialog<TpopupDoc>(
        [&](TpopupDoc* dialog) {
            QCOMPARE(dialog->record()->number(QStringLiteral("DOCNUM")), nextDoc);
            QCOMPARE(dialog->record()->number(QStringLiteral("NOFF")), nextOffer);
            auto* text = dialog->findChild<QLineEdit*>(QStringLiteral("rxBox18"));
            text->selectAll();
            typeText(text, QStringLiteral("Офис система"));
            whenDialog<TformCust>(
                [](TformCust* cust) {
                    cust->findChild<QComboBox*>(QStringLiteral("boxText"))->setEditText(QStringLiteral("строй"));
                    auto* list = cust->findChild<QTreeWidget*>(QStringLiteral("ListView1"));
                    QCOMPARE(list->topLevelItemCount(), 1);
                    list->setCurrentItem(list->topLevelItem(0));
                    cust->findChild<QPushButton*>(QStringLiteral("btnSelect"))->click();
                },
                &custSeen);
            dialog->findChild<QToolButton*>(QStringLiteral("rxBox19Button"))->click();
            QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("rxBox19"))->text(),
                     QStringLiteral("Стройинвест ЕООД"));
            dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        },
        &popupSeen);
    commands.mnuDocNew1Click();
    QVERIFY(popupSeen && custSeen);
    const int offer = view.currentDocId();
    QVERIFY(offer > newestOffer);
    QTreeWidgetItem* row = view.docs[0]->currentItem();
    QCOMPARE(
        (QStringList{row->text(0), row->text(2), row->text(3), row->text(4), row->text(5)}),
        (QStringList{QString::number(offer), QString::number(nextDoc), today(), "Офис система", "Стройинвест ЕООД"}));

    // 3. Elements from both price lists, priced in dollars at today's rate.
    addElementToDocument(td, view, priceRow(td, QStringLiteral("Инсталиране на операционна система"))); // 40.00 leva
    addElementToDocument(td, view,
                         priceRow(td, QStringLiteral("LCD 24\" Dell P2422H IPS"))); // MOST, 168.00 + 9 % + 5 %
    QCOMPARE(view.items[0]->topLevelItemCount(), 2);
    QCOMPARE(
        td.QueryList(QStringLiteral("SELECT KTPRC, KTRAT, WR1, WR2 FROM ITEM WHERE DOCID=%1 ORDER BY ID").arg(offer),
                     true)
            .texts,
        (QStringList{"24.06", "192.28"}));
    const int lcd = td.QueryValue(QStringLiteral("SELECT MAX(ID) FROM ITEM WHERE DOCID=%1").arg(offer)).toInt();
    // The line amount is the one the tree shows: 192.28 x 1.6625 = 319.6655, to the cent.
    QCOMPARE(td.QueryList(QStringLiteral("SELECT KTQTY, KTRAT, KTBGL, WR1, WR2 FROM ITEM WHERE ID=%1").arg(lcd), false)
                 .texts,
             (QStringList{"1", "1.6625", "319.67", "24 месеца", "12 месеца"}));

    // 4. The item editor: two monitors, with the serial delivered and not yet sold.
    view.selectItem(0, lcd);
    bool itemSeen = false;
    whenDialog<TformItem>(
        [](TformItem* form) {
            auto* qty = form->findChild<QLineEdit*>(QStringLiteral("boxKTQTY"));
            qty->selectAll();
            typeText(qty, QStringLiteral("2"));
            QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("boxKTBGL"))->text(), QStringLiteral("639.33"));
            auto* serial = form->findChild<QComboBox*>(QStringLiteral("boxSERIAL"));
            QCOMPARE(serial->count(), 1);
            serial->setCurrentIndex(0);
            emit serial->activated(0);
            form->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        },
        &itemSeen);
    commands.popItemProperties1Click();
    QVERIFY(itemSeen);
    QCOMPARE(
        td.QueryList(QStringLiteral("SELECT KTQTY, KTPRC, KTBGL, SERIAL FROM ITEM WHERE ID=%1").arg(lcd), false).texts,
        (QStringList{"2", "192.28", "639.33", "CN0P2422H71"}));
    QCOMPARE(view.items[0]->currentItem()->text(0), QString::number(lcd));
    QCOMPARE(view.priceText, QStringLiteral("цена 679.33"));
    QCOMPARE(view.priceVatText, QStringLiteral("цена/ДДС 815.20"));

    // 5. Sold after the sum is confirmed in leva; the items are locked from now on.
    view.selectDocument(0, offer);
    ui.answers << true;
    commands.mnuMarkAsSold1Click();
    QCOMPARE(ui.questions.last(),
             QStringLiteral("След като отбележите системата като продадена, няма да можете да правите "
                            "промени в нея. \n\rМоля прегледайте и потвърдете цената от 679.33 BGN без ДДС "
                            "(за плащане 815.20 BGN с ДДС)"));
    QCOMPARE(td.QueryList(QStringLiteral("SELECT FSALE, PAYCURR, PAYSUM FROM DOC WHERE ID=%1").arg(offer), false).texts,
             (QStringList{"1", "BGN", "679.33"}));
    QCOMPARE(view.docs[0]->currentItem()->text(6), QStringLiteral("продадена"));
    addElementToDocument(td, view, priceRow(td, QStringLiteral("USB флаш памет 64GB")));
    QCOMPARE(ui.messages, QStringList{"Тази система е отбелязана като продадена, не можете да правите промени"});
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM ITEM WHERE DOCID=%1").arg(offer)).toInt(), 2);

    // 6. The invoice: next number, today's date, the duplicate check, then the print.
    ui.messages.clear();
    popupSeen = false;
    DocTotals totals;
    whenDialog<TpopupDoc>(
        [&](TpopupDoc* dialog) {
            ui.answers << true;
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnCaption102")), Qt::LeftButton);
            totals = dialog->record()->totals;
            QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("rxbN13"))->text(), QString::number(nextInvoice));
            QCOMPARE(dialog->items().size(), 2);
            dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        },
        &popupSeen);
    view.docs[0]->setFocus();
    commands.mnuEditDoc1Click();
    QVERIFY(popupSeen);
    QCOMPARE(ui.questions.last(),
             QStringLiteral("Да се създаде ли фактура с номер %1 / %2 ?").arg(nextInvoice).arg(today()));
    QCOMPARE(ui.messages, QStringList{QStringLiteral("Печат на документ с код 102")});
    QCOMPARE(td.QueryList(QStringLiteral("SELECT NINV, DINV FROM DOC WHERE ID=%1").arg(offer), false).texts,
             (QStringList{QString::number(nextInvoice), today()}));
    QCOMPARE(view.docs[0]->currentItem()->text(6), QStringLiteral("%1").arg(nextInvoice, 10, 10, QLatin1Char('0')));

    // The totals every paper prints: net 679.33075 leva, VAT 20 %.
    const QList<double> amounts{totals.bgl,   totals.dds,   totals.all,   totals.bgl20, totals.dds20,
                                totals.all20, totals.bgl80, totals.dds80, totals.all80};
    const QList<double> expected{679.33, 135.87, 815.20, 135.87, 27.17, 163.04, 543.46, 108.69, 652.15};
    for (int i = 0; i < amounts.size(); ++i)
        QVERIFY2(qAbs(amounts.at(i) - expected.at(i)) < 1e-9, qPrintable(QString::number(amounts.at(i), 'f', 10)));
    QCOMPARE(totals.slovom, QStringLiteral("осемстотин и петнадесет лева и 20 ст."));
    QCOMPARE(totals.slovom20, QStringLiteral("сто шестдесет и три лева и 04 ст."));
    QCOMPARE(totals.slovom80, QStringLiteral("шестстотин петдесет и два лева и 15 ст."));
    QVERIFY(ui.errors.isEmpty());
    QVERIFY(ui.unanswered.isEmpty());
}

QTEST_MAIN(TestTypicalSale)

#include "tst_typicalsale.moc"
