/*
 * Sorts window widths into phone, tablet and desktop by two thresholds.
 */
#include "screen_kind.h"

#include <QWidget>

namespace tarovel {

namespace {
constexpr int kTabletFrom = 680;
constexpr int kDesktopFrom = 1040;
} // namespace

ScreenKind screenKindForWidth(int width)
{
    // The widest kind is tested first: 1040 is desktop, 1039 tablet, 679 phone.
    if (width >= kDesktopFrom)
        return ScreenKind::desktop;
    if (width >= kTabletFrom)
        return ScreenKind::tablet;
    return ScreenKind::phone;
}

ScreenKind screenKindOf(const QWidget *context)
{
    // No context counts as phone.
    if (!context)
        return ScreenKind::phone;
    return screenKindForWidth(context->window()->width());
}

QString toString(ScreenKind kind)
{
    switch (kind) {
    case ScreenKind::phone: return QStringLiteral("ScreenKind.phone");
    case ScreenKind::tablet: return QStringLiteral("ScreenKind.tablet");
    case ScreenKind::desktop: return QStringLiteral("ScreenKind.desktop");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

} // namespace tarovel
