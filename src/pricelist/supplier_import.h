#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

class Td;

// How a supplier update ended; the batch program turns it into its exit status.
enum class SupplierUpdateOutcome {
    Imported,        // the new version is committed
    Refused,         // another update was running
    UnknownSupplier, // a supplier key other than "most"
    NoConnection,    // the download failed or the server did not answer 200
    NoDate,          // the list could not be dated
    Declined,        // the user answered No
    NoPriceLines,    // the list holds no line with a price: refused, nothing changed
    Failed,          // the import stopped part-way and was rolled back
};

struct SupplierUpdateOptions {
    // Folder of "most.csv" and "most.csv.tag"; empty means the side-file folder.
    QString directory;
    // Server and path for this run only; empty takes CONFIG "update" and the defaults.
    QString host;
    QString urlPath;
    // A download that makes no progress for this long is abandoned as no connection.
    int stallTimeoutMs = 60000;
    // The main window's colour and price-list tree reload, after every import.
    std::function<void()> refresh;
};

// The server of the supplier's list when CONFIG "update" "mostServer" is empty.
extern const char* const kDefaultMostServer;
extern const char* const kDefaultMostTarget;

// Guard and settings, then DownloadPriceList. False only when refused because an
// update is running. The supplier key must be "most".
bool StartOnlineUpdate(Td& td, const QString& supplierKey, const SupplierUpdateOptions& options = {},
                       SupplierUpdateOutcome* outcome = nullptr);
// The same import from a file the user chose, dated by the file's modification time.
bool StartFileUpdate(Td& td, const QString& path, const SupplierUpdateOptions& options = {},
                     SupplierUpdateOutcome* outcome = nullptr);

// Download into localPath (and localPath + ".tag"), keep the headers in the update
// state, then import; a failed download changes nothing in the database.
SupplierUpdateOutcome DownloadPriceList(Td& td, const QString& host, const QString& urlPath, const QString& localPath,
                                        const SupplierUpdateOptions& options);

enum class DownloadResult { Ok, NoConnection, NotSaved };
// One GET; the header text always goes to the ".tag" file, the body replaces
// localPath only when the server answered 200 and the whole body arrived.
DownloadResult HttpGetToFile(const QString& host, const QString& urlPath, const QString& localPath, QString* headerText,
                             int stallTimeoutMs = 60000);

// Newest stored MOST time stamp; ZeroDateTime() when there is none.
QDateTime CurrentSupplierListDate(Td& td);
// The Last-Modified date-time as the server wrote it (GMT, not converted); ZeroDateTime()
// when it cannot be read.
QDateTime LastModifiedDate(const QString& headerText);
QDateTime LastModifiedDate(Td& td);

// Confirmation, then the import of the file as the MOST version of newDate, all or
// nothing; a list without a single price line is refused before anything is asked or
// deleted. Lines that cannot be stored are skipped, each named in the log, and one
// summary tells the counts at the end. The caller holds the busy flag. host names the server in the message
// about an undated list.
SupplierUpdateOutcome ImportSupplierCsv(Td& td, const QString& path, const QDateTime& newDate, const QString& host,
                                        const std::function<void()>& refresh = {});

// Day zero of the old calendar, 30.12.1899 00:00:00: "no date".
QDateTime ZeroDateTime();
bool IsZeroDateTime(const QDateTime& value);
