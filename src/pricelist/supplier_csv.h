#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

// One line of the supplier's CSV price list, classified. There is no quoting: fields
// are cut at each comma in turn, and a field with no comma after it is empty.
struct SupplierLine {
    enum Kind { Blank, Group, Element };
    Kind kind = Blank;
    QString title;  // group: the line without asterisks, trimmed; may be empty
    QString name;   // element: first field, trimmed
    QString price1; // element: second field as written
    QString price2; // element: third field as written
};

// Turns tabs into blanks and drops every other control character, trims blanks, then
// deletes every ", , ," run: a stray NUL or escape never reaches a stored name.
QString CleanSupplierLine(const QString& line);
SupplierLine ParseSupplierLine(const QString& line);
// A price field: decimal point, blanks around it ignored; nothing when not a finite number.
std::optional<double> ParseSupplierPrice(const QString& field);
// The largest price a list may give; a negative or larger one is a fault of the list.
constexpr double kMaxSupplierPrice = 99999999.99;
bool SupplierPriceInRange(double price);
// The numbered group text: the counter with at least two digits, a colon, the title.
QString NumberedGroupText(int counter, const QString& title);

// A text as the import stores it (the way SqlQuote has always written it).
QString SupplierStoredText(const QString& text);
// Why a text cannot be stored in TXT (a character outside Windows-1251, too long);
// empty when it can.
QString SupplierTextFault(const QString& storedText);

// The lines of a supplier file, each decoded on its own: a line that is valid UTF-8
// holding a multi-byte character is UTF-8, any other line Windows-1251 (one list may
// mix both); a leading UTF-8 byte-order mark is dropped; lines end at CR LF, LF or a
// lone CR.
QStringList SupplierFileLines(const QByteArray& bytes);
QString DecodeSupplierLine(QByteArrayView line);
// The file's lines as above; nothing when the file cannot be read, with the reason in error.
std::optional<QStringList> ReadSupplierFile(const QString& path, QString* error = nullptr);

// What each line of one list becomes, decided before anything is written so that a
// list with no price line is refused whole and the import and that check agree.
struct SupplierVerdict {
    enum Kind {
        Blank,    // nothing to do (also a group line with an empty title: the previous group goes on)
        Group,    // a group to store under groupText
        Element,  // a price row under the current group
        NameOnly, // the element's name enters the texts, no price row (reason says why)
        Skipped,  // nothing stored (reason says why, detail names the value)
    };
    Kind kind = Blank;
    SupplierLine line;
    QString groupText;  // Group: the numbered text
    QString storedText; // Group, NameOnly, Element: the group's or element's text as stored
    double price1 = 0;  // Element: the two prices
    double price2 = 0;
    QString reason; // NameOnly, Skipped: a short cause, the same for alike lines
    QString detail; // Skipped: the value that could not be stored
};

class SupplierListWalker {
public:
    SupplierVerdict next(const QString& rawLine);
    // The database refused the group just met: its elements go with it.
    void groupRefused() { m_group = RefusedGroup; }
    int groupCounter() const { return m_counter; }

private:
    enum GroupState { NoGroup, StoredGroup, RefusedGroup };
    GroupState m_group = NoGroup;
    int m_counter = 0;
};

// Whether any line gives a price row; stops at the first.
bool HasSupplierPriceLine(const QStringList& lines);
