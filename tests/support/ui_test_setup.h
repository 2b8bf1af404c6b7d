#pragma once

#include "client/ui/app_fonts.h"
#include "client/ui/app_palette.h"
#include "client/ui/app_theme.h"

#include <QApplication>
#include <QFont>

namespace testsupport {

// The application as the client sets it up: right to left, in Vazirmatn.
inline void setUpPersianApplication()
{
    QApplication::setLayoutDirection(Qt::RightToLeft);
    if (tarovel::registerAppFonts().contains(QString::fromLatin1(tarovel::kAppFontFamily)))
        QApplication::setFont(QFont(QString::fromLatin1(tarovel::kAppFontFamily)));
}

// Back to the light look with no application style sheet, between test functions.
inline void resetTheme()
{
    tarovel::AppPalette::apply(tarovel::Brightness::light);
    qApp->setStyleSheet(QString());
}

// The whole look as the root sets it on a theme switch: the palette first,
// then the application's palette, style sheet and font for the stock widgets.
inline void applyTheme(tarovel::Brightness brightness)
{
    tarovel::AppPalette::apply(brightness);
    const tarovel::AppTheme theme = tarovel::buildAppTheme(brightness);
    QApplication::setPalette(theme.palette);
    qApp->setStyleSheet(theme.styleSheet);
    QApplication::setFont(theme.font);
}

} // namespace testsupport
