#pragma once

#include "maintenance/credentials.h"

#include <QString>

#include <functional>

// One run of the Firebird backup or restore service, or the one that brings a
// database that a failed restore left shut down back online.
struct ServiceJob {
    enum class Action { Backup, Restore, Online };
    Action action = Action::Backup;
    QString serviceManager; // "service_mgr" in-process, "host:service_mgr" on a server
    QString database;       // the database the service reads, or creates on a restore
    QString backupFile;
    bool replace = false; // restore over an existing database (used only on a server)
    // A backup that reports every table it writes and the rows it wrote of each.
    bool verbose = false;
};

// What the helper of a backup does besides the service run: it reads the tables and
// the size of `countDatabase` before the run, takes the row counts from the service's
// report, hashes the file as the service writes it and writes the manifest to
// `manifest` (see RunBackupWithManifest). Nothing when empty.
struct ManifestTask {
    QString manifest;
    QString countDatabase;
};

// Runs the job with this process's client library, each output line handed to
// `line`. Throws fb::Error with the service's own text. The embedded engine must not
// unload while its service thread still ends: this returns once that thread is gone
// (ten seconds at most), and a process that ran it calls ShutDownServiceEngine before
// it exits (see the qubctl "service" command).
void RunServiceHere(const ServiceJob& job, const ServiceCredentials& credentials,
                    const std::function<void(const QString&)>& line);
// Waits for the engine's threads to end and closes it; never throws. Afterwards the
// process exits normally, its clean-up and the leak check included.
void ShutDownServiceEngine();

// Runs the job in a helper process ("qubctl service ..."), where a crash of the engine
// cannot take this program down; the output lines go to the log and the user
// interface keeps processing events meanwhile. Empty text on success, else the reason.
// Success here only means the service reported no error; callers check the result.
// When the program is asked to end (StopSignal), a backup or a restore into a new
// database is stopped and gives the signal as its reason; one over a database finishes.
QString RunService(const ServiceJob& job, const ServiceCredentials& credentials, const ManifestTask& task = {});

// The helper program: qubctl beside this executable, in QUB_BIN_DIR, or in ../bin.
QString ServiceHelperProgram();

// The helper's command-line arguments for a job (credentials travel in its environment).
QStringList ServiceHelperArguments(const ServiceJob& job, const ManifestTask& task = {});
