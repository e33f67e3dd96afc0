#include "cli/commands.h"

#include "app/process.h"
#include "db/schema.h"

#include <QFileInfo>

namespace {

int createDatabase(const CommandLine& cl)
{
    if (cl.positional.size() > 1)
        return Fail(QStringLiteral("usage: create-database [FILE] [--demo]"));
    const QString file = cl.positional.value(0, CurrentDatabase);
    if (QFileInfo::exists(file))
        return Fail(QStringLiteral("%1 already exists; it is left as it is").arg(file));
    try {
        // A server takes the user and password from ISC_USER and ISC_PASSWORD.
        CreateDatabase(file, {}, cl.has(QStringLiteral("--demo")));
    } catch (const std::exception& e) {
        return Fail(QStringLiteral("cannot create %1: %2").arg(file, QString::fromStdString(e.what())));
    }
    return 0;
}

const bool registered = [] {
    RegisterCommand(QStringLiteral("create-database"),
                    {QStringLiteral("create-database [FILE] [--demo]   a new database (default: the desktop program's), with a demo shop on request"),
                     {},
                     createDatabase});
    return true;
}();

} // namespace
