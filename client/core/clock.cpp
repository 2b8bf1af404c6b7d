/*
 * Supplies the system's current local time in the Clock signature.
 */
#include "clock.h"

namespace tarovel {

QDateTime systemNow()
{
    return QDateTime::currentDateTime();
}

} // namespace tarovel
