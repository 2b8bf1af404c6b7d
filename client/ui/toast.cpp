#include "toast.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace tarovel {

ToastNotifier::ToastNotifier(QObject *parent, int msPerSecond)
    : QObject(parent)
    , m_msPerSecond(msPerSecond)
{
}

ToastNotifier *ToastNotifier::instance()
{
    // Lives as long as the application, so timers and connections die with it.
    static QPointer<ToastNotifier> notifier;
    if (!notifier)
        notifier = new ToastNotifier(QCoreApplication::instance());
    return notifier;
}

bool ToastNotifier::isClearPending() const
{
    return m_clearTimer && m_clearTimer->isActive();
}

void ToastNotifier::show(const QString &message, const QString &actionLabel, int seconds,
                         std::function<void()> action)
{
    // A fresh timer each time: the cancelled one can never fire into the new toast.
    delete m_clearTimer;
    m_clearTimer = nullptr;

    m_value = ToastRecord{message, actionLabel, std::move(action)};
    Q_EMIT changed();

    m_clearTimer = new QTimer(this);
    m_clearTimer->setSingleShot(true);
    QTimer *timer = m_clearTimer;
    connect(timer, &QTimer::timeout, this, [this, timer] {
        if (m_clearTimer != timer)
            return;
        m_clearTimer->deleteLater();
        m_clearTimer = nullptr;
        m_value.reset();
        Q_EMIT changed();
    });
    timer->start(std::max(0, seconds) * m_msPerSecond);
}

void ToastNotifier::hide()
{
    delete m_clearTimer;
    m_clearTimer = nullptr;
    // A value notifier: nothing to tell when there was no toast.
    if (!m_value)
        return;
    m_value.reset();
    Q_EMIT changed();
}

ToastNotifier *toastNotifier()
{
    return ToastNotifier::instance();
}

void showToast(const QString &message, const QString &actionLabel, int seconds, std::function<void()> action)
{
    toastNotifier()->show(message, actionLabel, seconds, std::move(action));
}

void hideToast()
{
    toastNotifier()->hide();
}

} // namespace tarovel
