#pragma once

#include <functional>

class Td;

// Menu "Данни" → "Обновяване от интернет": the MOST list from the supplier's server.
// refreshTree re-applies the window's colour and reloads the price-list tree after an
// import. False only when refused because an update is running.
bool RunOnlineUpdate(Td& td, const std::function<void()>& refreshTree);
// Menu "Данни" → "Обновяване от файл": a CSV file the user picks, dated by its
// modification time, imported the same way.
bool RunFileUpdate(Td& td, const std::function<void()>& refreshTree);
