#include "data/interaction.h"
#include "data/log.h"
#include "data/td.h"
#include "db/schema.h"

namespace {

// One step that brings an accepted database up to this program's schema. A step throws
// fb::Error when it cannot do its work; the failure is logged under the step's name.
struct UpgradeStep {
    const char* name;
    void (*run)(fb::Connection&);
    // A database without this step is refused (with a message); without the others the
    // program still works.
    bool required;
};

void recordDocumentCurrency(fb::Connection& db)
{
    if (UpgradeSchema(db))
        WriteLog(QStringLiteral("DB currency of documents recorded."));
}

void recordServiceCurrency(fb::Connection& db)
{
    if (RecordServiceCurrency(db))
        WriteLog(QStringLiteral("DB currency of service protocols recorded."));
}

// Every upgrade of an opened database, in the order they run. A new one goes here.
const UpgradeStep kUpgradeSteps[] = {
    {"DB upgrade failed", recordDocumentCurrency, true},
    // The narrower column still works; a too long group list is refused then.
    {"Cannot widen CAT.GRP", WidenColumns, false},
    // In use by another workstation, say: the old text serves until the next opening.
    {"DOC_ITEMS not updated", UpdateStoredProcedures, false},
    // The service list, panel and papers read the column.
    {"DB upgrade of SERVICE failed", recordServiceCurrency, true},
};

} // namespace

// Version 311 and later are accepted. A version-310 database is first saved (to the
// ".310" file beside the program), then refused like any older one: the step that
// would bring it to 311 is not part of this program. An accepted database gets what
// later versions of the program added from UpgradeDatabase() before it is used.
bool Td::CheckSchemaVersion()
{
    const QString db = QStringLiteral("db");
    const QString ver = QStringLiteral("ver");
    bool result = true;
    if (ConfigGetInt(db, ver) == 310) {
        const QString name = this->db.databaseName();
        if (saveOldSchema && saveOldSchema(*this)) {
            try {
                this->db.open(name, credentials());
            } catch (const fb::Error&) {
            }
        } else {
            ui().message(QStringLiteral("Невъзможно е да се обнови базата."));
            WriteLog(QStringLiteral("DB 310->311 Cannot backup and update database."));
            result = false;
        }
    }
    if (ConfigGetInt(db, ver) < 311)
        return false;
    return result;
}

bool Td::UpgradeDatabase()
{
    for (const UpgradeStep& step : kUpgradeSteps) {
        try {
            step.run(this->db);
        } catch (const fb::Error& e) {
            if (step.required)
                ui().message(QStringLiteral("Базата данни не може да бъде обновена: ") + e.message());
            WriteLog(QString::fromLatin1(step.name) + QStringLiteral(": ") + e.message());
            if (step.required)
                return false;
        }
    }
    return true;
}
