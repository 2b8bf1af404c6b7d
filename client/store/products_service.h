#pragma once

#include "product.h"

#include <QCoroTask>
#include <QList>

namespace tarovel {

class ApiClient;

// The store's catalogue. ApiError passes through unchanged; an answer of the
// wrong shape throws FormatError.
class ProductsService
{
public:
    explicit ProductsService(ApiClient &client);

    QCoro::Task<QList<Product>> fetchProducts();

private:
    ApiClient &m_client;
};

} // namespace tarovel
