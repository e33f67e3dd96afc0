#pragma once

// A stand-in for the main window's document pane: the four lists filled by
// FillListView from the program's own statements and figures (documents/document_lists.h),
// the current document, the active tab and the status-bar change figure, for driving the
// document commands headless.

#include "data/td.h"
#include "data/ui/listview.h"
#include "documents/document_lists.h"
#include "documents/ui/document_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <memory>

class DocumentTestView final : public DocumentView {
public:
    explicit DocumentTestView(Td& td) : m_td(td)
    {
        auto* layout = new QHBoxLayout(&window);
        for (int type = 0; type < 2; ++type) {
            auto* column = new QVBoxLayout;
            docs[type] = new QTreeWidget(&window);
            docs[type]->setObjectName(QStringLiteral("lvDoc%1").arg(type + 1));
            items[type] = new QTreeWidget(&window);
            items[type]->setObjectName(QStringLiteral("lvItem%1").arg(type + 1));
            SetupListView(docs[type]);
            SetupListView(items[type]);
            column->addWidget(docs[type]);
            column->addWidget(items[type]);
            layout->addLayout(column);
            QObject::connect(docs[type], &QTreeWidget::itemSelectionChanged, &window, [this, type] {
                const QList<QTreeWidgetItem*> rows = docs[type]->selectedItems();
                if (rows.isEmpty())
                    return;
                m_current = rows.first()->text(0).toInt();
                showDocumentItems(items[type], m_current, 0);
            });
        }
        window.resize(900, 600);
    }

    // Shows the window and makes it active, so that lists can take the focus.
    bool showActive()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    void loadDocumentList(int type)
    {
        FillListView(m_td, docs[type], DocumentListSql(type, QString(), QDate(), QDate()));
        const int n = docs[type]->topLevelItemCount();
        if (n > 0) {
            docs[type]->setCurrentItem(docs[type]->topLevelItem(n - 1));
            docs[type]->setFocus();
        }
    }

    // Selects a document row and puts the focus on its list, as a click does (a closed
    // dialog may have left the window inactive).
    void selectDocument(int type, int id)
    {
        showActive();
        for (int i = 0; i < docs[type]->topLevelItemCount(); ++i)
            if (docs[type]->topLevelItem(i)->text(0).toInt() == id)
                docs[type]->setCurrentItem(docs[type]->topLevelItem(i));
        docs[type]->setFocus();
    }

    void selectItem(int type, int itemId)
    {
        showActive();
        for (int i = 0; i < items[type]->topLevelItemCount(); ++i)
            if (items[type]->topLevelItem(i)->text(0).toInt() == itemId)
                items[type]->setCurrentItem(items[type]->topLevelItem(i));
        items[type]->setFocus();
    }

    int currentDocId() const override { return m_current; }
    void setCurrentDocId(int id) override { m_current = id; }
    int docType() const override { return m_type; }

    int refreshDocumentRow(int type, int id) override
    {
        ++refreshes;
        if (type != 0 && type != 1)
            return id;
        if (id == -1)
            id = NewestDocumentId(m_td, type);
        const QStringList values = DocumentRowTexts(m_td, type, id);
        QTreeWidget* list = docs[type];
        const QList<QTreeWidgetItem*> selected = list->selectedItems();
        QTreeWidgetItem* row = selected.isEmpty() ? nullptr : selected.first();
        if (row && row->text(0) == QString::number(id)) {
            row->setText(0, values.value(0));
            for (int i = 0; i < values.size(); ++i)
                row->setText(i + 1, values.at(i));
        } else {
            row = new QTreeWidgetItem;
            row->setText(0, values.value(0));
            for (int i = 0; i < values.size(); ++i)
                row->setText(i + 1, values.at(i));
            list->addTopLevelItem(row);
            list->setCurrentItem(row);
            list->scrollToItem(row);
            list->setFocus();
        }
        return id;
    }

    void showDocumentItems(QTreeWidget* list, int docId, int itemId) override
    {
        m_current = docId;
        list->clear();
        if (docId == 0)
            return;
        FillListView(m_td, list, DocumentItemsSql(DocumentType(m_td, docId), docId));
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0).toInt() == itemId)
                list->setCurrentItem(list->topLevelItem(i));
        // The main window's status-bar figures.
        const StatusBarTotals totals = ComputeDocumentTotals(m_td, docId);
        priceText = totals.net;
        priceVatText = totals.gross;
        m_change = totals.change;
    }

    QTreeWidget* documentList() const override { return m_type < 2 ? docs[m_type] : nullptr; }
    QTreeWidget* itemList() const override { return m_type < 2 ? items[m_type] : nullptr; }
    QList<QTreeWidget*> documentLists() const override { return {docs[0], docs[1]}; }
    QList<QTreeWidget*> itemLists() const override { return {items[0], items[1]}; }
    // The change of the final price at today's rate as the status bar shows it (panel 3).
    QString priceChangeText() const { return m_change; }
    QWidget* dialogParent() const override { return const_cast<QWidget*>(&window); }

    void setDocType(int type) { m_type = type; }

    QWidget window;
    QTreeWidget* docs[2] = {};
    QTreeWidget* items[2] = {};
    QString priceText, priceVatText;
    int refreshes = 0;

private:
    Td& m_td;
    int m_current = 0;
    int m_type = 0;
    QString m_change;
};

// Types text of any script into a widget, key by key, as the user would.
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Runs `act` on the next modal dialog of type T once it is shown (act must close it).
// Gives up after a few seconds; `seen` tells whether the dialog came.
template <class T> void whenDialog(std::function<void(T*)> act, bool* seen = nullptr)
{
    if (seen)
        *seen = false;
    // Owned by the application, so that a wait the test outlived still ends with it.
    auto* timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, act, seen] {
        T* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            if (clock->elapsed() > 5000) {
                timer->stop();
                timer->deleteLater();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        if (seen)
            *seen = true;
        QPointer<T> guard(dialog);
        act(dialog);
        // A failed check inside act must not leave the dialog waiting for ever.
        if (guard && guard->isVisible())
            guard->reject();
    });
    timer->start(10);
}
