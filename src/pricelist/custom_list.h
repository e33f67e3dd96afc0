#pragma once

#include <QString>
#include <QStringList>

class Td;

// One element of the shop's own list (NN 0) as the element dialog edits it.
struct CustomElement {
    int id = -1;         // PL row of the element; -1 for a new one
    int textId = 0;      // its TXT row (LVL 3)
    int groupId = 0;     // PL row of its group node
    int groupTextId = 0; // the group's TXT row (LVL 1)
    QString group;
    QString name;
    // Prices as typed: leva, euro, dollars, net of VAT.
    QString p1;
    QString p2;
    QString p3;
};

// True for an empty text, a lone "." and any plain decimal number with a point.
bool IsNumberText(const QString& text);

// A price box's text as it is stored: an empty box or a lone "." is 0.
bool PriceFromText(const QString& text, double* value);

// The group names of the custom list, for the group drop-down.
QStringList CustomGroupTexts(Td& td);

// Loads an element; what cannot be read stays 0 or empty.
CustomElement LoadCustomElement(Td& td, int id);

// Writes an element: its prices, then its name and group, each text looked up
// (letter case ignored) before a new one is inserted; all of it or, when any step
// fails or a price is not a number, nothing (false). A new element gets its id.
bool SaveCustomElement(Td& td, CustomElement& element);

// The parent row of a PL row; 0 when unknown.
int PriceListParentId(Td& td, int id);
// Deletes one PL row; its text stays for the cleanup.
bool DeletePriceListRow(Td& td, int id);
