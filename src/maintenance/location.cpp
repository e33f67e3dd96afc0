#include "maintenance/location.h"

#include <QFileInfo>

QString DatabaseLocation::serviceManager() const
{
    return remote ? host + QStringLiteral(":service_mgr") : QStringLiteral("service_mgr");
}

QString DatabaseLocation::connectionName(const QString& otherDatabase) const
{
    return remote ? host + QLatin1Char(':') + otherDatabase : otherDatabase;
}

DatabaseLocation LocateDatabase(const QString& name)
{
    DatabaseLocation loc;
    for (const char* scheme : {"inet://", "inet4://", "inet6://"}) {
        if (name.startsWith(QLatin1String(scheme))) {
            const QString rest = name.mid(qsizetype(qstrlen(scheme)));
            const qsizetype slash = rest.indexOf(QLatin1Char('/'));
            loc.remote = true;
            loc.host = rest.left(slash);
            loc.database = slash < 0 ? QString() : rest.mid(slash + 1);
            return loc;
        }
    }
    // "host:..." has its colon after at least two characters and no slash before it;
    // a path that starts with "/" is always a local file.
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (!name.startsWith(QLatin1Char('/')) && colon > 1) {
        loc.remote = true;
        loc.host = name.left(colon);
        loc.database = name.mid(colon + 1);
        return loc;
    }
    loc.database = QFileInfo(name).absoluteFilePath();
    return loc;
}
