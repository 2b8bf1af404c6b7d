#pragma once

#include "client/ui/icons.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace tarovel {

// One way to reach support, as the panel lists it.
struct SupportContact
{
    std::optional<QString> url; // never an empty text
    QString label;
    QString value;
    QString kind;

    // Each field has a second key the panel may use instead; null counts as absent.
    static SupportContact fromJson(const QJsonObject &obj);
};

// The kind a contact without one gets from its link: "phone", "email",
// "telegram", "instagram", "youtube", "aparat", "bale", "whatsapp" or "link".
QString contactKindFromUrl(const QString &url);

// What a contact's tile shows: a brand drawing from the resources, or a glyph
// of the icon font when there is none.
struct ContactGlyph
{
    Icon icon = Icon::link;
    QString svgResource;

    bool operator==(const ContactGlyph &) const = default;
};

ContactGlyph contactIcon(const QString &kind);

} // namespace tarovel
