/*
 * A line edit that reads and writes its date as text through ParseDate and FormatDate. Its
 * trailing button builds a new calendar popup each time it is pressed.
 */
#include "data/ui/date_box.h"

#include "data/format.h"

#include <QAction>
#include <QCalendarWidget>
#include <QIcon>
#include <QVBoxLayout>

DateBox::DateBox(QWidget* parent) : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("дд.мм.гггг"));
    // Ten characters hold dd.mm.yyyy exactly.
    setMaxLength(10);
    QAction* drop = addAction(QIcon::fromTheme(QStringLiteral("x-office-calendar")), QLineEdit::TrailingPosition);
    drop->setToolTip(QStringLiteral("Календар"));
    connect(drop, &QAction::triggered, this, &DateBox::showCalendar);
    // Wide enough for a date and the calendar button; the search text takes the rest.
    setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 34);
}

QDate DateBox::date() const
{
    return ParseDate(text());
}

void DateBox::setDate(const QDate& date)
{
    setText(FormatDate(date));
}

bool DateBox::hasValidText() const
{
    // Blank text is valid and means no date; any other text must parse.
    return text().trimmed().isEmpty() || date().isValid();
}

void DateBox::showCalendar()
{
    auto* popup = new QWidget(this, Qt::Popup);
    // The popup deletes itself when it closes, so each press makes one popup and frees it again.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* calendar = new QCalendarWidget(popup);
    calendar->setLocale(QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setGridVisible(true);
    // Text that does not parse leaves the calendar on its own default selection.
    if (date().isValid())
        calendar->setSelectedDate(date());
    layout->addWidget(calendar);
    connect(calendar, &QCalendarWidget::clicked, popup, [this, popup](const QDate& picked) {
        setDate(picked);
        popup->close();
    });
    // activated also fires on Enter and on a double-click, so a date can be picked from the
    // keyboard too.
    connect(calendar, &QCalendarWidget::activated, popup, [this, popup](const QDate& picked) {
        setDate(picked);
        popup->close();
    });
    popup->adjustSize();
    // The popup is placed right under the box, in screen coordinates.
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
    calendar->setFocus();
}
