#include "printing/template_store.h"

#include "data/log.h"
#include "data/td.h"
#include "printing/default_templates.h"
#include "printing/report_engine.h"

#include <QDir>
#include <QFileInfo>

QString TemplateFileName(int code, const QString& dir)
{
    const qint64 n = code >= 0 ? qint64(code) : 10000000 - qint64(code);
    const QString digits = QStringLiteral("%1").arg(n % 100000000, 8, 10, QLatin1Char('0'));
    return QDir(dir).filePath(digits + QStringLiteral(".frx"));
}

void LoadTemplate(Td& td, ReportEngine& engine, int code, const QString& dir)
{
    const QString file = TemplateFileName(code, dir);
    if (QFileInfo::exists(file)) {
        engine.loadTemplateFile(file);
        return;
    }
    QByteArray stored;
    bool found = false;
    fb::Cursor cursor = td.db.query(QStringLiteral("select ID, CODE, TEXT, REPORT from FILES"));
    while (cursor.next()) {
        if (cursor.value(1).toInt() == code && !cursor.value(1).isNull()) {
            stored = cursor.value(3).toByteArray();
            found = true;
            break;
        }
    }
    cursor.close();
    if (!found && LaterTemplateCodes().contains(code)) {
        // A database made before this paper existed: its first print stores the built-in one.
        stored = DefaultTemplate(code);
        try {
            td.db.execute(QStringLiteral("INSERT INTO FILES (ID, CODE, REPORT) VALUES (?, ?, ?)"),
                          {code, code, stored});
        } catch (const fb::Error& e) {
            // Kept in the file all the same; the row is tried again with the next missing file.
            LogError(QStringLiteral("storing the built-in template ") + QString::number(code), e);
        }
    } else if (!found) {
        td.ExecSql(QStringLiteral("INSERT INTO FILES (ID, CODE) VALUES (%1, %1)").arg(code));
    }
    engine.clear();
    if (!stored.isEmpty())
        engine.loadTemplate(stored); // unreadable: stays empty, as the user is not to be bothered
    SaveTemplate(engine, code, dir);
}

bool SaveTemplate(const ReportEngine& engine, int code, const QString& dir)
{
    return engine.saveTemplateFile(TemplateFileName(code, dir));
}
