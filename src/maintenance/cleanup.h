#pragma once

#include <QList>
#include <QString>

class Td;

// One stored version of a price list, as the cleanup dialog lists it.
struct PriceListVersion {
    int listNumber = 0;
    QString text;          // label, blank, time stamp as yyyy-mm-dd hh:nn:ss
    bool proposed = false; // pre-checked for deletion
};

// Every version except those stamped like the newest supplier (MOST) version, by list
// and time stamp. A version is proposed when the one before it is of the same list and
// the same ten days of the same month (days 1-9, 10-19, 20-29, 30-31): the oldest of
// each such run stays. Errors reach the caller.
QList<PriceListVersion> PriceListVersions(Td& td);

// The newest supplier (MOST) version in the list's form ("MOST  yyyy-mm-dd hh:nn:ss"),
// left out of PriceListVersions; empty when none is stored. Errors reach the caller.
QString NewestSupplierVersionText(Td& td);
// Deletes the rows of every list stamped with the version's time stamp, committed.
bool DeletePriceListVersion(Td& td, const QString& versionText);

enum class OptimizeResult { Done, BackupFailed, RestoreFailed };

// Removes the texts nothing refers to any more and rebuilds the database by a quiet
// backup into the ".dbk" file beside the executable and a restore from it, then
// reopens the connection. A failed step leaves the database as it was, reopened.
OptimizeResult OptimizeDatabase(Td& td);
