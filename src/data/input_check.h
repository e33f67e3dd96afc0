#pragma once

#include <QString>

// Checks of typed and imported values before they reach the database, so a window can
// refuse a value with the reason instead of failing half-way through a save.

// The first character that Windows-1251 (the database's character set) cannot hold,
// a surrogate pair as one character; empty when every character can be stored.
QString FirstUnstorableCharacter(const QString& text);
// "Знакът „😀“ не може да се запише", or empty when the text can be stored.
QString UnstorableCharacterMessage(const QString& text);

// The largest amount, price or quantity a document can hold: its lists show them as
// NUMERIC(10,2), and the sums of a document must fit the same.
constexpr double kMaxDocumentNumber = 99999999.99;

// Empty when value lies in [minimum, maximum]; otherwise the refusal naming the
// field: "„Количество“ трябва да е между 0 и 99999999.99".
QString NumberRangeMessage(const QString& field, double value, double minimum = 0, double maximum = kMaxDocumentNumber);
// The same for a text a field holds, named in the message: "„Сериен #“: Знакът „😀“ не може да се запише".
QString FieldTextMessage(const QString& field, const QString& text);
