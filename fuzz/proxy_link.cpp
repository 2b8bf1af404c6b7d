// A proxy server's share link as the panel's configuration opens to: UTF-8
// text of any content. An unsupported kind throws ProxyTextError and an
// unreadable link FormatError. A link that reads must give a configuration
// the core can parse: one JSON object.

#include "fuzz/json_answer.h"

#include "client/proxy/core_config.h"
#include "client/proxy/proxy_link.h"
#include "client/proxy/proxy_text_error.h"

#include <QJsonDocument>
#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString link = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const tarovel::OrderedJsonObject outbound = tarovel::buildOutbound(link);
        const QByteArray config = tarovel::buildCoreConfig(outbound, 10809, QStringLiteral("tarovel.example"));
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(config, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            std::fprintf(stderr, "proxy link: the core configuration is not a JSON object: %s\n%s\n",
                         qPrintable(error.errorString()), config.constData());
            std::abort();
        }
    } catch (const tarovel::ProxyTextError &) {
    } catch (const tarovel::FormatError &) {
    } catch (const std::exception &e) {
        fuzzing::foreignException(e);
    }
    return 0;
}
