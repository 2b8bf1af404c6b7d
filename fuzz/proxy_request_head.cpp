// The head of a request the web engine sends the route gate, and the target
// it names: bytes of any content. A head that reads names a method and a
// target, and an authority that reads names a host and a port.

#include "client/workspace/proxy_request.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView text(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const std::optional<tarovel::RequestHead> head = tarovel::parseProxyRequestHead(text)) {
        if (head->method.isEmpty() || head->target.isEmpty()) {
            std::fprintf(stderr, "proxy request: a head without method or target\n");
            std::abort();
        }
        head->header("Proxy-Authorization");
    }
    for (const quint16 defaultPort : {quint16(0), quint16(443)}) {
        if (const std::optional<tarovel::Authority> authority = tarovel::parseAuthority(text, defaultPort)) {
            if (authority->host.isEmpty() || authority->port == 0 || text.contains('@')) {
                std::fprintf(stderr, "proxy request: an authority without host or port, or with user information\n");
                std::abort();
            }
        }
    }
    return 0;
}
