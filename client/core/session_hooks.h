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
    // The session ended, by sign-out or because its access ended: forget
    // what belonged to it, such as whether this device's key was registered.
    std::function<void()> sessionEnded;
};

SessionHooks &sessionHooks();

} // namespace tarovel
