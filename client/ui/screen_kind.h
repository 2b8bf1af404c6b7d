#pragma once

#include <QString>

class QWidget;

namespace tarovel {

// Layout class by window width.
enum class ScreenKind { phone, tablet, desktop };

// phone below 680, tablet from 680 to below 1040, desktop from 1040.
ScreenKind screenKindForWidth(int width);

// By the width of the context's window (not of its parent).
ScreenKind screenKindOf(const QWidget *context);

// "ScreenKind.phone" and so on.
QString toString(ScreenKind kind);

} // namespace tarovel
