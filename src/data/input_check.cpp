/*
 * Turns a failed Windows-1251 encoding into the refusals a window shows: the first unstorable
 * character is found, then wrapped in a message, optionally naming the field; range checks refuse
 * values outside their bounds.
 */
#include "data/input_check.h"

#include "db/cp1251.h"

#include <cmath>

QString FirstUnstorableCharacter(const QString& text)
{
    qsizetype bad = -1;
    // Empty when encoding succeeds or the reported position lies outside the text, so at() below
    // never gets a bad index.
    if (cp1251::tryEncode(text, &bad) || bad < 0 || bad >= text.size())
        return {};
    // A high surrogate followed by its low half is one character, such as an emoji, so both code
    // units are returned.
    const bool pair = text.at(bad).isHighSurrogate() && bad + 1 < text.size() && text.at(bad + 1).isLowSurrogate();
    return text.mid(bad, pair ? 2 : 1);
}

QString UnstorableCharacterMessage(const QString& text)
{
    const QString c = FirstUnstorableCharacter(text);
    return c.isEmpty() ? QString() : QStringLiteral("Знакът „%1“ не може да се запише").arg(c);
}

QString NumberRangeMessage(const QString& field, double value, double minimum, double maximum)
{
    // NaN and infinities fail isfinite, so they are refused whatever the bounds.
    if (std::isfinite(value) && value >= minimum && value <= maximum)
        return {};
    // Whole bounds print without decimals, others with two: 0 gives "0", 99999999.99 stays
    // "99999999.99".
    const auto text = [](double v) { return QString::number(v, 'f', v == std::floor(v) ? 0 : 2); };
    return QStringLiteral("„%1“ трябва да е между %2 и %3").arg(field, text(minimum), text(maximum));
}

QString FieldTextMessage(const QString& field, const QString& text)
{
    const QString bad = UnstorableCharacterMessage(text);
    return bad.isEmpty() ? QString() : QStringLiteral("„%1“: %2").arg(field, bad);
}
