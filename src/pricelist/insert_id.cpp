/*
 * Runs an INSERT with RETURNING between two retaining commits and returns the first returned
 * value, 0 when none is returned or on any exception.
 */
#include "pricelist/insert_id.h"

#include "data/log.h"
#include "data/td.h"

int InsertReturningId(Td& td, const QString& sql)
{
    try {
        td.commitRetaining();
        const QVariantList returned = td.db.execute(sql);
        td.commitRetaining();
        return returned.isEmpty() ? 0 : returned.constFirst().toInt();
    } catch (const std::exception&) {
        WriteLog(sql);
        return 0;
    }
}
