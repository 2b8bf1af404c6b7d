/*
 * Lists the devices that fill an account's slots and lets the user sign one out to sign in here.
 * Each row's button starts freeDevice, which makes the dialog busy, awaits the controller, and
 * then either dismisses the dialog or makes it usable again and reports the error. Every way of
 * closing passes through notifyClosed, so closed() is emitted once. The last-seen labels are
 * matched to m_slot.devices by index, so that list must keep its order for the dialog's lifetime.
 */
#include "device_limit_dialog.h"

#include "client/core/api_error.h"
#include "client/core/auth_controller.h"
#include "client/core/last_seen_format.h"
#include "client/core/start_detached.h"

#include "client/ui/app_palette.h"
#include "client/ui/app_tokens.h"
#include "client/ui/confirm_dialog.h"
#include "client/ui/icon_box.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/panel_button.h"
#include "client/ui/shown_text.h"
#include "client/ui/window_layers.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace tarovel {

namespace {
Q_LOGGING_CATEGORY(lcDeviceLimit, "tarovel.signin")
namespace st = tokens::deviceLimitDialog;
} // namespace

DeviceLimitDialog::DeviceLimitDialog(AuthController &auth, DeviceSlotRequired slot, ErrorSink showError,
                                     QWidget *parent)
    : QWidget(parent)
    , m_auth(auth)
    , m_slot(std::move(slot))
    , m_showError(std::move(showError))
    , m_clock([] { return QDateTime::currentDateTime(); })
{
    setObjectName(QStringLiteral("deviceLimitDialog"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(st::padding, st::padding, st::padding, st::padding);
    v->setSpacing(0);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(st::titleGap);
    titleRow->addWidget(new IconBox(Icon::devices, st::titleIconSize, this));
    auto *title =
        makeKitLabel(QStringLiteral("سقف دستگاه\u200cها پر است"), kDialogTitlePx, kDialogTitleWeight, this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    titleRow->addWidget(title, 1, Qt::AlignVCenter);
    v->addLayout(titleRow);
    v->addSpacing(st::blockGap);

    auto *content = makeKitLabel(
        QStringLiteral("حسابت روی دستگاه\u200cهای زیر فعال است. برای ورود با این گوشی، یکی را خارج کن."),
        kDialogContentPx, st::contentWeight, this, &AppPalette::textMuted);
    content->setObjectName(QStringLiteral("dialogContent"));
    content->setLineHeight(kDialogContentLineHeight);
    v->addWidget(content);
    v->addSpacing(st::blockGap);

    if (m_slot.devices.isEmpty()) {
        auto *empty = makeKitLabel(QStringLiteral("دستگاهی برای نمایش نیست."), st::noDevices, this);
        empty->setObjectName(QStringLiteral("noDevices"));
        v->addWidget(empty);
    }
    // as_const keeps the range loop from detaching the implicitly shared list, which would copy
    // it.
    for (const ActiveDevice &device : std::as_const(m_slot.devices)) {
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("deviceRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, st::rowPadV, 0, st::rowPadV);
        h->setSpacing(st::rowGap);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(st::rowTextGap);
        auto *label = makeKitLabel(shownLine(device.label), tokens::rowLabel, row);
        label->setObjectName(QStringLiteral("deviceLabel"));
        label->setMaxLines(1);
        // With its width hint ignored, a long device name cannot widen the row or squeeze the
        // button; it gets what the button leaves, on one line.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(label);
        auto *lastSeen = makeKitLabel(QString(), tokens::detailLine, row, &AppPalette::textMuted);
        lastSeen->setObjectName(QStringLiteral("deviceLastSeen"));
        lastSeen->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(lastSeen);
        h->addLayout(texts, 1);
        auto *free = new PanelButton(QStringLiteral("خروج از این دستگاه"), PanelButtonVariant::quiet,
                                     PanelButtonSize::sm, row);
        free->setObjectName(QStringLiteral("freeDevice"));
        free->setColor(paletteSlot(&AppPalette::danger));
        h->addWidget(free, 0, Qt::AlignVCenter);
        v->addWidget(row);
        // Appended once per device in list order, which is what lets updateLastSeen use one index
        // for both lists.
        m_lastSeenLabels.append(lastSeen);
        m_freeButtons.append({free, device.id});
    }

    // Spinner and its gap come and go together, so the idle dialog has no hole.
    m_spinnerRow = new QWidget(this);
    auto *spinnerLayout = new QVBoxLayout(m_spinnerRow);
    spinnerLayout->setContentsMargins(0, st::spinnerGap, 0, 0);
    m_spinner = new LoadingSpinner(m_spinnerRow);
    m_spinner->setObjectName(QStringLiteral("busySpinner"));
    m_spinner->setDiameter(st::spinnerSize);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_spinnerRow->hide();
    v->addWidget(m_spinnerRow);
    v->addSpacing(st::blockGap);

    m_cancel = new PanelButton(QStringLiteral("انصراف"), PanelButtonVariant::ghost, PanelButtonSize::md, this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setExpand(true);
    v->addWidget(m_cancel);

    updateLastSeen();
    // m_busy is already false, but this call is what gives the buttons their first actions. It
    // needs the row buttons, m_cancel and m_spinnerRow to exist, so it stays after them.
    setBusy(false);
    addDialogShadow(this);
}

QSize DeviceLimitDialog::sizeHint() const
{
    // The width is fixed by the design; only the height follows the layout, growing with the
    // number of devices and with the spinner row.
    return {st::width, QWidget::sizeHint().height()};
}

DeviceLimitDialog::~DeviceLimitDialog()
{
    // Covers a dialog deleted without dismiss(), for example along with its parent: the listener
    // still gets its closed().
    notifyClosed();
}

void DeviceLimitDialog::setClock(Clock clock)
{
    m_clock = std::move(clock);
    updateLastSeen();
}

void DeviceLimitDialog::updateLastSeen()
{
    const QDateTime now = m_clock();
    for (qsizetype i = 0; i < m_lastSeenLabels.size(); ++i)
        m_lastSeenLabels[i]->setText(formatLastSeen(m_slot.devices.at(i).lastSeen, now));
}

void DeviceLimitDialog::dismiss()
{
    // Closing the route reports back through routesChanged.
    if (m_closedNotified)
        return;
    // Must come before closeRoute: that call can lead back into dismiss() through routesChanged,
    // and the flag set here ends the second call at once.
    notifyClosed();
    // Inside the window's layers the dialog is theirs: they delete it after
    // their exit animation, also when a tap outside already took the route.
    if (WindowLayers *layers = WindowLayers::of(this)) {
        if (layers->contains(this))
            layers->closeRoute(this);
        return;
    }
    // deleteLater rather than delete, because dismiss() can run inside a button's action or inside
    // freeDevice, and both still need the object until they return.
    hide();
    deleteLater();
}

void DeviceLimitDialog::notifyClosed()
{
    if (m_closedNotified)
        return;
    // Set before the signal goes out, so a listener that calls dismiss() from its handler finds
    // the closing already reported.
    m_closedNotified = true;
    emit closed();
}

// The id is taken by value so that the coroutine frame owns it; a reference could dangle once the
// coroutine is suspended.
QCoro::Task<> DeviceLimitDialog::freeDevice(QString deviceId)
{
    if (m_busy)
        co_return;
    // A tap outside may close the dialog while the request runs: afterwards
    // only these copies and the guarded pointer are used.
    QPointer self(this);
    AuthController &auth = m_auth;
    const ErrorSink showError = m_showError;
    const QString pendingToken = m_slot.pendingToken;
    // Takes the actions off the buttons before the request starts, so a second tap cannot free a
    // second device.
    setBusy(true);
    try {
        co_await auth.freeDeviceAndSignIn(pendingToken, deviceId);
        if (self)
            self->dismiss();
    } catch (const ApiError &e) {
        // Makes the dialog usable again for another try. The error is reported even when the
        // dialog is gone, through the copied sink.
        if (self)
            self->setBusy(false);
        if (showError)
            showError(e.message());
    } catch (...) {
        if (self)
            self->setBusy(false);
        if (showError)
            showError(QStringLiteral("خارج کردن دستگاه انجام نشد."));
    }
}

void DeviceLimitDialog::setBusy(bool busy)
{
    // While busy the buttons have no action at all, cancel included, so only something outside the
    // dialog can close it. Setting the actions again afterwards is what brings them back. Each
    // action holds its own copy of the device id.
    m_busy = busy;
    for (const auto &[button, id] : std::as_const(m_freeButtons)) {
        if (busy)
            button->clearAction();
        else
            button->setAction([this, id = id] { startDetached(freeDevice(id), lcDeviceLimit, "freeing a device"); });
    }
    if (busy)
        m_cancel->clearAction();
    else
        m_cancel->setAction([this] { dismiss(); });
    m_spinnerRow->setVisible(busy);
}

void DeviceLimitDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintDialogSurface(painter, QRectF(rect()));
}

} // namespace tarovel
