/*
 * Reads products, with their plans and tiers, from the panel's JSON. readProductList applies
 * readProduct to each item, and that in turn calls readProductPlan and readProductTier for the
 * nested lists. Ids and the product's name are required, while most other fields fall back to a
 * default or to none.
 */
#include "product.h"

#include "store_reading.h"

#include "client/core/json_reader.h"

namespace tarovel {

namespace {

// Shared by plans, tiers and products, so a missing duration means the same in all three.
constexpr qint64 kDefaultDurationDays = 30;

} // namespace

// False without an end date. The end itself is already outside: at exactly presaleUntil the
// presale is closed.
bool Product::isPresaleOpen(Instant now) const
{
    return presaleUntil && now < *presaleUntil;
}

ProductPlan readProductPlan(const QJsonObject &obj)
{
    ProductPlan plan;
    plan.days = readInt(obj, QStringLiteral("days"), kDefaultDurationDays);
    plan.price = readInt(obj, QStringLiteral("price"), 0);
    return plan;
}

ProductTier readProductTier(const QJsonObject &obj)
{
    ProductTier tier;
    tier.id = readRequiredText(obj, QStringLiteral("id"));
    tier.title = readTextForm(obj, QStringLiteral("title"));
    tier.tagline = readTrimmedText(obj, QStringLiteral("tagline"));
    tier.price = readInt(obj, QStringLiteral("price"), 0);
    // Kept optional, unlike price, so that no list price can be told from a list price of 0.
    tier.listPrice = readOptionalInt(obj, QStringLiteral("listPrice"));
    tier.durationDays = readInt(obj, QStringLiteral("durationDays"), kDefaultDurationDays);
    tier.preorder = readBool(obj, QStringLiteral("preorder"));
    tier.comingSoon = readBool(obj, QStringLiteral("comingSoon"));
    tier.isDefault = readBool(obj, QStringLiteral("isDefault"));
    return tier;
}

Product readProduct(const QJsonObject &obj)
{
    Product product;
    product.id = readRequiredText(obj, QStringLiteral("id"));
    product.slug = readTextForm(obj, QStringLiteral("slug"));
    product.name = readRequiredText(obj, QStringLiteral("name"));
    product.description = readTextForm(obj, QStringLiteral("description"));
    product.iconSvg = nonBlank(readOptionalText(obj, QStringLiteral("iconSvg")));
    // Not shown, but a wrongly typed image means the answer is not what we expect.
    readOptionalText(obj, QStringLiteral("image"));

    // The slug stands in only when the label is absent. Without a label, the slug " chat " gives
    // "chat"; a label that is present but blank stays empty.
    const QJsonValue typeLabel = obj.value(QStringLiteral("typeLabel"));
    product.typeLabel = isAbsent(typeLabel) ? readTextForm(obj, QStringLiteral("slug")).trimmed()
                                            : jsonTextForm(typeLabel).trimmed();

    product.price = readInt(obj, QStringLiteral("price"), 0);
    product.listPrice = readOptionalInt(obj, QStringLiteral("listPrice"));
    product.presaleUntil = readAnyInstant(obj, QStringLiteral("presaleUntil"));
    product.preorder = readBool(obj, QStringLiteral("preorder"));
    product.comingSoon = readBool(obj, QStringLiteral("comingSoon"));
    product.isFeature = readBool(obj, QStringLiteral("isFeature"));
    // Read before the plans, because the fallback plan below takes this duration and the price. A
    // product with a price of 500, no duration and no plans gets one plan of 30 days at 500, so
    // plans holds at least one entry afterwards.
    product.durationDays = readInt(obj, QStringLiteral("durationDays"), kDefaultDurationDays);

    for (const QJsonObject &item : readObjectList(obj, QStringLiteral("plans")))
        product.plans.append(readProductPlan(item));
    // A product without plans is sold as one plan of its own duration and price.
    if (product.plans.isEmpty())
        product.plans.append(ProductPlan{product.durationDays, product.price});

    // Tiers have no such fallback and may stay empty.
    for (const QJsonObject &item : readObjectList(obj, QStringLiteral("tiers")))
        product.tiers.append(readProductTier(item));
    return product;
}

QList<Product> readProductList(const QJsonValue &value)
{
    return readListOf(value, QStringLiteral("products"), readProduct);
}

} // namespace tarovel
