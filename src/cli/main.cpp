// qubctl: the shop's routine jobs without windows, for scripts and nightly runs.

#include "app/process.h"
#include "cli/commands.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The batch program shares the desktop program's files: qub.dba, qub.log.
    InitProcessValues({});
    const QString dir = QCoreApplication::applicationDirPath();
    CurrentDatabase = dir + QStringLiteral("/qub.dba");
    LogFileName = dir + QStringLiteral("/qub.log");

    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        std::fputs(UsageText().toUtf8().constData(), args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    const QString command = args.takeFirst();
    return RunCommand(command, args);
}
