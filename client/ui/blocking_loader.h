#pragma once

#include <QPointer>
#include <QWidget>

namespace tarovel {

class WindowLayers;

// Closes exactly the loader it was made for. Closing it again, or after the
// loader went away some other way (a pop to the first route), does nothing,
// so it can never take another route with it. Copies share the same loader.
class BlockingLoader
{
public:
    BlockingLoader() = default;

    // True once it closed its loader; false when there was nothing to close.
    bool close();
    bool isOpen() const;

private:
    friend BlockingLoader showBlockingLoader(QWidget *context);
    BlockingLoader(WindowLayers *layers, QWidget *surface);

    QPointer<WindowLayers> m_layers;
    QPointer<QWidget> m_surface;
};

// Opens the non-dismissible spinner over the context's window and returns at
// once. A window without WindowLayers gets none and an empty handle.
BlockingLoader showBlockingLoader(QWidget *context);

} // namespace tarovel
