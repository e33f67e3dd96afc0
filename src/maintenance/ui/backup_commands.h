#pragma once

#include <functional>

class Td;

// The maintenance commands of the main menu "Системни". `takeDown` releases the main
// window before the connection closes and `rebuild` makes a fresh one afterwards;
// both run in every outcome.

// "Архивиране на базата": asks for the file, backs up, tells the outcome.
void BackupDatabaseCommand(Td& td, const std::function<void()>& takeDown, const std::function<void()>& rebuild);

// "Възстановяване на базата": asks for the file, restores, tells the outcome.
void RestoreDatabaseCommand(Td& td, const std::function<void()>& takeDown, const std::function<void()>& rebuild);

// "Оптимизиране на базата": the cleanup dialog, then on closing the deletion of the
// checked versions and the optimisation.
void CleanupDatabaseCommand(Td& td, const std::function<void()>& takeDown, const std::function<void()>& rebuild);
