#pragma once

#include <QString>

// Appends one line to the log beside the executable. Timed lines carry the
// milliseconds since the previous timed line. Never fails visibly.
void WriteLog(const QString& message, bool timed = false);
