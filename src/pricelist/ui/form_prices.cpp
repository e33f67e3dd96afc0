/*
 * Shows the empty price-policy dialog, then saves the price policy and reloads the tree whichever
 * button closed it.
 */
#include "pricelist/ui/form_prices.h"

#include "data/td.h"

TformPrices::TformPrices(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("formPrices"));
    setWindowTitle(QStringLiteral("Ценова политика"));
    setFixedSize(320, 200);
}

void RunPricePolicyDialog(Td& td, QWidget* parent, const std::function<void()>& reloadTree)
{
    {
        TformPrices form(parent);
        form.exec();
    }
    td.SavePricePolicy();
    if (reloadTree)
        reloadTree();
}
