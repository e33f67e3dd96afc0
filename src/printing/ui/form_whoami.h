#pragma once

#include <QDialog>

#include <array>

class QLineEdit;
class Td;

// "Данни за фирмата": the ten company texts every paper prints. Closed with "ОК", it writes
// them back when it is destroyed; "Отказ" writes nothing.
class TformWhoAmI : public QDialog {
    Q_OBJECT
public:
    explicit TformWhoAmI(Td& td, QWidget* parent = nullptr);
    ~TformWhoAmI() override;

    // "ОК" with a text the database cannot hold is refused with the reason; the
    // dialog stays open.
    void done(int result) override;

private:
    Td& m_td;
    std::array<QLineEdit*, 10> m_boxes{}; // in the order "01" … "10"
};
