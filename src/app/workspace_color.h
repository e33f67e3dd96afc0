#pragma once

#include <QColor>

#include <array>

class Td;

// A colour of the workspace menu: its caption, its menu item's name and its value in
// the Windows colour-reference layout (red in the low byte, then green, then blue).
struct WorkspaceColorChoice {
    const char* caption;
    const char* actionName;
    int value;
};

inline constexpr int kMoneyGreen = 12639424;
extern const std::array<WorkspaceColorChoice, 8> kWorkspaceColors;

// CONFIG "main"/"color"; missing or 0 means money green.
int WorkspaceColorValue(Td& td);
QColor ColorFromRef(int value);
