/*
 * Registers the create-database command line command. It creates a new database with the default
 * print templates in the file named on the command line, or else in CurrentDatabase, with a demo
 * shop when --demo is given.
 */
#include "cli/commands.h"

#include "data/log.h"
#include "data/process.h"
#include "db/schema.h"
#include "printing/default_templates.h"

#include <QFileInfo>

namespace {

int createDatabase(const CommandLine& cl)
{
    // More than one positional argument is refused. With none, the file is CurrentDatabase.
    if (cl.positional.size() > 1)
        return Fail(QStringLiteral("usage: create-database [FILE] [--demo]"));
    const QString file = cl.positional.value(0, CurrentDatabase);
    // An existing file is never touched, because the command fails before CreateDatabase runs.
    if (QFileInfo::exists(file))
        return Fail(QStringLiteral("%1 already exists; it is left as it is").arg(file));
    try {
        // A server takes the user and password from ISC_USER and ISC_PASSWORD.
        CreateDatabase(file, {}, cl.has(QStringLiteral("--demo")), DefaultTemplates());
    } catch (const std::exception& e) {
        return Fail(QStringLiteral("cannot create %1: %2").arg(file, ErrorText(e)));
    }
    return 0;
}

// Runs during static initialisation, so the command is registered before any command line is
// handled.
const bool registered = [] {
    RegisterCommand(QStringLiteral("create-database"),
                    {.usage = QStringLiteral("create-database [FILE] [--demo]   a new database (default: the desktop "
                                             "program's), with a demo shop on request"),
                     .valueOptions = {},
                     .flagOptions = {QStringLiteral("--demo")},
                     .maxPositional = 1,
                     .run = createDatabase,
                     .needsGui = false});
    return true;
}();

} // namespace
