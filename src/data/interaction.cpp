/*
 * Keeps the process-wide Interaction pointer, which starts at a standard-error implementation that
 * prints messages, errors and questions, answers every question No, and cancels every input and
 * file dialog. Tell and ShowProgress pass notices and please-wait text to whatever implementation
 * is installed.
 */
#include "data/interaction.h"

#include <cstdio>

namespace {

class StandardErrorInteraction final : public Interaction {
public:
    void message(const QString& text) override { print(text); }
    void error(const QString& text) override { print(text); }
    bool question(const QString& text) override
    {
        print(text);
        return false; // no one can answer; the safe choice
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    void showSplash(const QString&) override {}
    void hideSplash() override {}

private:
    static void print(const QString& text)
    {
        QString t = text;
        // CRLF is folded first, so a Windows line break becomes one newline rather than two; a
        // lone CR then becomes a newline too.
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        std::fprintf(stderr, "%s\n", t.toUtf8().constData());
    }
};

// A static object, so current points at a live implementation from start-up and
// SetInteraction(nullptr) always has one to fall back to.
StandardErrorInteraction standardError;
Interaction* current = &standardError;

} // namespace

Interaction& ui()
{
    return *current;
}

void SetInteraction(Interaction* interaction)
{
    current = interaction ? interaction : &standardError;
}

void Tell(const QList<Notice>& notices)
{
    for (const Notice& n : notices) {
        if (n.kind == Notice::Kind::Error)
            ui().error(n.text);
        else
            ui().message(n.text);
    }
}

void ShowProgress(const QString& text)
{
    if (text.isEmpty())
        ui().hideSplash();
    else
        ui().showSplash(text);
}
