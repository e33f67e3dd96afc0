#pragma once

#include <QString>

#include <exception>

// Appends one line to the log beside the executable. Timed lines carry the
// milliseconds since the previous timed line. Never fails visibly.
void WriteLog(const QString& message, bool timed = false);

// The text of an exception, read one way everywhere: the server's message of an
// fb::Error, what() as UTF-8 otherwise.
QString ErrorText(const std::exception& e);
// The one way a routine that must not throw records what it caught: what it was doing,
// and the exception's text. Never throws.
void LogError(const QString& what, const std::exception& e) noexcept;
