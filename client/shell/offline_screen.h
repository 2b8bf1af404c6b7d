#pragma once

#include <QCoroTask>
#include <QWidget>

#include <functional>

namespace tarovel {

class PanelButton;

// The full-window screen shown when the start-up check could not reach the
// panel server, with a retry. It keeps no state of its own: the checking flag
// comes from whoever shows it.
class OfflineScreen : public QWidget
{
    Q_OBJECT
public:
    using RetryFn = std::function<QCoro::Task<>()>;

    static inline const QString retryText = QStringLiteral("تلاش مجدد");
    static inline const QString checkingText = QStringLiteral("در حال بررسی…");

    explicit OfflineScreen(RetryFn onRetry, bool checking = false, QWidget *parent = nullptr);
    ~OfflineScreen() override;

    // Updates the button in place.
    void setChecking(bool checking);
    bool isChecking() const { return m_checking; }
    void setOnRetry(RetryFn onRetry) { m_onRetry = std::move(onRetry); }

    PanelButton *retryButton() const { return m_button; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> retry();

    RetryFn m_onRetry;
    bool m_checking = false;
    // A retry started here and still running; a second press waits for it.
    bool m_retrying = false;
    PanelButton *m_button = nullptr;
};

} // namespace tarovel
