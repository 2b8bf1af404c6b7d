#include "core_config.h"

#include "client/build_config.h"

namespace tarovel {

QString builtInPanelDomain()
{
    // The macro must expand to a string literal, as QStringLiteral builds its text at compile
    // time.
    return QStringLiteral(TAROVEL_PANEL_DOMAIN);
}

QByteArray buildCoreConfig(const OrderedJsonObject &outbound, quint16 port, const QString &panelDomain)
{
    const OrderedJsonObject inbound = OrderedJsonObject()
                                          .add(QStringLiteral("listen"), QStringLiteral("127.0.0.1"))
                                          .add(QStringLiteral("port"), int(port))
                                          .add(QStringLiteral("protocol"), QStringLiteral("http"))
                                          .add(QStringLiteral("settings"), OrderedJsonObject());
    const OrderedJsonObject direct = OrderedJsonObject()
                                         .add(QStringLiteral("protocol"), QStringLiteral("freedom"))
                                         .add(QStringLiteral("tag"), QStringLiteral("direct"));
    // The rules are tried in order: only the panel's own traffic takes the
    // remote server, so the tunnel serves the client and nothing else.
    const OrderedJsonObject panelRule =
        OrderedJsonObject()
            .add(QStringLiteral("type"), QStringLiteral("field"))
            .add(QStringLiteral("domain"), OrderedJsonArray{QString(QStringLiteral("domain:") + panelDomain)})
            .add(QStringLiteral("outboundTag"), QStringLiteral("proxy"));
    // Matches every TCP and UDP connection, so it has to stay behind the panel rule; placed first,
    // it would take the panel's traffic too.
    const OrderedJsonObject directRule = OrderedJsonObject()
                                             .add(QStringLiteral("type"), QStringLiteral("field"))
                                             .add(QStringLiteral("network"), QStringLiteral("tcp,udp"))
                                             .add(QStringLiteral("outboundTag"), QStringLiteral("direct"));
    // AsIs matches the domain name as requested, without resolving it first. With the panel domain
    // example.org, the "domain:" prefix covers example.org and its subdomains.
    const OrderedJsonObject routing = OrderedJsonObject()
                                          .add(QStringLiteral("domainStrategy"), QStringLiteral("AsIs"))
                                          .add(QStringLiteral("rules"), OrderedJsonArray{panelRule, directRule});

    return OrderedJsonObject()
        .add(QStringLiteral("log"), OrderedJsonObject().add(QStringLiteral("loglevel"), QStringLiteral("warning")))
        .add(QStringLiteral("inbounds"), OrderedJsonArray{inbound})
        .add(QStringLiteral("outbounds"), OrderedJsonArray{outbound, direct})
        .add(QStringLiteral("routing"), routing)
        .toJson();
}

} // namespace tarovel
