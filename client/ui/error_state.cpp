/*
 * Presets the empty state with an error icon and a retry button that runs a replaceable callback
 * and also emits a signal.
 */
#include "error_state.h"

#include "panel_button.h"

namespace tarovel {

ErrorState::ErrorState(const QString &message, std::function<void()> retry, QWidget *parent)
    : EmptyState(Icon::errorOutline, QStringLiteral("اطلاعات دریافت نشد"), message, parent)
{
    auto *button = new PanelButton(QStringLiteral("تلاش مجدد"), PanelButtonVariant::ghost, PanelButtonSize::md);
    button->setIcon(Icon::refresh);
    // Reads m_retry at the press, so setRetryAction() takes effect without touching the button; an
    // empty callback is skipped.
    button->setAction([this] {
        if (m_retry)
            m_retry();
    });
    connect(button, &PanelButton::clicked, this, &ErrorState::retryRequested);
    setActionButton(button);
    setRetryAction(std::move(retry));
}

void ErrorState::setRetryAction(std::function<void()> retry)
{
    m_retry = std::move(retry);
}

} // namespace tarovel
