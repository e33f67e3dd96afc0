#pragma once

#include <QDateEdit>
#include <QLineEdit>
#include <QVariant>

// A number box bound to one database value: it shows the value in its display format
// while it is not being typed in, and hands out the value typed (null when empty).
class NumberBox : public QLineEdit {
    Q_OBJECT
public:
    // pattern: "0", "0.00", "0.00000" or with optional decimals "0.###".
    explicit NumberBox(const QString& pattern, QWidget* parent = nullptr);

    // Shows a value without counting as an edit.
    void setValue(const QVariant& value);
    QVariant value() const { return m_value; }
    // The value as the box displays it, rounded to its format; 0 for null.
    double displayedValue() const;
    // The text typed read as a number; 0 when it is not one.
    double typedValue() const;
    QString format(double value) const;

signals:
    // The user changed the text; value() already follows it.
    void valueEdited();

private:
    void onTextEdited(const QString& text);
    QString m_pattern;
    QVariant m_value;
    bool m_integer = false;
};

// A date box that can also be empty: the empty state shows a blank and means null.
// Values are dates (DATE columns) or date-times at midnight (TIMESTAMP columns).
class NullableDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit NullableDateEdit(bool timestamp, QWidget* parent = nullptr);

    void setValue(const QVariant& value);
    QVariant value() const;

signals:
    void valueEdited();

private:
    bool m_timestamp;
    bool m_loading = false;
    QVariant m_value;
};
