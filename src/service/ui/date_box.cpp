#include "service/ui/date_box.h"

#include "data/format.h"
#include "data/interaction.h"
#include "data/ui/edit_boxes.h"

#include <QDateEdit>
#include <QKeyEvent>

namespace {

const QDate kNoDate(1899, 12, 30);

// Text in the box that is no date (a year 0000) would be corrected or dropped silently
// when the box is left. Leaving keeps the text as typed instead, so that "ОК" refuses it
// with a message; Enter in the box refuses it at once.
class RefuseNonexistentDate : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = static_cast<QDateEdit*>(watched);
        if (event->type() == QEvent::FocusOut && !DateBoxTextValid(box))
            return true;
        if (event->type() == QEvent::KeyPress && !DateBoxTextValid(box)) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ui().error(QStringLiteral("Няма такава дата: ") + box->text().trimmed());
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QDateEdit* NewDateBox(const QString& name, QWidget* parent)
{
    // The numbers dialog's empty-capable date box, with the same blank day zero.
    auto* box = new NullableDateEdit(false, parent);
    box->setObjectName(name);
    box->installEventFilter(new RefuseNonexistentDate(box));
    return box;
}

bool DateBoxTextValid(const QDateEdit* box)
{
    const QString typed = box->text().trimmed();
    return typed.isEmpty() || ParseDate(typed).isValid();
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
