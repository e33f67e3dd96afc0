#pragma once

#include <QString>

// Where a database name points: a local file opened in-process, or a database on a
// Firebird server ("host:path", "host/port:path" or "host:alias").
struct DatabaseLocation {
    bool remote = false;
    QString host;     // the server with its port, e.g. "127.0.0.1/3051"
    QString database; // the absolute file, or the path or alias the server knows

    QString serviceManager() const;
    // The name a connection uses for another database at the same place.
    QString connectionName(const QString& otherDatabase) const;
};

DatabaseLocation LocateDatabase(const QString& name);
