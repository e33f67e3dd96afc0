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
#include "db/schema.h"
#include "maintenance/backup.h"
#include "printing/default_templates.h"

#include <QApplication>
#include <QFile>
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

    const QString gate = RegionalGateMessage();
    if (!gate.isEmpty()) {
        std::fprintf(stderr, "%s\n", DisplayText(gate).toUtf8().constData());
        interaction.message(gate);
        return 1;
    }

    const QString clientError = fb::loadClient();
    if (!clientError.isEmpty()) {
        const QString text = QStringLiteral("Не мога да заредя клиентската библиотека на Firebird:\r\n") + clientError;
        std::fprintf(stderr, "%s\n", DisplayText(text).toUtf8().constData());
        interaction.error(text);
        return 1;
    }

    // Installed, there is no set-up script: the default database is made with the demo
    // shop on the first start, so the login has something to open. It is made under a
    // second name first, so an interrupted start leaves no half-made database behind.
    if (app.arguments().value(1).isEmpty() && SideFilesInUserFolder() && !QFileInfo::exists(CurrentDatabase)) {
        const QString fresh = CurrentDatabase + QStringLiteral(".new");
        try {
            QFile::remove(fresh);
            CreateDatabase(fresh, {}, true, DefaultTemplates());
            if (!QFile::rename(fresh, CurrentDatabase))
                throw fb::Error(QStringLiteral("не мога да преименувам ") + fresh);
        } catch (const fb::Error& e) {
            const QString text =
                QStringLiteral("Не мога да създам базата данни %1:\r\n%2").arg(CurrentDatabase, e.message());
            std::fprintf(stderr, "%s\n", DisplayText(text).toUtf8().constData());
            interaction.error(text);
            return 1;
        }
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
