#include "data/interaction.h"
#include "data/log.h"
#include "data/td.h"
#include "db/schema.h"

// Version 311 and later are accepted. A version-310 database is first saved (to the
// ".310" file beside the program), then refused like any older one: the step that
// would bring it to 311 is not part of this program. An accepted database gets what
// later versions of the program added (the currency of documents) before it is used.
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
    if (result) {
        try {
            if (UpgradeSchema(this->db))
                WriteLog(QStringLiteral("DB currency of documents recorded."));
        } catch (const fb::Error& e) {
            ui().message(QStringLiteral("Базата данни не може да бъде обновена: ") + e.message());
            WriteLog(QStringLiteral("DB upgrade failed: ") + e.message());
            result = false;
        }
    }
    return result;
}
