#pragma once

#include <QString>

// The user and password of the backup and restore services: settings of the
// deployment, never stored in the database, shown or logged.
//   environment  QUB_SERVER_USER, QUB_SERVER_PASSWORD (they win over the file)
//   settings file  QUB_SETTINGS, else ~/.config/qub/qub.conf, with the lines
//                  ServerUser=... and ServerPassword=...; ignored unless only its
//                  owner may read it.
struct ServiceCredentials {
    QString user;     // default "sysdba"
    QString password; // no default; the embedded engine needs none
};

ServiceCredentials LoadServiceCredentials();

// Why the last LoadServiceCredentials passed over the settings file; empty when it did not.
QString IgnoredSettingsFileNote();

// The settings file looked at when QUB_SETTINGS is not set.
QString DefaultSettingsFile();
