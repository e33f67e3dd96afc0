#include "pricelist/ui/form_prices.h"

#include "data/td.h"

TformPrices::TformPrices(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("formPrices"));
    setWindowTitle(QStringLiteral("Ценова политика"));
    setFixedSize(320, 200);
}

void RunPricePolicyDialog(QWidget* parent, const std::function<void()>& reloadTree)
{
    {
        TformPrices form(parent);
        form.exec();
    }
    d->SavePricePolicy();
    if (reloadTree)
        reloadTree();
}
