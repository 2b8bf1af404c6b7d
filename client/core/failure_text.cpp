/*
 * Rethrows a stored exception and lets the order of the catch clauses choose the text.
 */
#include "failure_text.h"

#include "api_error.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFailure, "tarovel.failure")

namespace tarovel {

QString failureText(const std::exception_ptr &failure, const QString &otherwise)
{
    try {
        // The pointer must hold an exception; rethrowing a null one is undefined. ApiError is
        // caught before its base std::exception.
        std::rethrow_exception(failure);
    } catch (const ApiError &e) {
        return e.message();
    } catch (const std::exception &e) {
        qCDebug(lcFailure) << "a request failed:" << e.what();
    } catch (...) {
        qCDebug(lcFailure) << "a request failed with an unknown error";
    }
    return otherwise;
}

} // namespace tarovel
