#pragma once

#include <QString>
#include <QVariant>

namespace engine {

// One decoded call on a method channel.
struct MethodCall
{
    QString method;
    QVariant arguments;
};

} // namespace engine
