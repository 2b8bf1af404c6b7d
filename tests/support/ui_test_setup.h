#pragma once

#include "client/ui/app_fonts.h"
#include "client/ui/app_palette.h"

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

} // namespace testsupport
