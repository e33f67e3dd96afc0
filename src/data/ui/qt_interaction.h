#pragma once

#include "data/interaction.h"

// Message boxes, input boxes, file dialogs and the please-wait window of the program.
class QtInteraction final : public Interaction {
public:
    ~QtInteraction() override;
    void message(const QString& text) override;
    void error(const QString& text) override;
    bool question(const QString& text) override;
    std::optional<QString> input(const QString& title, const QString& prompt, const QString& value) override;
    QString openFileName(const QString& title, const QString& filter, const QString& directory) override;
    QString saveFileName(const QString& title, const QString& filter, const QString& proposed) override;
    void showSplash(const QString& text) override;
    void hideSplash() override;
};

// Line breaks written as CR or CR LF, as message texts carry them, for display.
QString DisplayText(const QString& text);
