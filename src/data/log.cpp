#include "data/log.h"

#include "data/format.h"
#include "data/process.h"
#include "db/fb.h"

#include <QDateTime>
#include <QFile>

void WriteLog(const QString& message, bool timed)
{
    QString line = FormatDateTime(QDateTime::currentDateTime()) + QLatin1Char(' ');
    if (timed) {
        const std::uint32_t now = TickCount();
        line += QString::number(now - LastLogTick) + QLatin1Char(' ');
        LastLogTick = now;
    }
    line += message + QStringLiteral("\r\n");
    if (LogFileName.isEmpty())
        return;
    QFile file(LogFileName);
    // The log holds failed statements with customers' data: for the owner only.
    if (!file.open(QIODevice::Append | QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return;
    // A log made before (or by hand) is narrowed once.
    static QString narrowed;
    if (narrowed != LogFileName) {
        narrowed = LogFileName;
        if (file.permissions() &
            (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther))
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    file.write(line.toUtf8());
}

namespace {

void logLayerError(const QString& text) noexcept
{
    try {
        WriteLog(text);
    } catch (...) {
        // The log is the last resort: nothing is left to tell it to.
    }
}

// The database layer, below the log, reports what it has to swallow here.
const bool layerErrorsLogged = (fb::SetErrorSink(logLayerError), true);

} // namespace

QString ErrorText(const std::exception& e)
{
    if (const auto* error = dynamic_cast<const fb::Error*>(&e))
        return error->message();
    return QString::fromUtf8(e.what());
}

void LogError(const QString& what, const std::exception& e) noexcept
{
    try {
        WriteLog(what + QStringLiteral(": ") + ErrorText(e));
    } catch (...) {
        // The log is the last resort: nothing is left to tell it to.
    }
}
