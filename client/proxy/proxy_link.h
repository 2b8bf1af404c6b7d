#pragma once

#include "client/core/ordered_json.h"

#include <QString>

#include <optional>

namespace tarovel {

// What the stream object of an outbound is built from; "none" is std::nullopt,
// which the core sees as null where a key may be none.
struct StreamInputs
{
    QString network;
    QString security;
    std::optional<QString> serverName;
    std::optional<QString> host;
    QString path;
    std::optional<QString> fingerprint;
    std::optional<QString> alpn;
    std::optional<QString> grpcServiceName;
    std::optional<QString> realityPublicKey;
    std::optional<QString> realityShortId;
    std::optional<QString> realitySpiderPath;
};

// Share links of the proxy servers, turned into the core's outbound object.
// Pure functions of the text. An unsupported kind throws ProxyTextError with
// the text the user sees; a link that cannot be read throws FormatError.
OrderedJsonObject buildOutbound(const QString &link);
// Both take a link that is already trimmed and carries their scheme.
OrderedJsonObject buildVlessOutbound(const QString &link);
OrderedJsonObject buildVmessOutbound(const QString &link);
OrderedJsonObject buildStreamSettings(const StreamInputs &inputs);

} // namespace tarovel
