#include "data/log.h"
#include "data/td.h"
#include "db/schema.h"

namespace {

// One step that brings an accepted database up to this program's schema. A step throws
// fb::Error when it cannot do its work; the failure is logged under the step's name.
struct UpgradeStep {
    const char* name;
    void (*run)(Td&, Outcome&);
    // A database without this step is refused (with a message); without the others the
    // program still works.
    bool required;
};

void recordDocumentCurrency(Td& td, Outcome&)
{
    if (UpgradeSchema(td.db))
        WriteLog(QStringLiteral("DB currency of documents recorded."));
}

void widenColumns(Td& td, Outcome&)
{
    WidenColumns(td.db);
}

void updateStoredProcedures(Td& td, Outcome&)
{
    UpdateStoredProcedures(td.db);
}

// Numbers that two papers already hold are kept as they are and reported, never dropped.
void addInvoiceRegister(Td& td, Outcome& outcome)
{
    const QString duplicates = AddInvoiceRegister(td.db);
    if (duplicates.isEmpty())
        return;
    WriteLog(QStringLiteral("Invoice register: numbers held by two papers:\n") + duplicates);
    outcome.message(QStringLiteral("Регистърът на фактурите е създаден. Следните номера на фактури се срещат на "
                                   "повече от една фактура; регистърът ги вписва за първата, а документите остават "
                                   "непроменени:\n") +
                    duplicates);
}

void addNoteTables(Td& td, Outcome&)
{
    if (AddNoteTables(td.db))
        WriteLog(QStringLiteral("DB tables of the credit and debit notes made."));
}

void recordServiceCurrency(Td& td, Outcome&)
{
    if (RecordServiceCurrency(td.db))
        WriteLog(QStringLiteral("DB currency of service protocols recorded."));
}

void addInvoicePrintLog(Td& td, Outcome&)
{
    AddInvoicePrintLog(td.db);
}

void addElementRowsIndex(Td& td, Outcome&)
{
    AddElementRowsIndex(td.db);
}

// Every upgrade of an opened database, in the order they run. A new one goes here.
const UpgradeStep kUpgradeSteps[] = {
    {"DB upgrade failed", recordDocumentCurrency, true},
    // The narrower column still works; a too long group list is refused then.
    {"Cannot widen CAT.GRP", widenColumns, false},
    // Without it an offer's items are looked up through every kept supplier version. Before
    // the procedures, so that none of them is compiled on the index it drops.
    {"Index PL_TID_TS not made", addElementRowsIndex, false},
    // In use by another workstation, say: the old text serves until the next opening.
    {"DOC_ITEMS or DOC_LIST not updated", updateStoredProcedures, false},
    // Without the register no invoice could be issued by its rules.
    {"Invoice register not made", addInvoiceRegister, true},
    // Without them no credit or debit note can be issued; invoices still can.
    {"Tables of the credit and debit notes not made", addNoteTables, false},
    // The service list, panel and papers read the column.
    {"DB upgrade of SERVICE failed", recordServiceCurrency, true},
    // Without it the papers print as before, unrecorded.
    {"Invoice print log not made", addInvoicePrintLog, false},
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
    Outcome result;
    for (const UpgradeStep& step : kUpgradeSteps) {
        try {
            step.run(*this, result);
        } catch (const fb::Error& e) {
            WriteLog(QString::fromLatin1(step.name) + QStringLiteral(": ") + e.message());
            if (step.required)
                return Outcome::refused(QStringLiteral("Базата данни не може да бъде обновена: ") + e.message());
        }
    }
    return result;
}
