#include "app/first_start.h"
#include "app/regional.h"
#include "app/ui/main_shell.h"
#include "data/log.h"
#include "data/process.h"
#include "data/side_files.h"
#include "data/stop_signals.h"
#include "data/td.h"
#include "data/ui/form_login.h"
#include "data/ui/qt_interaction.h"
#include "db/fb.h"
#include "maintenance/backup.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InitProcessValues(app.arguments());
    InstallSchemaSafetyBackup();

    QTranslator qtTranslator;
    if (qtTranslator.load(QStringLiteral("qtbase_bg"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTranslator);

    QtInteraction interaction;
    SetInteraction(&interaction);

    // A session's end, Ctrl+C or a closed terminal ends the program as closing its
    // window does: every window closes, the work under way is committed or rolled back
    // as it would be then, and the database is detached before the process goes.
    InstallStopSignals([](int signal) {
        WriteLog(QStringLiteral("%1 received: QUB closes").arg(SignalName(signal)));
        QApplication::closeAllWindows();
        QCoreApplication::exit(0);
    });

    PinRegionalFormats();
    const QString gate = RegionalGateMessage();
    if (!gate.isEmpty()) {
        std::fprintf(stderr, "%s\n", DisplayText(gate).toUtf8().constData());
        interaction.message(gate);
        return 1;
    }

    WriteLog(QStringLiteral("Started on ") + CurrentDatabase);

    const QString clientError = fb::loadClient();
    if (!clientError.isEmpty()) {
        const QString text = QStringLiteral("Не мога да заредя клиентската библиотека на Firebird:\r\n") + clientError;
        std::fprintf(stderr, "%s\n", DisplayText(text).toUtf8().constData());
        interaction.error(text);
        return 1;
    }
    // The window's close ends the work on a stop signal, not the client library.
    fb::KeepConnectionsOnStopSignals();

    // Installed, there is no set-up script: the first start asks for a new, empty shop
    // or the demo shop, which lives in a file of its own.
    if (app.arguments().value(1).isEmpty() && SideFilesInUserFolder() && !QFileInfo::exists(CurrentDatabase)) {
        const QString chosen = ChooseFirstShop(CurrentDatabase, DemoDatabaseFile());
        if (chosen.isEmpty())
            return 1;
        CurrentDatabase = chosen;
    }

    // What backups and restores killed with an earlier run left behind.
    RemoveMaintenanceLeftovers(CurrentDatabase);

    int status = 0;
    {
        Td td;
        {
            TformLogin login(td);
            login.exec();
        }
        if (td.db.isOpen() && td.Tag == 1) {
            // The shell ends the run when the main window closes; the window is rebuilt
            // around backups, so the last window closing means nothing by itself.
            app.setQuitOnLastWindowClosed(false);
            MainShell shell(td);
            QObject::connect(&shell, &MainShell::finished, &app, &QCoreApplication::quit);
            shell.start();
            status = app.exec();
        }
    }
    if (StopSignal() != 0)
        WriteLog(QStringLiteral("%1: QUB ended, the database is closed").arg(SignalName(StopSignal())));
    SetInteraction(nullptr);
    return status;
}
