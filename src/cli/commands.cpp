#include "cli/commands.h"

#include "app/process.h"

#include <cstdio>

namespace {

std::map<QString, CommandInfo>& registry()
{
    static std::map<QString, CommandInfo> commands;
    return commands;
}

} // namespace

void RegisterCommand(const QString& name, CommandInfo info)
{
    registry()[name] = std::move(info);
}

int Fail(const QString& text)
{
    std::fprintf(stderr, "qubctl: %s\n", QString(text).replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8().constData());
    return 1;
}

QString DatabaseOption(const CommandLine& cl)
{
    return cl.option(QStringLiteral("--database"), CurrentDatabase);
}

QString UsageText()
{
    QString text = QStringLiteral("usage: qubctl COMMAND [OPTIONS]\n\ncommands:\n");
    for (const auto& [name, info] : registry())
        text += QStringLiteral("  ") + info.usage + QLatin1Char('\n');
    return text;
}

bool CommandNeedsGui(const QString& name)
{
    const auto it = registry().find(name);
    return it != registry().end() && it->second.needsGui;
}

int RunCommand(const QString& name, const QStringList& args)
{
    const auto it = registry().find(name);
    if (it == registry().end())
        return Fail(QStringLiteral("unknown command \"%1\"; see qubctl --help").arg(name));
    CommandLine cl;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (!a.startsWith(QLatin1String("--"))) {
            cl.positional << a;
        } else if (it->second.valueOptions.contains(a)) {
            if (i + 1 >= args.size())
                return Fail(QStringLiteral("option %1 needs a value").arg(a));
            cl.options[a] = args.at(++i);
        } else {
            cl.flags << a;
        }
    }
    return it->second.run(cl);
}
