#pragma once

#include <QString>

// The demo shop's own file in the program's data folder, apart from the shop's database,
// so that its papers and invoice numbers never mix with the shop's.
QString DemoDatabaseFile();

// Makes `file` as a new database, the demo shop when `demo`, under a second name first so
// that an interrupted start leaves no half-made database behind. Throws fb::Error.
void CreateDatabaseFile(const QString& file, bool demo);

// The demo shop's file `demo`, made when missing; empty after an error, which was shown.
QString PrepareDemoShop(const QString& demo);

// The first start of an installed program, before the shop's database `shop` exists:
// asks whether to make a new, empty shop there or to open the demo shop in `demo`. Gives
// the database to open; empty after an error, which was shown.
QString ChooseFirstShop(const QString& shop, const QString& demo);
