/*
 * Keeps the table of commands that each command file fills during static initialisation, and runs
 * one command by name. RunCommand builds a QCommandLineParser from the command's CommandInfo,
 * turns the parsed result into a CommandLine and hands it to the command's run function. That
 * function's status becomes the exit status. Usage errors give 2, and failures reported through
 * Fail give 1.
 */
#include "cli/commands.h"

#include "data/interaction.h"
#include "data/process.h"
#include "data/td.h"

#include <QCommandLineParser>

#include <cstdio>

namespace {

std::map<QString, CommandInfo>& registry()
{
    // A function-local static is built on first use, so registrations from other files' static
    // initialisers find it ready whatever order those files are initialised in.
    static std::map<QString, CommandInfo> commands;
    return commands;
}

} // namespace

void RegisterCommand(const QString& name, CommandInfo info)
{
    // Registering a name again replaces the earlier entry.
    registry()[name] = std::move(info);
}

int Fail(const QString& text)
{
    // Carriage returns are dropped and line feeds become blanks, so each failure is one line:
    // "a\r\nb" prints as "a b".
    std::fprintf(stderr, "qubctl: %s\n",
                 QString(text)
                     .replace(QLatin1Char('\r'), QString())
                     .replace(QLatin1Char('\n'), QLatin1Char(' '))
                     .toUtf8()
                     .constData());
    return 1;
}

QString DatabaseOption(const CommandLine& cl)
{
    return cl.option(QStringLiteral("--database"), CurrentDatabase);
}

bool OpenCommandDatabase(Td& td, const CommandLine& cl)
{
    td.setCredentials(
        {qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA")), qEnvironmentVariable("ISC_PASSWORD")});
    const Outcome opened = td.ConnectDatabase(DatabaseOption(cl));
    Tell(opened);
    return opened.ok;
}

QString UsageText()
{
    QString text = QStringLiteral("usage: qubctl COMMAND [OPTIONS]\n\ncommands:\n");
    // std::map iterates in key order, so the commands are listed sorted by name.
    for (const auto& [name, info] : registry())
        text += QStringLiteral("  ") + info.usage + QLatin1Char('\n');
    return text;
}

bool CommandNeedsGui(const QString& name)
{
    const auto it = registry().find(name);
    // An unknown name gives false, so main builds the plain application and RunCommand then
    // reports the name.
    return it != registry().end() && it->second.needsGui;
}

int UsageError(const QString& text, const QString& usage)
{
    std::fprintf(stderr, "qubctl: %s\nusage: qubctl %s\n", text.toUtf8().constData(), usage.toUtf8().constData());
    return 2;
}

int RunCommand(const QString& name, const QStringList& args)
{
    const auto it = registry().find(name);
    if (it == registry().end())
        return UsageError(QStringLiteral("unknown command \"%1\"").arg(name),
                          QStringLiteral("COMMAND [OPTIONS]; see qubctl --help"));
    const CommandInfo& info = it->second;

    QCommandLineParser parser;
    const QCommandLineOption help(QStringLiteral("help"));
    parser.addOption(help);
    for (const QString& o : info.valueOptions)
        parser.addOption(QCommandLineOption(o.mid(2), QString(), QStringLiteral("value")));
    for (const QString& o : info.flagOptions)
        parser.addOption(QCommandLineOption(o.mid(2)));
    // The parser skips the first entry as the program's name.
    if (!parser.parse(QStringList{name} + args))
        return UsageError(parser.errorText(), info.usage);
    // help is added to every command's parser, so "COMMAND --help" prints that command's usage and
    // gives 0 without running it.
    if (parser.isSet(help)) {
        std::printf("usage: qubctl %s\n", info.usage.toUtf8().constData());
        return 0;
    }

    CommandLine cl;
    cl.positional = parser.positionalArguments();
    // With maxPositional 1 and the arguments A B, the argument at index 1, B, is named as
    // unexpected.
    if (cl.positional.size() > info.maxPositional)
        return UsageError(QStringLiteral("unexpected argument \"%1\"").arg(cl.positional.at(info.maxPositional)),
                          info.usage);
    // The keys keep their "--" prefix, the form in which CommandLine::option and has look them up.
    for (const QString& o : info.valueOptions) {
        // Given twice, the last one counts, as with most programs.
        const QStringList values = parser.values(o.mid(2));
        if (!values.isEmpty())
            cl.options[o] = values.last();
    }
    for (const QString& o : info.flagOptions) {
        if (parser.isSet(o.mid(2)))
            cl.flags << o;
    }
    // Only the options the command declared reach it, and flags that were not set stay out of
    // cl.flags.
    return info.run(cl);
}
