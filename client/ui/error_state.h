#pragma once

#include "empty_state.h"

#include <functional>

namespace tarovel {

// The empty state for a failed load, with a retry button.
class ErrorState : public EmptyState
{
    Q_OBJECT
public:
    explicit ErrorState(const QString &message = {}, std::function<void()> retry = {}, QWidget *parent = nullptr);

    // Runs on "تلاش مجدد" before retryRequested() is emitted.
    void setRetryAction(std::function<void()> retry);

signals:
    void retryRequested();

private:
    std::function<void()> m_retry;
};

} // namespace tarovel
