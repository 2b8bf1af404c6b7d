#pragma once

#include "instant.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace tarovel {

// One purchasable duration of a product.
struct ProductPlan
{
    qint64 days = 30;
    qint64 price = 0;
};

struct ProductTier
{
    QString id;
    QString title;
    std::optional<QString> tagline;   // trimmed, never blank
    qint64 price = 0;
    std::optional<qint64> listPrice;
    qint64 durationDays = 30;
    bool preorder = false;
    bool comingSoon = false;
    bool isDefault = false;
};

struct Product
{
    QString id;
    QString slug;
    QString name;
    QString description;
    std::optional<QString> iconSvg;   // as sent, never blank
    QString typeLabel;
    qint64 price = 0;
    std::optional<qint64> listPrice;
    std::optional<Instant> presaleUntil;
    bool preorder = false;
    bool comingSoon = false;
    bool isFeature = false;
    qint64 durationDays = 30;
    QList<ProductPlan> plans;   // never empty
    QList<ProductTier> tiers;

    // Open while now is strictly before presaleUntil.
    bool isPresaleOpen(Instant now) const;
    bool isPresaleOpen(const InstantClock &clock = currentInstant) const { return isPresaleOpen(clock()); }
};

// These throw FormatError for data of the wrong shape; one bad item fails the
// whole list.
ProductPlan readProductPlan(const QJsonObject &obj);
ProductTier readProductTier(const QJsonObject &obj);
Product readProduct(const QJsonObject &obj);
QList<Product> readProductList(const QJsonValue &value);

} // namespace tarovel
