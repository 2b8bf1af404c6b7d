#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tarovel {

// "When was this device last active" for the device-limit dialog, in whole
// units cut toward zero. An instant in the future counts as now: device clocks
// drift.
QString formatLastSeen(const std::optional<QDateTime> &lastSeen, const QDateTime &now);

} // namespace tarovel
