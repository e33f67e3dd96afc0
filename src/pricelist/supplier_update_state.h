#pragma once

#include <QString>

// What the program remembers about supplier updates between and during runs.
struct SupplierUpdateState {
    // An update is running; a second start is refused.
    bool UpdateBusy = false;
    // Raw header text of the latest download of this run; empty before the first.
    QString LastResponseHeaders;
    // Non-empty group lines met so far in the running import.
    int GroupCounter = 0;
    // Numbered text ("01:" style) of the latest group line.
    QString CurrentGroupText;
    // Name of the element line in hand; emptied on group lines.
    QString CurrentElementName;
};

// The program's one record of it: an update runs once per process, whatever the
// connection.
SupplierUpdateState& SupplierUpdateProgress();
