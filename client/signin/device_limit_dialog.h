#pragma once

#include "client/core/login_result.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>

namespace tarovel {

class AuthController;
class KitLabel;
class LoadingSpinner;
class PanelButton;

// Offered when every device slot of the account is taken: one row per signed-in
// device, each with a button that signs that device out and this one in.
class DeviceLimitDialog : public QWidget
{
    Q_OBJECT
public:
    // Where failures go. It must stay callable after the dialog is gone,
    // because a request may end after a tap outside closed the dialog.
    using ErrorSink = std::function<void(const QString &)>;
    using Clock = std::function<QDateTime()>;

    DeviceLimitDialog(AuthController &auth, DeviceSlotRequired slot, ErrorSink showError,
                      QWidget *parent = nullptr);
    ~DeviceLimitDialog() override;

    // For tests: "now" of the last-seen texts.
    void setClock(Clock clock);

    bool busy() const { return m_busy; }
    const DeviceSlotRequired &slotInfo() const { return m_slot; }

    // Closes the dialog whatever its state (the cancel button, success, or a
    // tap outside). closed() fires once, at the latest when the dialog is destroyed.
    void dismiss();

    QSize sizeHint() const override;

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> freeDevice(QString deviceId);
    void setBusy(bool busy);
    void updateLastSeen();
    void notifyClosed();

    AuthController &m_auth;
    DeviceSlotRequired m_slot;
    ErrorSink m_showError;
    Clock m_clock;
    bool m_busy = false;
    bool m_closedNotified = false;

    QList<KitLabel *> m_lastSeenLabels;
    QList<std::pair<PanelButton *, QString>> m_freeButtons; // with the device id
    QWidget *m_spinnerRow = nullptr;
    LoadingSpinner *m_spinner = nullptr;
    PanelButton *m_cancel = nullptr;
};

} // namespace tarovel
