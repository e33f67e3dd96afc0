#include "printing/default_templates.h"

#include "db/fb.h"
#include "printing/template_store.h"

#include <QFile>

QList<int> DefaultTemplateCodes() {
    return {101, 102, 103, 104, 105, 106, 31};
}

QByteArray DefaultTemplate(int code) {
    // The resources live in the static core library; this pulls them into every program.
    Q_INIT_RESOURCE(templates);
    QFile file(QStringLiteral(":/templates/") +
               TemplateFileName(code, QString()).section(QLatin1Char('/'), -1));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void InsertDefaultTemplates(fb::Connection &db) {
    fb::Statement insert =
        db.prepare(QStringLiteral("INSERT INTO FILES (ID, CODE, REPORT) VALUES (?, ?, ?)"));
    for (int code : DefaultTemplateCodes())
        insert.execute({code, code, DefaultTemplate(code)});
}
