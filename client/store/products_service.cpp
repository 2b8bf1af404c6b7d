/*
 * Reads the catalogue with a single GET and hands the JSON answer to readProductList; errors from
 * either step reach whoever awaits the task.
 */
#include "products_service.h"

#include "client/core/api_client.h"

namespace tarovel {

ProductsService::ProductsService(ApiClient &client)
    : m_client(client)
{
}

QCoro::Task<QList<Product>> ProductsService::fetchProducts()
{
    const QJsonValue answer = co_await m_client.get(QStringLiteral("/products"));
    co_return readProductList(answer);
}

} // namespace tarovel
