#pragma once

#include "app_palette.h"

#include <QFont>
#include <QPalette>
#include <QString>

namespace tarovel {

// The application-wide look for one brightness: the QPalette and the style
// sheet for the stock Qt widgets that remain (line edits, text edits, tool
// tips, menus, scroll bars), both taken from the same table as AppPalette,
// and the font every text uses. The root sets all three on the QApplication
// whenever the theme controller notifies; kit widgets paint themselves from
// AppPalette instead.
struct AppTheme
{
    Brightness brightness = Brightness::light;
    QPalette palette;
    QString styleSheet;
    QFont font;
};

AppTheme buildAppTheme(Brightness brightness);

// A colour as style sheet text. Always rgba(): QSS reads 8-digit hex as
// #AARRGGBB, not the CSS #RRGGBBAA, so hex alpha is an easy mistake.
QString qssColor(const QColor &colour);

} // namespace tarovel
