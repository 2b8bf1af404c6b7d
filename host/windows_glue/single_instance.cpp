// Windows back end of host/platform/single_instance.h: the named mutex
// "Local\TarovelPanel" and the hidden helper window a later start finds.

#include "host/platform/single_instance.h"

#include "host/platform/windows/win32_single_instance.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QWidget>

namespace host {

namespace {
Q_LOGGING_CATEGORY(lcInstance, "tarovel.host.instance")
} // namespace

class SingleInstance::Backend
{
public:
    win32::Win32SingleInstance instance;
};

SingleInstance::SingleInstance(QObject *parent) : SingleInstance(QString(), parent)
{
}

// The mutex lives in the logon session's namespace, so there is no runtime
// folder to choose on Windows; the argument is accepted and unused.
SingleInstance::SingleInstance(const QString &, QObject *parent)
    : QObject(parent), m_backend(std::make_unique<Backend>())
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire()
{
    if (m_backend->instance.isFirstInstance())
        return true;
    if (!m_backend->instance.acquire())
        return false;
    // The helper's messages come through the GUI thread's message loop,
    // which Qt's event dispatcher runs; the signal is therefore emitted on
    // the GUI thread. A queued emission keeps it out of the window procedure.
    const QPointer<SingleInstance> self(this);
    const bool helper = m_backend->instance.createHelperWindow([self] {
        if (self)
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    if (self)
                        emit self->activationRequested();
                },
                Qt::QueuedConnection);
    });
    if (!helper)
        qCWarning(lcInstance) << "no helper window; a later start cannot bring this one forward";
    return true;
}

bool SingleInstance::isFirstInstance() const
{
    return m_backend->instance.isFirstInstance();
}

bool SingleInstance::notifyFirstInstance()
{
    return m_backend->instance.notifyFirstInstance();
}

void SingleInstance::bringToFront(QWidget &window)
{
    if (!window.isVisible())
        return;
    // SW_RESTORE brings a window that was maximised before it was minimised
    // back maximised; the later start allowed this process the foreground.
    win32::Win32SingleInstance::bringToFront(reinterpret_cast<HWND>(window.winId()));
}

QString SingleInstance::runtimeFolder() const
{
    return {};
}

QString SingleInstance::lockFilePath() const
{
    return {};
}

QString SingleInstance::serverPath() const
{
    return {};
}

} // namespace host
