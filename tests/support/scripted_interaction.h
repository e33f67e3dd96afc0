#pragma once

#include "data/interaction.h"

#include <QQueue>

#include <QStringList>
#include <functional>

// Records every text the program shows and answers its questions from queues.
// An unanswered question is recorded in `unanswered` and gets No / Cancel.
class ScriptedInteraction final : public Interaction {
public:
    ScriptedInteraction();
    ~ScriptedInteraction() override;

    QStringList messages;    // message() texts
    QStringList errors;      // error() texts
    QStringList questions;   // question() texts
    QStringList inputs;      // "title|prompt|value" of each input box
    QStringList unanswered;  // questions and inputs asked with an empty queue
    QStringList splashTexts; // every text the please-wait window showed
    bool splashVisible = false;

    QQueue<bool> answers; // for question()
    // Runs while a question is open, as a real modal box would take the focus.
    std::function<void()> whileAsking;
    QQueue<std::optional<QString>> inputAnswers; // for input()
    QQueue<QString> fileAnswers;                 // for the file dialogs
    QStringList fileProposals;                   // the folder or file each file dialog proposed

    // Everything shown, in order, messages and errors alike.
    QStringList shown;

    void message(const QString& text) override;
    void error(const QString& text) override;
    bool question(const QString& text) override;
    std::optional<QString> input(const QString& title, const QString& prompt, const QString& value) override;
    QString openFileName(const QString& title, const QString& filter, const QString& directory) override;
    QString saveFileName(const QString& title, const QString& filter, const QString& proposed) override;
    void showSplash(const QString& text) override;
    void hideSplash() override;
};
