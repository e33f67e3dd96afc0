#pragma once

#include <QString>

#include <functional>

// SIGTERM, SIGINT and SIGHUP as requests to end in order: a session that logs out or
// shuts down, Ctrl+C, a closed terminal. The handler only records the signal and wakes
// the event loop (a pipe watched by a socket notifier); the program ends its work at
// the next moment it looks, as its own close would.
//
// Installs the handlers. `onSignal`, when given, runs in the event loop for each signal.
void InstallStopSignals(const std::function<void(int signal)>& onSignal = {});

// The signal that asked this process to end; 0 when none did.
int StopSignal();

// "SIGTERM" and the like.
QString SignalName(int signal);

// The reason a piece of work gives when it stopped for the signal.
QString StoppedBySignalText();
