#include "rates/ui/rate_commands.h"

#include "data/currency.h"
#include "data/format.h"
#include "data/interaction.h"
#include "data/td.h"
#include "rates/ui/form_ratio.h"

bool RefreshTodayRate(const RateRefresh& refresh)
{
    const long double before = d->TodayUsdRate;
    d->TodayUsdRate = d->UsdRateAt(QDate::currentDate());
    if (refresh.showTodayRate)
        refresh.showTodayRate();
    const bool changed = d->TodayUsdRate != before;
    if (changed && refresh.reloadTree)
        refresh.reloadTree();
    return changed;
}

void RunRatesDialog(QWidget* parent, const RateRefresh& refresh)
{
    {
        TformRatio form(parent);
        form.exec();
    }
    if (RefreshTodayRate(refresh)) {
        if (refresh.showItems)
            refresh.showItems();
    } else if (d->pricePolicy.currency != 0 && refresh.reloadTree) {
        refresh.reloadTree();
    }
}

std::optional<TodayRateResult> AskTodayRate(QWidget* parent, const RateRefresh& refresh)
{
    Q_UNUSED(parent); // the input box sits over the active window
    const QDate today = QDate::currentDate();
    const std::optional<QString> answer = ui().input(QStringLiteral("Въведете"),
                                                     QStringLiteral("Курс ") + RateCaption(HomeCurrencyAt(*d, today)) +
                                                         QLatin1Char(' ') + FormatDate(today),
                                                     LatestUsdRateText(*d));
    if (!answer)
        return std::nullopt;
    const TodayRateResult result = ReplaceRatesFrom(*d, today, *answer);
    if (result == TodayRateResult::Failed)
        ui().error(QStringLiteral("Курсът не е записан"));
    else if (result == TodayRateResult::NotPositive)
        ui().error(NotPositiveRateMessage());
    RefreshTodayRate(refresh);
    if (refresh.showItems)
        refresh.showItems();
    return result;
}
