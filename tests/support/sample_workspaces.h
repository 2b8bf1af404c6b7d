#pragma once

#include "client/store/subscription.h"
#include "client/store/workspace_record.h"

#include <QString>

namespace testsupport {

inline const QString kSamplePinnedBase = QStringLiteral("https://panel.tarovel.example/api/workspace/");

// An active subscription of its own product, named productName.
inline tarovel::Subscription sampleSubscription(const QString &id, const QString &productName)
{
    tarovel::Subscription s;
    s.id = id;
    s.isActive = true;
    s.product.id = QStringLiteral("p-") + id;
    s.product.name = productName;
    return s;
}

// The cookie is named after cookieOwner, so two subscriptions can be made to
// share one browser session; a pinned one reaches its own page on the panel host.
inline tarovel::Workspace sampleWorkspace(const QString &cookieOwner, bool pinned = false)
{
    tarovel::Workspace w;
    w.url = QStringLiteral("https://chat.tarovel.example/");
    w.cookieDomain = QStringLiteral(".tarovel.example");
    w.choiceCookie = QStringLiteral("mg_ws_") + cookieOwner;
    if (pinned)
        w.pinnedUrl = kSamplePinnedBase + cookieOwner + QStringLiteral("/proxy");
    return w;
}

} // namespace testsupport
