/*
 * Holds one shared set of probes, empty until someone assigns them.
 */
#include "session_probes.h"

namespace tarovel {

SessionProbes &sessionProbes()
{
    static SessionProbes probes;
    return probes;
}

} // namespace tarovel
