#include "app/ui/form_main.h"
#include "scripted_interaction.h"
#include "testdb.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>
#include <QtTest>

class TestFormMain : public QObject {
    Q_OBJECT
private slots:
    void debugLayout();
};

void TestFormMain::debugLayout()
{
    TestDb db(true);
    Td& td = db.open();
    ScriptedInteraction ui;
    TmainForm form(td);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTreeView* t = form.cxDBTL0;
    for (int i = 0; i < 6; ++i)
        qDebug() << i << t->isColumnHidden(i) << t->header()->sectionSize(i) << t->header()->sectionViewportPosition(i);
    qDebug() << t->viewport()->width() << t->header()->offset() << t->horizontalScrollBar()->value() << t->horizontalScrollBar()->maximum();
}

QTEST_MAIN(TestFormMain)
#include "tst_form_main.moc"
