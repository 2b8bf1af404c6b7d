#pragma once

#include <QDateTime>

#include <functional>

namespace tarovel {

// The current time, injectable so readers that fall back to "now" can be tested.
using Clock = std::function<QDateTime()>;

QDateTime systemNow();

} // namespace tarovel
