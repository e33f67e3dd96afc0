/*
 * Lists the print codes that get built-in templates and reads each one from resources compiled in
 * under ":/templates/". DefaultTemplates pairs every code in DefaultTemplateCodes with its bytes.
 */
#include "printing/default_templates.h"

#include "data/paper_codes.h"
#include "printing/template_store.h"

#include <QFile>

QList<int> DefaultTemplateCodes()
{
    return {Paper::Offer,        Paper::Invoice,    Paper::Warranty,  Paper::Protocol,    Paper::AdvanceInvoice,
            Paper::FinalInvoice, Paper::CreditNote, Paper::DebitNote, Paper::SalesLedger, Paper::Service};
}

QList<int> LaterTemplateCodes()
{
    return {Paper::CreditNote, Paper::DebitNote, Paper::SalesLedger};
}

QByteArray DefaultTemplate(int code)
{
    // The resources live in the static core library; this pulls them into every program.
    Q_INIT_RESOURCE(templates);
    // Only the last segment of TemplateFileName's path names the resource, so the folder it
    // returns does not matter here; a resource that cannot be opened gives an empty array.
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
