/*
 * Starts a supplier price-list update, either by download or from a file the user picked, and
 * hands the file to ImportSupplierCsv. StartOnlineUpdate resolves the server and path, then
 * DownloadPriceList fetches them through HttpGetToFile. It keeps the response headers in the
 * shared update state so LastModifiedDate(td) can date the list, and it imports only after a
 * complete 200 answer was saved. StartFileUpdate dates the list by the file's modification time
 * instead. The busy flag and the headers both live in the one static state that
 * SupplierUpdateProgress returns.
 */
#include "pricelist/supplier_import.h"

#include "data/log.h"
#include "data/side_files.h"
#include "data/td.h"
#include "pricelist/http_get.h"
#include "pricelist/supplier_update_state.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

const char* const kDefaultMostServer = "www.most.bg";
const char* const kDefaultMostTarget = "/Pricelist/PricelistUSD.csv";

namespace {

// Set for the life of one update, cleared on every way out.
class BusyFlag {
public:
    // The destructor clears the flag, so every early return of the starting functions, and any
    // exception, frees it again.
    explicit BusyFlag(SupplierUpdateState& state) : m_state(state) { m_state.UpdateBusy = true; }
    ~BusyFlag() { m_state.UpdateBusy = false; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    SupplierUpdateState& m_state;
};

SupplierUpdateResult refusedAsBusy()
{
    return {SupplierUpdateOutcome::Refused,
            {{Notice::Kind::Message, QStringLiteral("Някакъв ъпдейт вече тече, отказвам се")}}};
}

QString fileDirectory(const SupplierUpdateOptions& options)
{
    return options.directory.isEmpty() ? SideFileFolder() : options.directory;
}

// An explicit override wins, then CONFIG "update" keyword, then the built-in default; an empty
// CONFIG value counts as unset.
QString settingOr(Td& td, const QString& override, const QString& keyword, const char* fallback)
{
    if (!override.isEmpty())
        return override;
    const QString value = td.ConfigGet(QStringLiteral("update"), keyword);
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

} // namespace

SupplierUpdateResult StartOnlineUpdate(Td& td, const QString& supplierKey, const SupplierUpdateOptions& options)
{
    // Checked before the BusyFlag exists: a refused call must not construct one, or its destructor
    // would clear the flag of the update still running.
    if (SupplierUpdateProgress().UpdateBusy)
        return refusedAsBusy();
    BusyFlag busy(SupplierUpdateProgress());
    if (supplierKey != QLatin1String("most"))
        return {SupplierUpdateOutcome::UnknownSupplier,
                {{Notice::Kind::Message, QStringLiteral("кво кво ? ") + supplierKey}}};
    const QString host = settingOr(td, options.host, QStringLiteral("mostServer"), kDefaultMostServer);
    const QString urlPath = settingOr(td, options.urlPath, QStringLiteral("mostTarget"), kDefaultMostTarget);
    const QString localPath = fileDirectory(options) + QStringLiteral("/most.csv");
    return DownloadPriceList(td, host, urlPath, localPath, options);
}

SupplierUpdateResult StartFileUpdate(Td& td, const QString& path, const SupplierUpdateOptions& options)
{
    if (SupplierUpdateProgress().UpdateBusy)
        return refusedAsBusy();
    BusyFlag busy(SupplierUpdateProgress());
    const QFileInfo file(path);
    if (!file.isFile())
        return {SupplierUpdateOutcome::Failed, {{Notice::Kind::Message, QStringLiteral("Няма такъв файл: ") + path}}};
    // A file carries no other date. Versions are stamped in GMT like the server's
    // Last-Modified, in whole seconds.
    const QDateTime modified = file.lastModified().toUTC();
    // Drops the fraction of a second, so 10:15:30.742 becomes 10:15:30, the same whole-second form
    // a Last-Modified header gives.
    const QDateTime date(modified.date(),
                         QTime(modified.time().hour(), modified.time().minute(), modified.time().second()), Qt::UTC);
    return ImportSupplierCsv(td, path, date, file.fileName(), options);
}

SupplierUpdateResult DownloadPriceList(Td& td, const QString& host, const QString& urlPath, const QString& localPath,
                                       const SupplierUpdateOptions& options)
{
    if (options.progress)
        options.progress(QStringLiteral("Моля изчакайте, свързвам се с ") + host);
    const Download download = HttpGetToFile(host, urlPath, localPath, options.stallTimeoutMs);
    // Stored before any check, so the LastModifiedDate(td) call below reads this very response
    // rather than an earlier one.
    SupplierUpdateProgress().LastResponseHeaders = download.headerText;
    if (options.progress)
        options.progress({});
    SupplierUpdateResult result;
    if (!download.error.isEmpty())
        result.notices.append({Notice::Kind::Error, download.error});
    // The outcome keeps its default Failed, and the only notice is the save error.
    if (download.result == DownloadResult::NotSaved)
        return result;
    // An incomplete download gets both its error notice and the no-connection message; a non-200
    // answer has no error text, so only the no-connection message.
    if (download.result != DownloadResult::Ok || download.headerText.isEmpty()) {
        result.outcome = SupplierUpdateOutcome::NoConnection;
        result.notices.append({Notice::Kind::Message, QStringLiteral("Няма връзка с ") + host});
        return result;
    }
    return ImportSupplierCsv(td, localPath, LastModifiedDate(td), host, options);
}

Download HttpGetToFile(const QString& host, const QString& urlPath, const QString& localPath, int stallTimeoutMs)
{
    const HttpResponse response = HttpGet(host, urlPath, stallTimeoutMs);
    Download download;
    download.headerText = response.headerText;
    // The header file tells what the server answered, whatever it was.
    QFile tag(localPath + QStringLiteral(".tag"));
    // If the tag file cannot be opened, nothing is written and the download goes on regardless.
    if (tag.open(QIODevice::WriteOnly | QIODevice::Truncate))
        tag.write(response.headerText.toLatin1() + "\r\n");
    tag.close();

    if (!response.complete) {
        WriteLog(QStringLiteral("MOST download failed: ") + response.error);
        download.error = QStringLiteral("Could not retrieve data");
        return download;
    }
    // An error page must never take the place of the price list.
    if (response.status != 200) {
        WriteLog(QStringLiteral("MOST download answered: ") +
                 response.headerText.section(QStringLiteral("\r\n"), 0, 0));
        return download;
    }
    // QSaveFile writes to a temporary file and replaces localPath only on commit(), so a failed
    // write leaves the previous list in place.
    QSaveFile body(localPath);
    if (!body.open(QIODevice::WriteOnly) || body.write(response.body + "\r\n") < 0 || !body.commit()) {
        download.result = DownloadResult::NotSaved;
        download.error = QStringLiteral("Не мога да запиша ") + localPath + QStringLiteral(": ") + body.errorString();
        return download;
    }
    download.result = DownloadResult::Ok;
    return download;
}

SupplierUpdateState& SupplierUpdateProgress()
{
    // A function-local static: one state shared by every caller, built on the first call.
    static SupplierUpdateState state;
    return state;
}
