// The core adapter's filter of v2ray's output (runLineFilter), which turns
// v2ray's start-up line into the readiness line the client waits for. Any
// output must come through line by line: each complete line as
// rewriteReadinessLine gives it, and an unfinished last line as it was.

#include "tools/tarovel_core/line_filter.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void finding(const char *what)
{
    std::fprintf(stderr, "output filter: %s\n", what);
    std::abort();
}

std::string expectedOutput(std::string_view output)
{
    std::string expected;
    size_t start = 0;
    for (size_t end = output.find('\n'); end != std::string_view::npos; end = output.find('\n', start)) {
        const std::string line = tarovel::coreadapter::rewriteReadinessLine(output.substr(start, end - start));
        if (line.find('\n') != std::string::npos)
            finding("a rewritten line holds a line break");
        expected += line;
        expected += '\n';
        start = end + 1;
    }
    expected += output.substr(start);
    return expected;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view output(reinterpret_cast<const char *>(data), size);
    const int in = memfd_create("v2ray-output", 0);
    const int out = memfd_create("filtered", 0);
    if (in < 0 || out < 0 || !tarovel::coreadapter::writeAll(in, output) || lseek(in, 0, SEEK_SET) != 0)
        finding("no memory file");
    tarovel::coreadapter::runLineFilter(in, out);

    std::string filtered(size_t(lseek(out, 0, SEEK_CUR)), '\0');
    if (pread(out, filtered.data(), filtered.size(), 0) != ssize_t(filtered.size()))
        finding("the filtered output does not read back");
    close(in);
    close(out);
    // Lines longer than the filter holds go on in pieces; the fuzzer's
    // inputs stay far below that.
    if (filtered != expectedOutput(output))
        finding("the output did not come through line by line");
    return 0;
}
