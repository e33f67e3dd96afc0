#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A process of this machine that has a file open, as far as this user may look into
// other processes (/proc): one's own, or all of them for root.
struct FileHolder {
    enum Kind {
        DesktopProgram, // qub
        ServiceHelper,  // "qubctl service ...", the helper that runs a backup or restore
        BatchProgram,   // any other qubctl run
        Other,
    };
    qint64 pid = 0;
    QString program; // the executable's file name
    Kind kind = Other;
    // A helper whose program died (killed): nobody waits for its result any more.
    bool orphaned = false;
};

// The other processes that have `path` open (the file itself, by any name or link).
QList<FileHolder> ProcessesHolding(const QString& path);

// Waits up to `ms` while the only processes holding `path` are orphaned helpers, which
// a killed backup or restore leaves finishing for a moment. True when something other
// than such a helper still holds it at the end, or a helper outlived the wait.
bool WaitForOrphanedHelpers(const QString& path, int ms = 5000);

// Who holds a file, for a message: "the desktop program QUB, process 812" and the like;
// empty when nobody visible does. The second form is in the user's language.
QString HoldersInWords(const QList<FileHolder>& holders);
QString HoldersInBulgarian(const QList<FileHolder>& holders);

// The embedded engine's refusal of a database that another process has open.
bool IsDatabaseInUseError(const QString& engineText);
