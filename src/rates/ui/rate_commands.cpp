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
    const Currency day = HomeCurrencyAt(td, today);
    const QString latest = LatestUsdRateText(td);
    // The caption names the pair; the line after it says which way the number goes.
    QString prompt =
        QStringLiteral("Курс %1 %2: %3").arg(RateCaption(day), FormatDate(today), RateText(day, QStringLiteral("?")));
    if (!latest.isEmpty())
        prompt += QStringLiteral("\nДосега %1").arg(RateText(day, latest));
    const std::optional<QString> answer = ui().input(QStringLiteral("Въведете"), prompt, latest);
    if (!answer)
        return std::nullopt;
    // A slip of a digit or a rate typed the other way round moves every price: asked once.
    const QString jump = TodayRateJumpQuestion(td, today, *answer);
    if (!jump.isEmpty() && !ui().question(jump))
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
