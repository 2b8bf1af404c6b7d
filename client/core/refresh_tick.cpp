/*
 * Counts up in one process-wide object and emits changed() after the increment, so a directly
 * connected slot reads the new value.
 */
#include "refresh_tick.h"

namespace tarovel {

RefreshTick::RefreshTick(QObject *parent)
    : QObject(parent)
{
}

RefreshTick &RefreshTick::instance()
{
    static RefreshTick tick;
    return tick;
}

void RefreshTick::bump()
{
    ++m_value;
    emit changed();
}

RefreshTick &refreshTick()
{
    return RefreshTick::instance();
}

} // namespace tarovel
