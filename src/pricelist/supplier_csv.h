#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// One line of the supplier's CSV price list, classified. There is no quoting: fields
// are cut at each comma in turn, and a field with no comma after it is empty.
struct SupplierLine {
    enum Kind { Blank, Group, Element };
    Kind kind = Blank;
    QString title; // group: the line without asterisks, trimmed; may be empty
    QString name; // element: first field, trimmed
    QString price1; // element: second field as written
    QString price2; // element: third field as written
};

// Trims blanks and control characters, then deletes every ", , ," run.
QString CleanSupplierLine(const QString& line);
SupplierLine ParseSupplierLine(const QString& line);
// A price field: decimal point, blanks around it ignored; nothing when not a finite number.
std::optional<double> ParseSupplierPrice(const QString& field);
// The numbered group text: the counter with at least two digits, a colon, the title.
QString NumberedGroupText(int counter, const QString& title);

// The file's lines (CR LF or LF), decoded from Windows-1251; nothing when the file
// cannot be read, with the reason in error.
std::optional<QStringList> ReadSupplierFile(const QString& path, QString* error = nullptr);
