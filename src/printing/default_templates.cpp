#include "printing/default_templates.h"

#include "printing/template_store.h"

#include <QFile>

QList<int> DefaultTemplateCodes()
{
    return {101, 102, 103, 104, 105, 106, 107, 108, 109, 31};
}

QList<int> LaterTemplateCodes()
{
    return {107, 108, 109};
}

QByteArray DefaultTemplate(int code)
{
    // The resources live in the static core library; this pulls them into every program.
    Q_INIT_RESOURCE(templates);
    QFile file(QStringLiteral(":/templates/") + TemplateFileName(code, QString()).section(QLatin1Char('/'), -1));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<SeedFile> DefaultTemplates()
{
    QList<SeedFile> files;
    for (int code : DefaultTemplateCodes())
        files.append({code, DefaultTemplate(code)});
    return files;
}
