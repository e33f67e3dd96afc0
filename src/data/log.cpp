#include "data/log.h"

#include "data/process.h"
#include "data/format.h"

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
    if (!file.open(QIODevice::Append | QIODevice::WriteOnly))
        return;
    file.write(line.toUtf8());
}
