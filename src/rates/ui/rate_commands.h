#pragma once

#include "rates/rates.h"

#include <functional>
#include <optional>

class QWidget;
class Td;

// What the main window shows with the day's rate; each is optional.
struct RateRefresh {
    // The status bar's second panel from td.TodayUsdRate, "0.00000".
    std::function<void()> showTodayRate;
    // PagePriceListChange: the active price-list tree reloaded.
    std::function<void()> reloadTree;
    // ShowDocumentItems for CurrentDocId on the item list of the offers or the
    // deliveries tab, whichever is active, with no item to select; nothing on the
    // service tab.
    std::function<void()> showItems;
};

// td.TodayUsdRate from the rates stored for today, then shown; when it changed, the
// tree is reloaded at once so that no price on screen stays at the old rate. True
// when it changed.
bool RefreshTodayRate(Td& td, const RateRefresh& refresh);

// "Валутни курсове": the rate table, then the day's rate refreshed; the tree is
// reloaded when prices show in leva or the day's rate changed, the item list when
// the day's rate changed.
void RunRatesDialog(Td& td, QWidget* parent, const RateRefresh& refresh);

// "Валутен курс за днес" (F8): asks for today's dollar rate, replaces the rates from
// today on, refreshes the day's rate and the item list. Empty when cancelled.
std::optional<TodayRateResult> AskTodayRate(Td& td, QWidget* parent, const RateRefresh& refresh);
