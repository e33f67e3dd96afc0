#pragma once

#include <QDate>
#include <QDialog>

class QTableWidget;
class QAction;
class RateDelegate;
class Td;

// "Валутни курсове": every stored rate, newest first; the dollar rate is edited in
// place and a row can be deleted after confirmation. Rows are not added here: a
// rate is entered for today through the prompt, so no row is ever without a date.
class TformRatio : public QDialog {
    Q_OBJECT
public:
    explicit TformRatio(Td& td, QWidget* parent = nullptr);

    void done(int result) override;

public slots:
    void deleteCurrentRow();

private:
    friend class RateDelegate;
    void fill();
    QString rateText(const QDate& date, const QVariant& rate) const;
    // Stores the typed dollar rate of a row; false when it is not a number or the
    // database refused it.
    bool storeUsd(int row, const QString& text);

    Td& m_td;
    QDate m_euroSince;
    QTableWidget* m_grid;
    RateDelegate* m_delegate;
    QAction* m_delete;
};
