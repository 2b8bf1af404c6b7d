#pragma once

#include <string>
#include <string_view>

namespace tarovel::coreadapter {

// Empty when v2ray 4.34 carries the configuration as it is written; else why
// it is refused. v2ray 4.34 reads REALITY settings and a user's "flow" without
// complaint and then ignores them, sending the credential and the traffic
// without the protection the link asked for, so those never reach it. Keys
// are read as v2ray reads them, without regard to case, and a key repeated in
// one object is refused.
std::string refusalReason(std::string_view config);

} // namespace tarovel::coreadapter
