// A whole sale through the main window as the program builds it, on a fresh demo
// database: a new offer from the offers tab, elements from both price-list trees, an
// item edited, the sale confirmed in the payment currency, the invoice numbered today
// past a voided invoice that keeps its number, and the invoice printed to PDF with its totals in words.

#include "app/ui/form_main.h"
#include "app/ui/main_shell.h"
#include "data/amount_in_words.h"
#include "documents/invoice_register.h"
#include "documents/sequences.h"
#include "main_window_driver.h"
#include "printing/template_store.h"
#include "printing/ui/form_text.h"
#include "scripted_interaction.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>

namespace {

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

// Acts on the modal dialog of that object name as soon as it shows. A dialog the action
// leaves open is rejected, so a failed check cannot leave the test waiting for ever.
void onModal(const QString& name, std::function<void(QDialog*)> act, bool* seen)
{
    *seen = false;
    // Owned by the application, so that a wait the test outlived still ends with it.
    auto* timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog->objectName() != name) {
            if (clock->elapsed() > 10000)
                timer->deleteLater();
            return;
        }
        timer->stop();
        timer->deleteLater();
        *seen = true;
        QPointer<QDialog> guard(dialog);
        act(dialog);
        if (guard && guard->isVisible())
            guard->reject();
    });
    timer->start(10);
}

template <class T> T* child(QWidget* parent, const QString& name)
{
    T* found = parent->findChild<T*>(name);
    if (!found)
        qFatal("no %s", qPrintable(name));
    return found;
}

QAction* menuAction(QMenu* menu, const QString& name)
{
    for (QAction* a : menu->actions())
        if (a->objectName() == name)
            return a;
    qFatal("no menu item %s", qPrintable(name));
}

void clickTab(QTabWidget* tabs, int index)
{
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
}

// The window regains the focus a closed dialog had, so its lists take keys and clicks again.
bool activate(QWidget* w)
{
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

QString pdfText(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

QStringList row(Td& td, const QString& sql)
{
    return td.QueryList(sql, false).texts;
}

} // namespace

class TestSaleEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void typicalSale();
};

void TestSaleEndToEnd::typicalSale()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    // The report window takes a template file beside the program over the database's and
    // writes the one it used there: start and end without it.
    const QString templateFile = TemplateFileName(102, QCoreApplication::applicationDirPath());
    QFile::remove(templateFile);
    const auto removeTemplate = qScopeGuard([&] { QFile::remove(templateFile); });

    ScriptedInteraction ui;
    TestDb db(true);
    Td& td = db.open();

    // A void document keeps its invoice number: the sale gets the one after it.
    const int voided = LastInvoiceNumber(td) + 1;
    const int nextInvoice = voided + 1;
    td.db.execute(QStringLiteral("INSERT INTO DOC (DOCTYPE, DOCNUM, DOCDATE, DOCTEXT, DOCVOID, NINV, DINV) "
                                 "VALUES (0, 0, ?, 'анулирана', 1, ?, ?)"),
                  {QDate::currentDate(), voided, QDate::currentDate()});
    td.commitRetaining();

    MainShell shell(td);
    shell.start();
    TmainForm* w = shell.window();
    QVERIFY(QTest::qWaitForWindowActive(w));

    // 1. The offers tab lists the offers and makes the newest current.
    clickTab(control<QTabWidget>(*w, "PageDocType"), 1);
    QCOMPARE(w->docType(), 1);
    clickTab(control<QTabWidget>(*w, "PageDocType"), 0);
    QCOMPARE(w->docType(), 0);
    const int newestOffer = td.QueryValue(QStringLiteral("SELECT MAX(ID) FROM DOC WHERE DOCTYPE=0")).toInt();
    QTRY_COMPARE(w->currentDocId(), newestOffer);

    // 2. "Създай нова": a numbered offer, described and given a customer in the numbers dialog.
    const int nextDoc = LastDocNumber(td) + 1;
    const int nextOffer = LastOfferNumber(td) + 1;
    bool popupSeen = false, custSeen = false;
    onModal(
        QStringLiteral("popupDoc"),
        [&](QDialog* dialog) {
            QCOMPARE(child<QLineEdit>(dialog, "rxbN11")->text(), QString::number(nextDoc));
            QCOMPARE(child<QLineEdit>(dialog, "rxbN12")->text(), QString::number(nextOffer));
            auto* text = child<QLineEdit>(dialog, "rxBox18");
            text->selectAll();
            typeText(text, QStringLiteral("Офис система"));
            onModal(
                QStringLiteral("formCust"),
                [](QDialog* cust) {
                    child<QComboBox>(cust, "boxText")->setEditText(QStringLiteral("строй"));
                    auto* list = child<QTreeWidget>(cust, "ListView1");
                    QCOMPARE(list->topLevelItemCount(), 1);
                    list->setCurrentItem(list->topLevelItem(0));
                    child<QPushButton>(cust, "btnSelect")->click();
                },
                &custSeen);
            child<QToolButton>(dialog, "rxBox19Button")->click();
            child<QPushButton>(dialog, "btnOK")->click();
        },
        &popupSeen);
    menuAction(control<QMenu>(*w, "popDoc"), "mnuDocNew1")->trigger();
    QVERIFY(popupSeen && custSeen);
    const int offer = w->currentDocId();
    QVERIFY(offer > newestOffer);
    QTreeWidgetItem* offerRow = control<QTreeWidget>(*w, "lvDoc1")->currentItem();
    QVERIFY(offerRow);
    QCOMPARE(
        (QStringList{offerRow->text(0), offerRow->text(2), offerRow->text(3), offerRow->text(4), offerRow->text(5)}),
        (QStringList{QString::number(offer), QString::number(nextDoc), today(), "Офис система", "Стройинвест ЕООД"}));
    QCOMPARE(row(td, QStringLiteral("SELECT NOFF, DOFF, FSALE FROM DOC WHERE ID=%1").arg(offer)),
             (QStringList{QString::number(nextOffer), today(), "0"}));

    // 3. Elements from both trees, priced in dollars at today's rate (1.6625).
    QVERIFY(activate(w));
    control<QTreeView>(*w, "cxDBTL0")->expandAll();
    doubleClickNode(control<QTreeView>(*w, "cxDBTL0"),
                    findNode(control<QTreeView>(*w, "cxDBTL0")->model(), "Инсталиране на операционна система"));
    clickTab(control<QTabWidget>(*w, "PagePriceList"), 1);
    const QString lcd = QStringLiteral("LCD 24\" Dell P2422H IPS");
    QTRY_VERIFY(findNode(control<QTreeView>(*w, "cxDBTL1")->model(), lcd).isValid());
    doubleClickNode(control<QTreeView>(*w, "cxDBTL1"), findNode(control<QTreeView>(*w, "cxDBTL1")->model(), lcd));
    QCOMPARE(control<QTreeWidget>(*w, "lvItem1")->topLevelItemCount(), 2);
    QVERIFY(findRow(control<QTreeWidget>(*w, "lvItem1"), 3, "Инсталиране на операционна система"));
    QTreeWidgetItem* lcdRow = findRow(control<QTreeWidget>(*w, "lvItem1"), 3, lcd);
    QVERIFY(lcdRow);
    QCOMPARE(control<QTreeWidget>(*w, "lvItem1")->currentItem(), lcdRow);
    const int lcdItem = lcdRow->text(0).toInt();
    QCOMPARE(td.QueryList(QStringLiteral("SELECT KTPRC FROM ITEM WHERE DOCID=%1 ORDER BY ID").arg(offer), true).texts,
             (QStringList{"24.06", "192.28"}));
    // The window stores the line amount rounded to the stotinka: 192.28 x 1.6625 = 319.6655.
    QCOMPARE(row(td, QStringLiteral("SELECT KTQTY, KTRAT, KTBGL, WR1, WR2 FROM ITEM WHERE ID=%1").arg(lcdItem)),
             (QStringList{"1", "1.6625", "319.67", "24 месеца", "12 месеца"}));
    QCOMPARE(statusPanel(*w, 4), QStringLiteral("цена 359.67"));

    // 4. The item editor: two monitors.
    bool itemSeen = false;
    onModal(
        QStringLiteral("formItem"),
        [](QDialog* form) {
            auto* qty = child<QLineEdit>(form, "boxKTQTY");
            qty->selectAll();
            typeText(qty, QStringLiteral("2"));
            QCOMPARE(child<QLineEdit>(form, "boxKTBGL")->text(), QStringLiteral("639.33"));
            child<QPushButton>(form, "btnOK")->click();
        },
        &itemSeen);
    doubleClickRow(control<QTreeWidget>(*w, "lvItem1"), lcdRow);
    QVERIFY(itemSeen);
    QCOMPARE(row(td, QStringLiteral("SELECT KTQTY, KTPRC, KTBGL FROM ITEM WHERE ID=%1").arg(lcdItem)),
             (QStringList{"2", "192.28", "639.33"}));
    QCOMPARE(control<QTreeWidget>(*w, "lvItem1")->topLevelItemCount(), 2);
    QCOMPARE(control<QTreeWidget>(*w, "lvItem1")->currentItem()->text(0), QString::number(lcdItem));
    QCOMPARE(statusPanel(*w, 4), QStringLiteral("цена 679.33"));
    QCOMPARE(statusPanel(*w, 5), QStringLiteral("цена/ДДС 815.20"));

    // 5. Sold once the sum is confirmed in leva; the items are locked from then on.
    QVERIFY(activate(w));
    clickRow(control<QTreeWidget>(*w, "lvDoc1"), offerRow);
    QCOMPARE(w->currentDocId(), offer);
    ui.answers << true;
    menuAction(control<QMenu>(*w, "popDoc"), "mnuMarkAsSold1")->trigger();
    QCOMPARE(ui.questions.value(0),
             QStringLiteral("След като отбележите системата като продадена, няма да можете да правите "
                            "промени в нея. \n\rМоля прегледайте и потвърдете цената от 679.33 BGN без ДДС "
                            "(за плащане 815.20 BGN с ДДС)"));
    QCOMPARE(row(td, QStringLiteral("SELECT FSALE, PAYCURR, PAYSUM FROM DOC WHERE ID=%1").arg(offer)),
             (QStringList{"1", "BGN", "679.33"}));
    QCOMPARE(offerRow->text(6), QStringLiteral("продадена"));
    const QModelIndex cpu = findNode(control<QTreeView>(*w, "cxDBTL1")->model(), "CPU AMD Ryzen 5 7600 AM5 BOX");
    QVERIFY(cpu.isValid());
    doubleClickNode(control<QTreeView>(*w, "cxDBTL1"), cpu);
    QCOMPARE(ui.messages, QStringList{"Тази система е отбелязана като продадена, не можете да правите промени"});
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM ITEM WHERE DOCID=%1").arg(offer)).toInt(), 2);

    // 6. The numbers dialog: the invoice number button gives the next number and today's
    // date, and pressed again keeps it, saying why; the invoice caption then opens the
    // report window for the issued invoice without asking.
    ui.messages.clear();
    const QString pdf = db.dir() + "/invoice.pdf";
    QString opened;
    bool reportSeen = false;
    onModal(
        QStringLiteral("popupDoc"),
        [&](QDialog* dialog) {
            auto* number = child<QLineEdit>(dialog, "rxbN13");
            child<QToolButton>(dialog, "rxbN13Button")->click();
            QCOMPARE(number->text(), QString::number(nextInvoice));
            QCOMPARE(row(td, QStringLiteral("SELECT NINV, DINV FROM DOC WHERE ID=%1").arg(offer)),
                     (QStringList{QString::number(nextInvoice), today()}));
            child<QToolButton>(dialog, "rxbN13Button")->click();
            QCOMPARE(ui.messages, QStringList{IssuedNumberText(nextInvoice)});
            ui.messages.clear();
            QCOMPARE(number->text(), QString::number(nextInvoice));
            QCOMPARE(row(td, QStringLiteral("SELECT NINV, DINV FROM DOC WHERE ID=%1").arg(offer)),
                     (QStringList{QString::number(nextInvoice), today()}));

            onModal(
                QStringLiteral("formText"),
                [&](QDialog* report) {
                    auto* form = qobject_cast<TformText*>(report);
                    QVERIFY(form);
                    QCOMPARE(form->reportCode(), 102);
                    form->setFileOpener([&](const QString& path) {
                        opened = path;
                        return true;
                    });
                    ui.fileAnswers.enqueue(pdf);
                    child<QToolButton>(form, "btnPdf")->click();
                    child<QToolButton>(form, "btnExit")->click();
                },
                &reportSeen);
            QTest::mouseClick(child<QPushButton>(dialog, "btnCaption102"), Qt::LeftButton);
            QVERIFY(reportSeen);
            QCOMPARE(number->text(), QString::number(nextInvoice));
            child<QPushButton>(dialog, "btnOK")->click();
        },
        &popupSeen);
    doubleClickRow(control<QTreeWidget>(*w, "lvDoc1"), offerRow);
    QVERIFY(popupSeen && reportSeen);
    // The number was issued by the button: printing asks nothing more.
    QCOMPARE(ui.questions.size(), 1);
    QVERIFY(ui.messages.isEmpty());
    QCOMPARE(row(td, QStringLiteral("SELECT NINV, DINV, FSALE, PAYCURR, PAYSUM FROM DOC WHERE ID=%1").arg(offer)),
             (QStringList{QString::number(nextInvoice), today(), "1", "BGN", "679.33"}));
    QCOMPARE(control<QTreeWidget>(*w, "lvDoc1")->currentItem()->text(6),
             QStringLiteral("%1").arg(nextInvoice, 10, 10, QLatin1Char('0')));

    // The invoice as printed: number, date, customer, items, totals with 20 % VAT and the words.
    QCOMPARE(opened, pdf);
    const QString text = pdfText(pdf);
    const QString words = QStringLiteral("осемстотин и петнадесет лева и 20 ст.");
    QCOMPARE(AmountInWords(815.20), words);
    for (const QString& expected :
         {QStringLiteral("ФАКТУРА"), QStringLiteral("%1").arg(nextInvoice, 10, 10, QLatin1Char('0')), today(),
          QStringLiteral("Стройинвест ЕООД"), QStringLiteral("Инсталиране на операционна система"), lcd,
          QStringLiteral("639.33"), QStringLiteral("Данъчна основа 679.33 лв."),
          QStringLiteral("Начислен ДДС 135.87 лв."), QStringLiteral("Сума за плащане 815.20 лв."),
          QStringLiteral("Словом: ") + words})
        QVERIFY2(text.contains(expected), qPrintable(expected + " not in: " + text));
    QVERIFY2(ui.errors.isEmpty(), qPrintable(ui.errors.join(" | ")));
    QVERIFY2(ui.unanswered.isEmpty(), qPrintable(ui.unanswered.join(" | ")));
}

QTEST_MAIN(TestSaleEndToEnd)
#include "tst_sale_end_to_end.moc"
