#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Windows-1251, the character set of the database. Qt 6 has no converter for it.
namespace cp1251 {

QString decode(const char* data, qsizetype size);
QString decode(const QByteArray& bytes);

// Empty when the text holds a character the code page cannot represent; the
// position of the first such character goes to badPosition.
std::optional<QByteArray> tryEncode(const QString& text, qsizetype* badPosition = nullptr);

// The byte of one character as decode() gives it, -1 for a character the code page lacks.
int code(QChar c);

} // namespace cp1251
