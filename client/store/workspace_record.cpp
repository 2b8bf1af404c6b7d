/*
 * Accepts a workspace record only when its address, cookie domain and choice cookie pass their
 * checks, and derives pinned copies from it. The pinned URL is checked on its own, against the
 * domain already accepted. Both copying functions leave their argument as it is and move the
 * pinned URL into url, clearing pinnedUrl, so a copy cannot be pinned a second time.
 */
#include "workspace_record.h"

#include "client/core/json_reader.h"

#include <QRegularExpression>
#include <QUrl>

namespace tarovel {

namespace {

constexpr qsizetype kMinCookieDomainLength = 3;
const QString kHttps = QStringLiteral("https");
const QString kPanelHostPrefix = QStringLiteral("panel.");
const QString kPinnedPathPrefix = QStringLiteral("/api/workspace/");

// Full matches: "$" would also pass a value that ends in a line break, and
// such a choice cookie would become a cookie name.
QRegularExpression anchored(const char *pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(pattern)));
}

bool isChoiceCookie(const QString &name)
{
    static const QRegularExpression pattern = anchored("mg_ws_[a-z0-9_-]+");
    return pattern.match(name).hasMatch();
}

bool isPinnedProxyPath(const QString &path)
{
    // Exactly one segment of letters and digits may stand in the middle:
    // "/api/workspace/ab12/proxy" passes, while the same path with a closing slash does not.
    static const QRegularExpression pattern = anchored("/api/workspace/[A-Za-z0-9]+/proxy");
    return pattern.match(path).hasMatch();
}

QString stripLeadingDots(const QString &text)
{
    qsizetype dots = 0;
    while (dots < text.size() && text.at(dots) == u'.')
        ++dots;
    // Text made of dots alone gives an empty string, which readWorkspace refuses.
    return text.mid(dots);
}

// The pinned URL in its normalised form, when it is one for this domain.
std::optional<QString> pinnedUrlFor(const QString &text, const QString &domain)
{
    const QUrl url(text, QUrl::TolerantMode);
    // The host must match whole: for the domain "a.b" only "panel.a.b" passes, not another host
    // below the domain.
    if (!url.isValid() || url.scheme() != kHttps || url.host() != kPanelHostPrefix + domain)
        return std::nullopt;
    // The path is matched in its encoded form, so an escaped slash keeps its percent sign, which
    // the pattern refuses.
    if (!isPinnedProxyPath(url.path(QUrl::FullyEncoded)))
        return std::nullopt;
    // A conversation path is appended to the pinned URL as text, which a
    // query or a fragment would swallow.
    if (url.hasQuery() || url.hasFragment())
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

QString Workspace::domain() const
{
    return stripLeadingDots(cookieDomain);
}

QString Workspace::panelHost() const
{
    return kPanelHostPrefix + domain();
}

std::optional<Workspace> readWorkspace(const QJsonObject &map)
{
    const QString urlText = readTextForm(map, QStringLiteral("url"));
    const QString cookieDomain = readTextForm(map, QStringLiteral("cookieDomain"));
    const QString choiceCookie = readTextForm(map, QStringLiteral("choiceCookie"));
    const QString pinnedText = readTextForm(map, QStringLiteral("pinnedUrl"));

    const QUrl url(urlText, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme() != kHttps)
        return std::nullopt;
    // The raw text is measured, dots included: "a.b" passes and "ab" does not. "..." passes too,
    // so the domain is checked again once its dots are gone.
    if (cookieDomain.size() < kMinCookieDomainLength)
        return std::nullopt;
    const QString domain = stripLeadingDots(cookieDomain);
    // Dots alone name no domain; every host would end in "." and nothing.
    if (domain.isEmpty())
        return std::nullopt;
    const QString host = url.host();
    // The dot in the suffix keeps the match on a label's border: for "a.b" the host "w.a.b" passes
    // and "xa.b" does not.
    if (host != domain && !host.endsWith(u'.' + domain))
        return std::nullopt;
    if (!isChoiceCookie(choiceCookie))
        return std::nullopt;

    Workspace workspace;
    workspace.url = urlText;
    // Rebuilt so that "a.b" and "..a.b" are both stored as ".a.b".
    workspace.cookieDomain = u'.' + domain;
    workspace.choiceCookie = choiceCookie;
    workspace.pinnedUrl = pinnedUrlFor(pinnedText, domain);
    return workspace;
}

bool isConversationPath(const std::optional<QString> &path)
{
    static const QRegularExpression pattern = anchored("/c/[0-9a-fA-F-]{36}");
    // A missing path counts as no conversation, so withConversationPath may read the path once
    // this has passed.
    return path && pattern.match(*path).hasMatch();
}

Workspace withConversationPath(const Workspace &workspace, const std::optional<QString> &path)
{
    if (!workspace.pinnedUrl || !isConversationPath(path))
        return workspace;
    Workspace copy = workspace;
    // Plain joining works because a pinned URL read by readWorkspace ends in "/proxy" and the path
    // starts with "/c/".
    copy.url = *workspace.pinnedUrl + *path;
    copy.pinnedUrl.reset();
    copy.isPinnedCopy = true;
    return copy;
}

std::optional<Workspace> pinnedCopy(const Workspace &workspace)
{
    // Unlike withConversationPath, this gives nothing when there is no pinned URL, so the caller
    // can tell the cases apart.
    if (!workspace.pinnedUrl)
        return std::nullopt;
    Workspace copy = workspace;
    copy.url = *workspace.pinnedUrl;
    copy.pinnedUrl.reset();
    copy.isPinnedCopy = true;
    return copy;
}

bool isPinnedProxyUrl(const Workspace &workspace)
{
    const QUrl url(workspace.url, QUrl::TolerantMode);
    // Only the start of the path is tested, so a pinned URL still counts after a conversation path
    // was added. The url decides, not isPinnedCopy.
    return url.isValid() && url.host() == workspace.panelHost()
        && url.path(QUrl::FullyEncoded).startsWith(kPinnedPathPrefix);
}

} // namespace tarovel
