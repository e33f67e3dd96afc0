#pragma once

#include <QString>

// The one place that decides where the program keeps its own files: the log, the default
// database, backups, the downloaded supplier list, report templates and the picture.
//
// Run from a folder it may write to (the build folder), they sit beside the executable.
// Installed (the executable's folder is not writable, or it is an install tree with the
// shared data in ../share/qub), they live in the user's data folder of the program,
// ~/.local/share/qub, which is created on first use. qub and qubctl share it.
QString SideFileFolder();

// A file of that name in the side-file folder, e.g. "most.csv", "00000101.frx".
QString SideFilePath(const QString& name);

// True when the side files live in the user's data folder.
bool SideFilesInUserFolder();

// The user's documents folder (XDG_DOCUMENTS_DIR, else ~/Documents), where the files the
// user keeps (exported papers, backups) are proposed; the home folder when there is none.
QString DocumentsFolder();

// Where the installed shared data would be (default templates), whether or not it exists.
QString SharedDataFolder();
