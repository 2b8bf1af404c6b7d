#pragma once

#include <QString>

#include <exception>

namespace tarovel {

// What a screen shows for a failed panel request: the panel's own message
// for an ApiError, and the screen's fixed text for anything else (above all
// an answer of the wrong shape, whose reason goes to the log).
QString failureText(const std::exception_ptr &failure, const QString &otherwise);

} // namespace tarovel
