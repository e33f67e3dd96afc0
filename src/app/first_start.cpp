/*
 * Makes the database of a first start. ChooseFirstShop asks the user, then either makes the empty
 * shop through createOrTell or hands over to PrepareDemoShop, which reuses an existing demo file
 * or makes one. createOrTell turns a thrown fb::Error into a shown message and an empty result,
 * which callers take as failure.
 */
#include "app/first_start.h"

#include "data/interaction.h"
#include "data/log.h"
#include "data/side_files.h"
#include "db/fb.h"
#include "db/schema.h"
#include "printing/default_templates.h"

#include <QFile>
#include <QFileInfo>

QString DemoDatabaseFile()
{
    return SideFilePath(QStringLiteral("demo.dba"));
}

void CreateDatabaseFile(const QString& file, bool demo)
{
    const QString fresh = file + QStringLiteral(".new");
    // Clears what an earlier failed attempt left, so creation starts with no file under the
    // temporary name.
    QFile::remove(fresh);
    CreateDatabase(fresh, {}, demo, DefaultTemplates());
    // QFile::rename does not replace an existing target, so an existing file throws here and the
    // fresh copy is removed.
    if (!QFile::rename(fresh, file)) {
        QFile::remove(fresh);
        throw fb::Error(QStringLiteral("не мога да преименувам %1 на %2").arg(fresh, file));
    }
    WriteLog(QStringLiteral("Created %1 database %2")
                 .arg(demo ? QStringLiteral("the demo") : QStringLiteral("a new"), file));
}

namespace {

QString createOrTell(const QString& file, bool demo)
{
    try {
        CreateDatabaseFile(file, demo);
        return file;
    } catch (const fb::Error& e) {
        ui().error(QStringLiteral("Не мога да създам базата данни %1:\r\n%2").arg(file, e.message()));
        return {};
    }
}

} // namespace

QString PrepareDemoShop(const QString& demo)
{
    return QFileInfo::exists(demo) ? demo : createOrTell(demo, true);
}

QString ChooseFirstShop(const QString& shop, const QString& demo)
{
    const bool newShop = ui().question(
        QStringLiteral("Програмата се стартира за първи път.\r\n\r\n"
                       "Да създам ли нов, празен магазин?\r\n\r\n"
                       "„Да“: нов магазин без документи, клиенти и номера на фактури; преди първия документ програмата "
                       "ще поиска данните на фирмата и валутния курс за деня.\r\n"
                       "„Не“: демонстрационният магазин с примерни данни, в отделен файл. Той се отваря и по-късно от "
                       "менюто „Системни“."));
    return newShop ? createOrTell(shop, false) : PrepareDemoShop(demo);
}
