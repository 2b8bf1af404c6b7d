// The core adapter's check of the configuration it reads on standard input,
// before v2ray sees it. It returns a reason or nothing and must never throw;
// a configuration it lets through must at least be a JSON object.

#include "tools/tarovel_core/config_check.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view config(reinterpret_cast<const char *>(data), size);
    try {
        const std::string reason = tarovel::coreadapter::refusalReason(config);
        if (reason.empty() && config.find('{') == std::string_view::npos) {
            std::fprintf(stderr, "config check: passed a configuration that is no object\n");
            std::abort();
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "config check threw: %s\n", e.what());
        std::abort();
    }
    return 0;
}
