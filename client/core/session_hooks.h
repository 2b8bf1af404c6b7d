#pragma once

#include <QCoroTask>

#include <functional>

namespace tarovel {

// What ending a session asks of subsystems that sit above the core. The
// composition root fills these once those subsystems exist; unset, they do nothing.
struct SessionHooks
{
    // Switch the proxy off with a full reset; started, never awaited.
    std::function<void()> disconnectProxyWithReset;
    // Delete the cookies of every web-view environment made in this run.
    std::function<QCoro::Task<>()> clearWebViewCookies;
};

SessionHooks &sessionHooks();

} // namespace tarovel
