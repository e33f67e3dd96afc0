#include "rates/ui/rate_commands.h"

#include "data/currency.h"
#include "data/format.h"
#include "data/interaction.h"
#include "data/td.h"
#include "rates/ui/form_ratio.h"

bool RefreshTodayRate(Td& td, const RateRefresh& refresh)
{
    const long double before = td.TodayUsdRate;
    td.TodayUsdRate = td.UsdRateAt(QDate::currentDate());
    if (refresh.showTodayRate)
        refresh.showTodayRate();
    const bool changed = td.TodayUsdRate != before;
    if (changed && refresh.reloadTree)
        refresh.reloadTree();
    return changed;
}

void RunRatesDialog(Td& td, QWidget* parent, const RateRefresh& refresh)
{
    {
        TformRatio form(td, parent);
        form.exec();
    }
    if (RefreshTodayRate(td, refresh)) {
        if (refresh.showItems)
            refresh.showItems();
    } else if (td.pricePolicy.currency != 0 && refresh.reloadTree) {
        refresh.reloadTree();
    }
}

std::optional<TodayRateResult> AskTodayRate(Td& td, QWidget* parent, const RateRefresh& refresh)
{
    Q_UNUSED(parent); // the input box sits over the active window
    const QDate today = QDate::currentDate();
    const std::optional<QString> answer = ui().input(QStringLiteral("Въведете"),
                                                     QStringLiteral("Курс ") + RateCaption(HomeCurrencyAt(td, today)) +
                                                         QLatin1Char(' ') + FormatDate(today),
                                                     LatestUsdRateText(td));
    if (!answer)
        return std::nullopt;
    const TodayRateResult result = ReplaceRatesFrom(td, today, *answer);
    if (result == TodayRateResult::Failed)
        ui().error(QStringLiteral("Курсът не е записан"));
    else if (result == TodayRateResult::NotPositive)
        ui().error(NotPositiveRateMessage());
    RefreshTodayRate(td, refresh);
    if (refresh.showItems)
        refresh.showItems();
    return result;
}
