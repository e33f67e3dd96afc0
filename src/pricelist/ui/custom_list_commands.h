#pragma once

#include <QObject>

class CustomListView;
class QAction;
class QMenu;
class Td;

// The custom tree's popup commands "Добавяне" (Ins), "Редактиране" (F2) and
// "Изтриване" (Del). The actions go into the popup menu and onto the tree, so their
// keys work while the tree has the focus.
class CustomListCommands : public QObject {
    Q_OBJECT
public:
    CustomListCommands(Td& td, CustomListView& view, QMenu* popup, QObject* parent = nullptr);

    QAction* CreateElement1;
    QAction* Changeelement1;
    QAction* DeleteElement1;

public slots:
    void CreateElement1Click();
    void Changeelement1Click();
    void DeleteElement1Click();

private:
    Td& m_td;
    CustomListView& m_view;
};
