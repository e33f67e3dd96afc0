#pragma once

#include "data/outcome.h"

#include <QString>

#include <optional>

// Every message, question and file choice the program puts to the user goes through
// this one interface: message boxes in the program, a scripted recorder in tests,
// standard error in the batch program. Only the windows (<subsystem>/ui, app) and the
// batch front end (cli) use it; the core hands back an Outcome instead
// (scripts/check_layers.sh enforces that).
class Interaction {
public:
    virtual ~Interaction() = default;

    virtual void message(const QString& text) = 0;
    virtual void error(const QString& text) = 0;
    // Yes/No question; true for Yes.
    virtual bool question(const QString& text) = 0;
    // Input box; empty when cancelled.
    virtual std::optional<QString> input(const QString& title, const QString& prompt, const QString& value) = 0;
    // File dialogs; empty when cancelled.
    virtual QString openFileName(const QString& title, const QString& filter, const QString& directory) = 0;
    virtual QString saveFileName(const QString& title, const QString& filter, const QString& proposed) = 0;
    // The please-wait window: shown or its text replaced; hidden.
    virtual void showSplash(const QString& text) = 0;
    virtual void hideSplash() = 0;
};

// The interface in use; standard error until a front end installs its own.
Interaction& ui();
// Installs an implementation (not owned); nullptr restores the standard-error one.
void SetInteraction(Interaction* interaction);

// Shows what a routine had to tell, in order.
void Tell(const QList<Notice>& notices);
inline void Tell(const Outcome& outcome)
{
    Tell(outcome.notices);
}
// The user's answer, as a Confirm for a core routine that needs one.
inline bool AskUser(const QString& question)
{
    return ui().question(question);
}
// The please-wait window as a Progress: shown with a text, hidden with an empty one.
void ShowProgress(const QString& text);

inline void ShowSplash(const QString& text)
{
    ui().showSplash(text);
}
inline void HideSplash()
{
    ui().hideSplash();
}
