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

// Every upgrade of an opened database, in the order they run. A new one goes here.
const UpgradeStep kUpgradeSteps[] = {
    {"DB upgrade failed", recordDocumentCurrency, true},
    // The narrower column still works; a too long group list is refused then.
    {"Cannot widen CAT.GRP", WidenColumns, false},
    // In use by another workstation, say: the old text serves until the next opening.
    {"DOC_ITEMS not updated", UpdateStoredProcedures, false},
};

} // namespace

// Version 311 and later are accepted. A version-310 database is first saved (to the
// ".310" file beside the program), then refused like any older one: the step that
// would bring it to 311 is not part of this program. An accepted database gets what
// later versions of the program added from UpgradeDatabase() before it is used.
Outcome Td::CheckSchemaVersion()
{
    const QString db = QStringLiteral("db");
    const QString ver = QStringLiteral("ver");
    Outcome result;
    if (ConfigGetInt(db, ver) == 310) {
        const QString name = this->db.databaseName();
        if (saveOldSchema && saveOldSchema(*this)) {
            try {
                this->db.open(name, credentials());
            } catch (const fb::Error& e) {
                // Still closed: the version below reads as none and the database is refused.
                LogError(QStringLiteral("reopening ") + name, e);
            }
        } else {
            result = Outcome::refused(QStringLiteral("Невъзможно е да се обнови базата."));
            WriteLog(QStringLiteral("DB 310->311 Cannot backup and update database."));
        }
    }
    if (ConfigGetInt(db, ver) < 311)
        result.ok = false;
    return result;
}

Outcome Td::UpgradeDatabase()
{
    for (const UpgradeStep& step : kUpgradeSteps) {
        try {
            step.run(this->db);
        } catch (const fb::Error& e) {
            WriteLog(QString::fromLatin1(step.name) + QStringLiteral(": ") + e.message());
            if (step.required)
                return Outcome::refused(QStringLiteral("Базата данни не може да бъде обновена: ") + e.message());
        }
    }
    return {};
}
