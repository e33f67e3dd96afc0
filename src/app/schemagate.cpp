#include "data/td.h"

// Version 311 and later are accepted. A version-310 database would first be saved
// beside the program; until that backup exists here it is refused like any older one.
bool Td::CheckSchemaVersion()
{
    return ConfigGetInt(QStringLiteral("db"), QStringLiteral("ver")) >= 311;
}
