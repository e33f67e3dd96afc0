#pragma once

#include <QString>
#include <QVariantMap>

class Td;

// Items of every document type whose component name, note or serial number holds
// `text` (upper case on both sides), newest document first. Columns: item ID,
// document ID "ID", "ДАТА", "КОМПОНЕНТ", "ЗАБЕЛЕЖКА", "СЕРИЕН #".
QString SearchSql(const QString& text);

// The document that holds a found item with its customer: the document's columns by
// name and every customer column as CUST_<name>, null when the document has no
// customer. Empty for an unknown document. Throws fb::Error.
QVariantMap ReadSearchDocument(Td& td, int docId);
