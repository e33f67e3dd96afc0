#pragma once

// Where the template of a print code comes from: the template file beside the program,
// then table FILES, then an empty A4 page.

#include <QString>

class ReportEngine;
class Td;

// The template file of a print code in dir: the code as 8 digits with ".frx", a negative
// code as 10000000 - code (101 -> 00000101.frx, -101 -> 10000101.frx, 31 -> 00000031.frx).
QString TemplateFileName(int code, const QString& dir);

// Loads the template of code into the engine. The file in dir wins when it exists (one it
// cannot read gives an empty page and stays as it is). Otherwise the FILES row whose CODE
// equals the code gives it; without such a row one is appended with ID and CODE = code and
// no template (made permanent by the next commit); a stored template the engine cannot read
// gives an empty page, without a message. The template then in use is written to the file,
// which is used from then on.
void LoadTemplate(Td& td, ReportEngine& engine, int code, const QString& dir);

// Writes the engine's template to the file of code in dir.
bool SaveTemplate(const ReportEngine& engine, int code, const QString& dir);
