/*
 * Shows a spinner box as a modal route and hands back a handle that can close that one route. Both
 * pointers in the handle are QPointers, so they turn null if the layers or the box are destroyed
 * first. The handle has no closing destructor: whoever drops it without calling close() leaves the
 * loader up.
 */
#include "blocking_loader.h"

#include "app_palette.h"
#include "app_tokens.h"
#include "loading_spinner.h"
#include "shadow_underlay.h"
#include "window_layers.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tarovel {

namespace {

namespace st = tokens::blockingLoader;

// The square box with the spinner; the host centres it over the barrier.
class LoaderBox : public QWidget
{
public:
    LoaderBox()
    {
        setObjectName(QStringLiteral("blockingLoader"));
        setFixedSize(st::boxSize, st::boxSize);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new LoadingSpinner, 0, Qt::AlignCenter);
        // The shape is worked out on each call, so it follows the current palette.
        m_shadow = new ShadowUnderlay(this, [this]() -> std::optional<ShadowUnderlay::Shape> {
            return ShadowUnderlay::Shape{QRectF(rect()), st::cornerRadius, AppPalette::current().shadowLarge};
        });
    }

    QSize sizeHint() const override { return QSize(st::boxSize, st::boxSize); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppPalette::current().surface);
        p.drawRoundedRect(QRectF(rect()), st::cornerRadius, st::cornerRadius);
    }

private:
    ShadowUnderlay *m_shadow;
};

} // namespace

BlockingLoader::BlockingLoader(WindowLayers *layers, QWidget *surface)
    : m_layers(layers)
    , m_surface(surface)
{
}

bool BlockingLoader::close()
{
    if (!m_layers || !m_surface)
        return false;
    const bool closed = m_layers->closeRoute(m_surface);
    // Forgetting the box makes a second close() on this handle return false before it reaches the
    // layers.
    m_surface = nullptr;
    return closed;
}

bool BlockingLoader::isOpen() const
{
    // A live box is not enough; the layers must still hold it.
    return m_layers && m_surface && m_layers->contains(m_surface);
}

BlockingLoader showBlockingLoader(QWidget *context)
{
    WindowLayers *layers = WindowLayers::of(context);
    if (!layers)
        return {};
    auto *box = new LoaderBox;
    ModalOptions options;
    options.placement = ModalPlacement::centre;
    // With both dismissals off, the user cannot close the loader, so the calling code has to.
    options.barrierDismisses = false;
    options.backDismisses = false;
    options.blocking = true;
    layers->pushModal(box, options);
    return BlockingLoader(layers, box);
}

} // namespace tarovel
