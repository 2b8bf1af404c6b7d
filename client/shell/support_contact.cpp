/*
 * Turns one JSON entry of the support list into a SupportContact and picks the glyph for its tile.
 * fromJson() reads each field under two possible keys; when an entry carries no kind,
 * contactKindFromUrl() derives one from the link. contactIcon() then works from the kind text
 * alone, so the strings those two functions share have to stay in step: a kind it does not know
 * falls back to the link glyph.
 */
#include "support_contact.h"

#include "client/core/json_reader.h"

#include <QRegularExpression>

namespace tarovel {

namespace {

// The services' public short-link domains. They are matched against the
// link's host, not anywhere in the text, so "chat.meta.ai" is not Telegram.
constexpr auto kTelegramShort = "t.me";
constexpr auto kYoutubeShort = "youtu.be";
constexpr auto kBaleShort = "ble.ir";
constexpr auto kWhatsappShort = "wa.me";

// With both keys missing this gives QJsonValue's undefined, so fromJson() can tell a missing field
// from an empty text.
QJsonValue firstPresent(const QJsonObject &obj, const char *key, const char *alternative)
{
    const QJsonValue first = obj.value(QLatin1String(key));
    return isAbsent(first) ? obj.value(QLatin1String(alternative)) : first;
}

// The host of an already lower-cased address, without user, port or a
// trailing dot. Without a scheme the host is what comes before the path.
QString hostOf(const QString &url)
{
    static const QRegularExpression scheme(QStringLiteral("^[a-z][a-z0-9+.-]*://"));
    static const QRegularExpression pathStart(QStringLiteral("[/?#]"));
    QString rest = url;
    if (const auto m = scheme.match(url); m.hasMatch())
        rest = url.mid(m.capturedLength());
    else if (url.startsWith(QLatin1String("//")))
        rest = url.mid(2);
    const qsizetype end = rest.indexOf(pathStart);
    QString host = end < 0 ? rest : rest.left(end);
    // lastIndexOf() gives -1 without an @, so mid(0) keeps the whole host.
    host = host.mid(host.lastIndexOf(QLatin1Char('@')) + 1);
    if (const qsizetype colon = host.indexOf(QLatin1Char(':')); colon >= 0)
        host.truncate(colon);
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    return host;
}

bool isOnDomain(const QString &host, const char *domain)
{
    const QLatin1String d(domain);
    // The added dot keeps the match on a label boundary: "start.me" ends in "t.me" but not in
    // ".t.me".
    return host == d || host.endsWith(QLatin1Char('.') + d);
}

const QString kBrandsPrefix = QStringLiteral(":/img/brands/");

ContactGlyph brand(const char *name)
{
    return {Icon::link, kBrandsPrefix + QLatin1String(name) + QLatin1String(".svg")};
}

} // namespace

SupportContact SupportContact::fromJson(const QJsonObject &obj)
{
    SupportContact c;
    const QString url = jsonTextForm(firstPresent(obj, "url", "href"));
    if (!url.isEmpty())
        c.url = url;
    c.label = jsonTextForm(firstPresent(obj, "label", "title"));
    const QJsonValue value = firstPresent(obj, "value", "handle");
    c.value = isAbsent(value) ? url : jsonTextForm(value);
    const QJsonValue kind = firstPresent(obj, "kind", "type");
    // A kind sent by the server is kept as it is, even one contactIcon() has no drawing for.
    c.kind = isAbsent(kind) ? contactKindFromUrl(url) : jsonTextForm(kind);
    return c;
}

QString contactKindFromUrl(const QString &url)
{
    const QString u = url.toLower();
    const QString host = hostOf(u);
    auto has = [&](const char *word) { return u.contains(QLatin1String(word)); };

    if (u.startsWith(QLatin1String("tel:")))
        return QStringLiteral("phone");
    if (u.startsWith(QLatin1String("mailto:")))
        return QStringLiteral("email");
    if (isOnDomain(host, kTelegramShort) || has("telegram"))
        return QStringLiteral("telegram");
    if (has("instagram"))
        return QStringLiteral("instagram");
    if (has("youtube") || isOnDomain(host, kYoutubeShort))
        return QStringLiteral("youtube");
    if (has("aparat"))
        return QStringLiteral("aparat");
    if (isOnDomain(host, kBaleShort) || has("bale"))
        return QStringLiteral("bale");
    // An empty link matches nothing above and ends here too.
    if (!isOnDomain(host, kWhatsappShort) && !has("whatsapp"))
        return QStringLiteral("link");
    return QStringLiteral("whatsapp");
}

ContactGlyph contactIcon(const QString &kind)
{
    if (kind == QLatin1String("telegram"))
        return brand("telegram");
    if (kind == QLatin1String("instagram"))
        return brand("instagram");
    if (kind == QLatin1String("youtube"))
        return brand("youtube");
    if (kind == QLatin1String("aparat"))
        return brand("aparat");
    if (kind == QLatin1String("whatsapp"))
        return brand("whatsapp");
    if (kind == QLatin1String("bale"))
        return {Icon::chat, {}};
    // "tel" and "mail" can come only from the server; contactKindFromUrl() returns "phone" and
    // "email".
    if (kind == QLatin1String("phone") || kind == QLatin1String("tel"))
        return {Icon::phone, {}};
    if (kind == QLatin1String("email") || kind == QLatin1String("mail"))
        return {Icon::email, {}};
    return {Icon::link, {}};
}

} // namespace tarovel
