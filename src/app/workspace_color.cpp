/*
 * Holds the workspace colour menu entries and turns the stored setting into a colour, reading 0 as
 * money green.
 */
#include "app/workspace_color.h"

#include "data/td.h"

const std::array<WorkspaceColorChoice, 8> kWorkspaceColors = {{
    {"clStandart", "clStandart1", 16776176},
    {"clSilver", "clSilver1", 12632256},
    {"clYellow", "clYellow1", 65535},
    {"clAqua", "clAqua1", 16776960},
    {"clWhite", "clWhite1", 16777215},
    {"clMoneyGreen", "clMoneyGreen1", 12639424},
    {"clSkyBlue", "clSkyBlue1", 15780518},
    {"clCream", "clCream1", 15793151},
}};

int WorkspaceColorValue(Td& td)
{
    const int value = td.ConfigGetInt(QStringLiteral("main"), QStringLiteral("color"));
    return value == 0 ? kMoneyGreen : value;
}

QColor ColorFromRef(int value)
{
    // Example: 255 unpacks to QColor(255, 0, 0), pure red.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}
