#include "painted_screen_log.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstring>

Q_LOGGING_CATEGORY(lcStartup, "tarovel.startup", QtWarningMsg)

namespace engine {

namespace {

class ScreenPaintWatch;

// Application-wide, as a screen's widgets come and go: notes which screens
// paint while a frame of the window is being made.
class PaintSpy : public QObject
{
public:
    explicit PaintSpy(ScreenPaintWatch &watch) : m_watch(watch) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ScreenPaintWatch &m_watch;
};

// Qt paints a frame and flushes it to the window inside the window's own
// handling of an expose or of an update request: only once that handling has
// returned is the frame on the screen. So the watch handles those two events
// itself, and it must be the window's last filter so no other one is skipped.
class ScreenPaintWatch : public QObject
{
public:
    ScreenPaintWatch(QWidget &window, QWindow &handle, std::initializer_list<PaintedScreen> screens)
        : QObject(&window), m_window(&window), m_handle(&handle), m_spy(*this)
    {
        for (const PaintedScreen &screen : screens)
            m_screens.append({screen, false});
        window.installEventFilter(this);
        handle.installEventFilter(this);
        QCoreApplication::instance()->installEventFilter(&m_spy);
    }

    ~ScreenPaintWatch() override { QCoreApplication::instance()->removeEventFilter(&m_spy); }

    void notePaint(QWidget *widget)
    {
        if (m_frameDepth == 0 || widget->window() != m_window)
            return;
        for (QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
            const char *name = w->metaObject()->className();
            for (Screen &screen : m_screens) {
                if (!screen.painted && std::strcmp(name, screen.what.className) == 0)
                    screen.painted = true;
            }
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool frame = (watched == m_window && event->type() == QEvent::UpdateRequest)
                           || (watched == m_handle && event->type() == QEvent::Expose);
        if (!frame)
            return false;
        ++m_frameDepth;
        // Through QObject, where event() is public.
        static_cast<QObject *>(watched)->event(event);
        --m_frameDepth;
        logFlushed();
        return true;
    }

private:
    struct Screen
    {
        PaintedScreen what;
        bool painted = false;
        bool logged = false;
    };

    void logFlushed()
    {
        const auto ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        bool allLogged = true;
        for (Screen &screen : m_screens) {
            if (screen.painted && !screen.logged) {
                qCInfo(lcStartup, "painted %s %lld", screen.what.mark, static_cast<long long>(ns));
                screen.logged = true;
            }
            allLogged = allLogged && screen.logged;
        }
        if (allLogged && m_frameDepth == 0) {
            m_window->removeEventFilter(this);
            if (m_handle)
                m_handle->removeEventFilter(this);
            deleteLater();
        }
    }

    QWidget *m_window;
    QPointer<QWindow> m_handle;
    PaintSpy m_spy;
    QList<Screen> m_screens;
    int m_frameDepth = 0;
};

bool PaintSpy::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched->isWidgetType())
        m_watch.notePaint(static_cast<QWidget *>(watched));
    return false;
}

} // namespace

void logPaintedScreens(QWidget &window, std::initializer_list<PaintedScreen> screens)
{
    if (!lcStartup().isInfoEnabled())
        return;
    window.winId(); // makes the native window now, so this watch is its first filter
    if (QWindow *handle = window.windowHandle())
        new ScreenPaintWatch(window, *handle, screens);
}

} // namespace engine
