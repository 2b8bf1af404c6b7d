#pragma once

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace tarovel {

class KitLabel;
class PanelButton;
enum class OfflineReason;

// The full-window screen shown when the start-up check could not reach the
// panel server, with a retry. It keeps no state of its own: the checking flag
// and the reason come from whoever shows it.
class OfflineScreen : public QWidget
{
    Q_OBJECT
public:
    using RetryFn = std::function<QCoro::Task<>()>;

    static inline const QString retryText = QStringLiteral("تلاش مجدد");
    static inline const QString checkingText = QStringLiteral("در حال بررسی…");
    static inline const QString secureStoreText =
        QStringLiteral("انبار امن رمزهای دستگاه پاسخ نداد. آن را باز کنید و دوباره تلاش کنید.");

    explicit OfflineScreen(RetryFn onRetry, bool checking = false, QWidget *parent = nullptr);
    ~OfflineScreen() override;

    // Updates the button in place.
    void setChecking(bool checking);
    bool isChecking() const { return m_checking; }
    void setOnRetry(RetryFn onRetry) { m_onRetry = std::move(onRetry); }
    // The network's title and text, or the secure store's one line in the text's place.
    void setReason(OfflineReason reason);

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
    KitLabel *m_title = nullptr;
    KitLabel *m_body = nullptr;
    QVBoxLayout *m_titleRow = nullptr;
};

} // namespace tarovel
