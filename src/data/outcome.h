#pragma once

#include <QList>
#include <QString>

#include <functional>

// The core never shows or asks anything itself. A routine the user started hands back
// what it came to; its caller (a window through Tell() in data/interaction.h, qubctl on
// standard error) tells the user. What a routine must know in the middle of its work
// (a confirmation) comes in as a Confirm; progress goes out through a Progress.

// One text for the user: a message, or an error (shown as such).
struct Notice {
    enum class Kind { Message, Error };
    Kind kind = Kind::Message;
    QString text;
};

// Whether the work was done, and what the user is to be told, in order.
struct Outcome {
    bool ok = true;
    QList<Notice> notices;

    explicit operator bool() const { return ok; }
    // Adds a text to tell; each gives the outcome back for chaining.
    Outcome& message(const QString& text)
    {
        notices.append({Notice::Kind::Message, text});
        return *this;
    }
    Outcome& error(const QString& text)
    {
        notices.append({Notice::Kind::Error, text});
        return *this;
    }
    // Not done, with the reason told as a message (a rule refused it) or an error.
    static Outcome refused(const QString& text) { return Outcome{false, {}}.message(text); }
    static Outcome failed(const QString& text) { return Outcome{false, {}}.error(text); }
};

// The user's Yes (true) or No to a question: a window's question box, qubctl's --yes.
using Confirm = std::function<bool(const QString& question)>;
// The please-wait text while long work runs; an empty text hides it.
using Progress = std::function<void(const QString& text)>;
