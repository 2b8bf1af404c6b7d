#pragma once

#include <string>
#include <string_view>

namespace tarovel::coreadapter {

// v2ray's start-up line "... v2ray.com/core: V2Ray <version> started" in the
// form the client waits for, "... core: Xray <version> started"; every other
// line unchanged. The line comes without its "\n" and may end in "\r".
std::string rewriteReadinessLine(std::string_view line);

// Writes all of data to the descriptor, through interrupted calls; false once
// it stops taking data.
bool writeAll(int out, std::string_view data);

// Copies the lines read from `in` to `out`, each written as soon as it is
// complete, until `in` reaches end of file. When `out` stops taking data the
// rest is still read and dropped, so the core never blocks on a full pipe.
void runLineFilter(int in, int out);

} // namespace tarovel::coreadapter
