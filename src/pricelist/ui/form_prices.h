#pragma once

#include <QDialog>

#include <functional>

class Td;

// "Ценова политика": an empty dialog; the menu item that opens it stays disabled.
class TformPrices : public QDialog {
    Q_OBJECT
public:
    explicit TformPrices(QWidget* parent = nullptr);
};

// Shows TformPrices, then saves the price policy and reloads the price-list tree.
void RunPricePolicyDialog(Td& td, QWidget* parent, const std::function<void()>& reloadTree);
