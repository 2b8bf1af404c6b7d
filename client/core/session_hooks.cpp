/*
 * Hands every caller the same hooks object, built empty on first use.
 */
#include "session_hooks.h"

namespace tarovel {

SessionHooks &sessionHooks()
{
    static SessionHooks hooks;
    return hooks;
}

} // namespace tarovel
