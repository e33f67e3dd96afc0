/*
 * NumberBox keeps a QVariant that follows each edit and is shown again as formatted text when
 * editing finishes. NullableDateEdit treats the minimum date, shown blank, as null. Any later date
 * becomes a date, or a date-time at midnight.
 */
#include "data/ui/edit_boxes.h"

#include "data/format.h"

#include <QRegularExpressionValidator>

namespace {

// The day before the earliest real date stands for "no date".
const QDate kNoDate(1899, 12, 30);

} // namespace

NumberBox::NumberBox(const QString& pattern, QWidget* parent) : QLineEdit(parent), m_pattern(pattern)
{
    m_integer = !pattern.contains(QLatin1Char('.'));
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(m_integer ? QStringLiteral("-?\\d{0,9}") : QStringLiteral("-?\\d*\\.?\\d*")), this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textEdited, this, &NumberBox::onTextEdited);
    // Leaving the box shows the value in its format again.
    connect(this, &QLineEdit::editingFinished, this, [this] { setValue(m_value); });
}

QString NumberBox::format(double value) const
{
    return FormatNumber(m_pattern, value);
}

void NumberBox::setValue(const QVariant& value)
{
    m_value = value;
    setText(value.isNull() ? QString() : format(value.toDouble()));
}

double NumberBox::displayedValue() const
{
    if (m_value.isNull())
        return 0;
    double v = 0;
    // Formatting the value and parsing it back gives the figure the user sees, not the one stored.
    ParseNumber(format(m_value.toDouble()), &v);
    return v;
}

double NumberBox::typedValue() const
{
    double v = 0;
    return ParseNumber(text(), &v) ? v : 0;
}

void NumberBox::onTextEdited(const QString& text)
{
    double v = 0;
    // Text that does not parse, such as a lone "-" that the validator lets through, becomes 0 of
    // the box's type rather than null.
    if (text.trimmed().isEmpty())
        m_value = QVariant();
    else if (!ParseNumber(text, &v))
        m_value = m_integer ? QVariant(0) : QVariant(0.0);
    else
        m_value = m_integer ? QVariant(int(v)) : QVariant(v);
    emit valueEdited();
}

NullableDateEdit::NullableDateEdit(bool timestamp, QWidget* parent) : QDateEdit(parent), m_timestamp(timestamp)
{
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setCalendarPopup(true);
    setMinimumDate(kNoDate);
    // With the minimum date as the special value, that date is shown as a blank.
    setSpecialValueText(QStringLiteral(" "));
    setDate(kNoDate);
    connect(this, &QDateEdit::dateChanged, this, [this](QDate date) {
        // setValue raises m_loading, so only the user's own changes emit valueEdited.
        if (m_loading)
            return;
        if (date <= kNoDate)
            m_value = QVariant();
        else
            m_value = m_timestamp ? QVariant(QDateTime(date, QTime(0, 0))) : QVariant(date);
        emit valueEdited();
    });
}

void NullableDateEdit::setValue(const QVariant& value)
{
    // The value is kept as given, time of day included; only the date on display is derived from
    // it.
    m_value = value;
    m_loading = true;
    QDate date;
    if (!value.isNull())
        date = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
    setDate(date.isValid() ? date : kNoDate);
    m_loading = false;
}

QVariant NullableDateEdit::value() const
{
    return m_value;
}
