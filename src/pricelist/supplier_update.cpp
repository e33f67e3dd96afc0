#include "pricelist/supplier_import.h"

#include "data/interaction.h"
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
    explicit BusyFlag(SupplierUpdateState& state) : m_state(state) { m_state.UpdateBusy = true; }
    ~BusyFlag() { m_state.UpdateBusy = false; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    SupplierUpdateState& m_state;
};

bool refuseWhenBusy(Td&, SupplierUpdateOutcome* outcome)
{
    if (!SupplierUpdateProgress().UpdateBusy)
        return false;
    ui().message(QStringLiteral("Някакъв ъпдейт вече тече, отказвам се"));
    if (outcome)
        *outcome = SupplierUpdateOutcome::Refused;
    return true;
}

QString fileDirectory(const SupplierUpdateOptions& options)
{
    return options.directory.isEmpty() ? SideFileFolder() : options.directory;
}

QString settingOr(Td& td, const QString& override, const QString& keyword, const char* fallback)
{
    if (!override.isEmpty())
        return override;
    const QString value = td.ConfigGet(QStringLiteral("update"), keyword);
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

} // namespace

bool StartOnlineUpdate(Td& td, const QString& supplierKey, const SupplierUpdateOptions& options,
                       SupplierUpdateOutcome* outcome)
{
    if (refuseWhenBusy(td, outcome))
        return false;
    BusyFlag busy(SupplierUpdateProgress());
    SupplierUpdateOutcome result = SupplierUpdateOutcome::UnknownSupplier;
    if (supplierKey != QLatin1String("most")) {
        ui().message(QStringLiteral("кво кво ? ") + supplierKey);
    } else {
        const QString host = settingOr(td, options.host, QStringLiteral("mostServer"), kDefaultMostServer);
        const QString urlPath = settingOr(td, options.urlPath, QStringLiteral("mostTarget"), kDefaultMostTarget);
        const QString localPath = fileDirectory(options) + QStringLiteral("/most.csv");
        result = DownloadPriceList(td, host, urlPath, localPath, options);
    }
    if (outcome)
        *outcome = result;
    return true;
}

bool StartFileUpdate(Td& td, const QString& path, const SupplierUpdateOptions& options, SupplierUpdateOutcome* outcome)
{
    if (refuseWhenBusy(td, outcome))
        return false;
    BusyFlag busy(SupplierUpdateProgress());
    SupplierUpdateOutcome result = SupplierUpdateOutcome::Failed;
    const QFileInfo file(path);
    if (!file.isFile()) {
        ui().message(QStringLiteral("Няма такъв файл: ") + path);
    } else {
        // A file carries no other date. Versions are stamped in GMT like the server's
        // Last-Modified, in whole seconds.
        const QDateTime modified = file.lastModified().toUTC();
        const QDateTime date(modified.date(),
                             QTime(modified.time().hour(), modified.time().minute(), modified.time().second()),
                             Qt::UTC);
        result = ImportSupplierCsv(td, path, date, file.fileName(), options.refresh);
    }
    if (outcome)
        *outcome = result;
    return true;
}

SupplierUpdateOutcome DownloadPriceList(Td& td, const QString& host, const QString& urlPath, const QString& localPath,
                                        const SupplierUpdateOptions& options)
{
    ShowSplash(QStringLiteral("Моля изчакайте, свързвам се с ") + host);
    QString headers;
    const DownloadResult result = HttpGetToFile(host, urlPath, localPath, &headers, options.stallTimeoutMs);
    SupplierUpdateProgress().LastResponseHeaders = headers;
    HideSplash();
    if (result == DownloadResult::NotSaved)
        return SupplierUpdateOutcome::Failed;
    if (result != DownloadResult::Ok || headers.isEmpty()) {
        ui().message(QStringLiteral("Няма връзка с ") + host);
        return SupplierUpdateOutcome::NoConnection;
    }
    return ImportSupplierCsv(td, localPath, LastModifiedDate(td), host, options.refresh);
}

DownloadResult HttpGetToFile(const QString& host, const QString& urlPath, const QString& localPath, QString* headerText,
                             int stallTimeoutMs)
{
    const HttpResponse response = HttpGet(host, urlPath, stallTimeoutMs);
    if (headerText)
        *headerText = response.headerText;
    // The header file tells what the server answered, whatever it was.
    QFile tag(localPath + QStringLiteral(".tag"));
    if (tag.open(QIODevice::WriteOnly | QIODevice::Truncate))
        tag.write(response.headerText.toLatin1() + "\r\n");
    tag.close();

    if (!response.complete) {
        WriteLog(QStringLiteral("MOST download failed: ") + response.error);
        ui().error(QStringLiteral("Could not retrieve data"));
        return DownloadResult::NoConnection;
    }
    // An error page must never take the place of the price list.
    if (response.status != 200) {
        WriteLog(QStringLiteral("MOST download answered: ") +
                 response.headerText.section(QStringLiteral("\r\n"), 0, 0));
        return DownloadResult::NoConnection;
    }
    QSaveFile body(localPath);
    if (!body.open(QIODevice::WriteOnly) || body.write(response.body + "\r\n") < 0 || !body.commit()) {
        ui().error(QStringLiteral("Не мога да запиша ") + localPath + QStringLiteral(": ") + body.errorString());
        return DownloadResult::NotSaved;
    }
    return DownloadResult::Ok;
}

SupplierUpdateState& SupplierUpdateProgress()
{
    static SupplierUpdateState state;
    return state;
}
