#include "service/ui/date_box.h"

#include <QDateEdit>

namespace {

const QDate kNoDate(1899, 12, 30);

} // namespace

QDateEdit* NewDateBox(const QString& name, QWidget* parent)
{
    auto* box = new QDateEdit(parent);
    box->setObjectName(name);
    box->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    box->setCalendarPopup(true);
    box->setMinimumDate(kNoDate);
    box->setSpecialValueText(QStringLiteral(" "));
    box->setDate(kNoDate);
    return box;
}

QDate DateBoxDate(const QDateEdit* box)
{
    const QDate date = box->date();
    return date <= kNoDate ? QDate() : date;
}

void SetDateBoxDate(QDateEdit* box, const QDate& date)
{
    box->setDate(date.isValid() && date > kNoDate ? date : kNoDate);
}
