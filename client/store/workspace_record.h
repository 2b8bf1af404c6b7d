#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace tarovel {

// Where the panel lets the browser reach a subscription's service, and the
// cookie rules that go with it. Read with every subscription, so it lives
// beside the store's records; the workspace folder builds on it.
struct Workspace
{
    QString url;            // https; the address a tab loads first
    QString cookieDomain;   // exactly one leading "."
    QString choiceCookie;   // mg_ws_ followed by [a-z0-9_-]
    // An https address on the panel host that reaches exactly this subscription.
    std::optional<QString> pinnedUrl;
    // Only the copies made by pinnedCopy and withConversationPath.
    bool isPinnedCopy = false;

    // The cookie domain without its leading dot.
    QString domain() const;
    // "panel." followed by the domain.
    QString panelHost() const;

    friend bool operator==(const Workspace &, const Workspace &) = default;
};

// None when any check fails; a bad pinned URL is dropped, never fatal.
std::optional<Workspace> readWorkspace(const QJsonObject &map);

// "/c/" and 36 hexadecimal digits or dashes.
bool isConversationPath(const std::optional<QString> &path);
// A pinned copy that opens the conversation, when the workspace has a pinned
// URL and the path is a conversation path; otherwise the workspace unchanged.
Workspace withConversationPath(const Workspace &workspace, const std::optional<QString> &path);
std::optional<Workspace> pinnedCopy(const Workspace &workspace);
// A tab on such a URL is bound to one subscription by the URL itself.
bool isPinnedProxyUrl(const Workspace &workspace);

} // namespace tarovel
