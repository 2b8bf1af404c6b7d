#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTimer;

namespace tarovel {

// The toast on show: its text and, when the label is not empty, one action.
struct ToastRecord
{
    QString message;
    QString actionLabel;
    std::function<void()> action;
};

// The one app-wide toast value. Every window's WindowLayers shows it under
// the title bar; anyone else may listen to changed() and show it too. At most
// one clear timer is pending, so an older toast's timer can never clear a
// newer toast.
class ToastNotifier : public QObject
{
    Q_OBJECT
public:
    // msPerSecond lets tests run the seconds fast; the app uses 1000.
    explicit ToastNotifier(QObject *parent = nullptr, int msPerSecond = 1000);

    static ToastNotifier *instance();

    const std::optional<ToastRecord> &value() const { return m_value; }
    bool isClearPending() const;

    void show(const QString &message, const QString &actionLabel = {}, int seconds = 4,
              std::function<void()> action = {});
    void hide();

Q_SIGNALS:
    void changed();

private:
    std::optional<ToastRecord> m_value;
    QTimer *m_clearTimer = nullptr;
    int m_msPerSecond;
};

// The process-wide notifier the shared toast operations use.
ToastNotifier *toastNotifier();

// Replaces the current toast; it clears itself after the given seconds.
void showToast(const QString &message, const QString &actionLabel = {}, int seconds = 4,
               std::function<void()> action = {});

// Removes the current toast at once.
void hideToast();

} // namespace tarovel
