#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <map>

class Td;

// Parsed options of one command: "--name value" pairs, "--flag" switches and the
// remaining positional arguments.
struct CommandLine {
    std::map<QString, QString> options;
    QStringList flags;
    QStringList positional;

    bool has(const QString& flag) const { return flags.contains(flag); }
    QString option(const QString& name, const QString& fallback = {}) const
    {
        const auto it = options.find(name);
        return it == options.end() ? fallback : it->second;
    }
};

// A command returns the exit status; a failure prints one line on standard error.
using CommandHandler = std::function<int(const CommandLine&)>;

// What a command accepts. Anything else (an unknown option, an option without its value,
// more positional arguments than maxPositional) prints the usage and gives 2 before the
// command runs.
struct CommandInfo {
    QString usage;
    QStringList valueOptions; // options that take a value: "--database"
    QStringList flagOptions;  // switches: "--demo"
    int maxPositional = 0;
    CommandHandler run;
    // Laying out text needs the GUI application object (drawn offscreen, no display).
    bool needsGui = false;
};

// Commands register themselves from their own files.
void RegisterCommand(const QString& name, CommandInfo info);
// Unknown commands and arguments the command does not accept print the usage and give 2.
int RunCommand(const QString& name, const QStringList& args);
bool CommandNeedsGui(const QString& name);
QString UsageText();
// Prints "qubctl: <text>" on standard error and gives 1.
int Fail(const QString& text);
// The database named by --database, or the default one beside the programs.
QString DatabaseOption(const CommandLine& cl);
// Opens the database named by --database for a command, with the user and password of
// ISC_USER and ISC_PASSWORD (a server needs them); what the opening has to say goes to
// standard error. False when it did not open.
bool OpenCommandDatabase(Td& td, const CommandLine& cl);
