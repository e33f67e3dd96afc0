#include "service/ui/date_box.h"

#include "data/ui/edit_boxes.h"

#include <QDateEdit>

namespace {

const QDate kNoDate(1899, 12, 30);

} // namespace

QDateEdit* NewDateBox(const QString& name, QWidget* parent)
{
    // The numbers dialog's empty-capable date box, with the same blank day zero.
    auto* box = new NullableDateEdit(false, parent);
    box->setObjectName(name);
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
