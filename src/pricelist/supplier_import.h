#pragma once

#include "data/outcome.h"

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

// How an update ended and what the user is to be told, in order.
struct SupplierUpdateResult {
    SupplierUpdateOutcome outcome = SupplierUpdateOutcome::Failed;
    QList<Notice> notices;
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
    // The answer to the confirmation naming both lists' dates; without one nothing is
    // imported (Declined).
    Confirm confirm;
    // The please-wait window while the list downloads and imports.
    Progress progress;
};

// The server of the supplier's list when CONFIG "update" "mostServer" is empty.
extern const char* const kDefaultMostServer;
extern const char* const kDefaultMostTarget;

// Guard and settings, then DownloadPriceList; Refused when an update is running. The
// supplier key must be "most".
SupplierUpdateResult StartOnlineUpdate(Td& td, const QString& supplierKey, const SupplierUpdateOptions& options = {});
// The same import from a file the user chose, dated by the file's modification time.
SupplierUpdateResult StartFileUpdate(Td& td, const QString& path, const SupplierUpdateOptions& options = {});

// Download into localPath (and localPath + ".tag"), keep the headers in the update
// state, then import; a failed download changes nothing in the database.
SupplierUpdateResult DownloadPriceList(Td& td, const QString& host, const QString& urlPath, const QString& localPath,
                                       const SupplierUpdateOptions& options);

enum class DownloadResult { Ok, NoConnection, NotSaved };
struct Download {
    DownloadResult result = DownloadResult::NoConnection;
    QString headerText; // as the server sent it; empty without an answer
    QString error;      // what to tell the user when the body could not be had; may be empty
};
// One GET; the header text always goes to the ".tag" file, the body replaces
// localPath only when the server answered 200 and the whole body arrived.
Download HttpGetToFile(const QString& host, const QString& urlPath, const QString& localPath,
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
// summary tells the counts at the end. The caller holds the busy flag. host names the
// server in the message about an undated list. Never throws.
SupplierUpdateResult ImportSupplierCsv(Td& td, const QString& path, const QDateTime& newDate, const QString& host,
                                       const SupplierUpdateOptions& options = {});

// Day zero of the old calendar, 30.12.1899 00:00:00: "no date".
QDateTime ZeroDateTime();
bool IsZeroDateTime(const QDateTime& value);
