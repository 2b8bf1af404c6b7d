#pragma once

#include "tests/support/sample_service_site.h"
#include "tests/support/test_http_proxy.h"

#include <QNetworkProxy>

namespace testsupport {

// The sample service site and a proxy that sends its names, which do not
// resolve, to loopback: what a test needs to reach the site by name. The
// proxy may stand in for the application's proxy (web views) or for the
// local core (a fetch routed through it).
struct SampleSiteRoute
{
    SampleServiceSite site;
    TestHttpProxy proxy;

    // False when the site or the proxy cannot listen.
    bool start(bool asApplicationProxy = true)
    {
        if (!site.listen() || !proxy.listen())
            return false;
        proxy.mapDomain(SampleServiceSite::kCookieDomain);
        if (asApplicationProxy)
            QNetworkProxy::setApplicationProxy(proxy.networkProxy());
        m_applicationProxy = asApplicationProxy;
        return true;
    }

    ~SampleSiteRoute()
    {
        if (m_applicationProxy)
            QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    }

private:
    bool m_applicationProxy = false;
};

} // namespace testsupport
