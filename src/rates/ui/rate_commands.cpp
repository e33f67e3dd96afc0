#include "rates/ui/rate_commands.h"

#include "data/currency.h"
#include "data/format.h"
#include "data/interaction.h"
#include "data/td.h"
#include "rates/ui/form_ratio.h"

void RefreshTodayRate(const RateRefresh& refresh)
{
    d->TodayUsdRate = d->UsdRateAt(QDate::currentDate());
    if (refresh.showTodayRate)
        refresh.showTodayRate();
}

void RunRatesDialog(QWidget* parent, const RateRefresh& refresh)
{
    {
        TformRatio form(parent);
        form.exec();
    }
    RefreshTodayRate(refresh);
    if (d->pricePolicy.currency != 0 && refresh.reloadTree)
        refresh.reloadTree();
}

std::optional<TodayRateResult> AskTodayRate(QWidget* parent, const RateRefresh& refresh)
{
    Q_UNUSED(parent); // the input box sits over the active window
    const QDate today = QDate::currentDate();
    const std::optional<QString> answer =
        ui().input(QStringLiteral("Въведете"), QStringLiteral("Курс ") + RateCaption(HomeCurrencyAt(*d, today)) + QLatin1Char(' ') + FormatDate(today), LatestUsdRateText(*d));
    if (!answer)
        return std::nullopt;
    const TodayRateResult result = ReplaceRatesFrom(*d, today, *answer);
    if (result == TodayRateResult::Failed)
        ui().error(QStringLiteral("Курсът не е записан"));
    RefreshTodayRate(refresh);
    if (refresh.showItems)
        refresh.showItems();
    return result;
}
