// qubctl: the shop's routine jobs without windows, for scripts and nightly runs.

#include "app/regional.h"
#include "cli/commands.h"
#include "data/process.h"
#include "data/side_files.h"
#include "maintenance/backup.h"
#include "maintenance/service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    // Commands that lay out text (printing) get the GUI application object, drawing offscreen.
    const bool gui = argc > 1 && CommandNeedsGui(QString::fromLocal8Bit(argv[1]));
    // Cron and scripts run without a login session: the GUI application object wants a
    // runtime folder then, and warns on every run when it has to pick one itself. A
    // private one of this run serves it quietly.
    std::unique_ptr<QTemporaryDir> runtimeDir;
    if (gui) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            runtimeDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qubctl-runtime-XXXXXX"));
            if (runtimeDir->isValid())
                qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir->path()));
        }
    }
    const std::unique_ptr<QCoreApplication> app(gui ? new QGuiApplication(argc, argv)
                                                    : new QCoreApplication(argc, argv));
    // The embedded engine formats numbers in this process too.
    PinRegionalFormats();
    // The batch program shares the desktop program's files: qub.dba, qub.log.
    InitProcessValues({});
    InstallSchemaSafetyBackup();
    CurrentDatabase = SideFilePath(QStringLiteral("qub.dba"));
    // A program that runs qubctl as its helper names its own log.
    LogFileName = qEnvironmentVariableIsEmpty("QUB_LOG") ? SideFilePath(QStringLiteral("qub.log"))
                                                         : qEnvironmentVariable("QUB_LOG");

    QStringList args = app->arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        std::fputs(UsageText().toUtf8().constData(), args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    const QString command = args.takeFirst();
    const int status = RunCommand(command, args);
    // The embedded engine can crash while it unloads under threads of its own that are
    // still ending (a command stopped by a signal ends within moments of its last
    // statement), so it is closed before the process exits.
    ShutDownServiceEngine();
    return status;
}
