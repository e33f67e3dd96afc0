/*
 * Installs itself as the program's interaction on construction and clears it on destruction, so it
 * must outlive the code it answers. Each call records what was asked and dequeues the next
 * scripted answer. When a queue is empty it falls back to No, Cancel or an empty file name and
 * notes the miss in unanswered.
 */
#include "scripted_interaction.h"

ScriptedInteraction::ScriptedInteraction()
{
    SetInteraction(this);
}

ScriptedInteraction::~ScriptedInteraction()
{
    SetInteraction(nullptr);
}

void ScriptedInteraction::message(const QString& text)
{
    messages << text;
    shown << text;
}

void ScriptedInteraction::error(const QString& text)
{
    errors << text;
    shown << text;
}

bool ScriptedInteraction::question(const QString& text)
{
    questions << text;
    shown << text;
    // It runs before the answer is taken, so it may still enqueue the answer to this very
    // question.
    if (whileAsking)
        whileAsking();
    if (answers.isEmpty()) {
        unanswered << text;
        return false;
    }
    return answers.dequeue();
}

std::optional<QString> ScriptedInteraction::input(const QString& title, const QString& prompt, const QString& value)
{
    // Title "Qty", prompt "Amount" and value "1" are recorded as "Qty|Amount|1"; inputs do not go
    // to shown.
    inputs << title + QLatin1Char('|') + prompt + QLatin1Char('|') + value;
    if (inputAnswers.isEmpty()) {
        unanswered << prompt;
        return std::nullopt;
    }
    return inputAnswers.dequeue();
}

QString ScriptedInteraction::openFileName(const QString& title, const QString&, const QString& directory)
{
    fileProposals << directory;
    if (fileAnswers.isEmpty()) {
        unanswered << title;
        return {};
    }
    return fileAnswers.dequeue();
}

QString ScriptedInteraction::saveFileName(const QString& title, const QString&, const QString& proposed)
{
    fileProposals << proposed;
    if (fileAnswers.isEmpty()) {
        unanswered << title;
        return {};
    }
    return fileAnswers.dequeue();
}

void ScriptedInteraction::showSplash(const QString& text)
{
    splashTexts << text;
    splashVisible = true;
}

void ScriptedInteraction::hideSplash()
{
    splashVisible = false;
}
