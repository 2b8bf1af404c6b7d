/*
 * Holds one tab's shared state and emits changed() after each accepted write; setters skip a value
 * already held, while markReady() signals on every call until disposal.
 */
#include "tab_ui_state.h"

#include <QWebEngineView>

namespace tarovel {

TabUiState::TabUiState(QObject *parent)
    : QObject(parent)
{
}

QWebEngineView *TabUiState::controller() const
{
    return m_controller;
}

void TabUiState::setController(QWebEngineView *view)
{
    if (m_disposed || m_controller == view)
        return;
    m_controller = view;
    emit changed();
}

void TabUiState::markReady()
{
    if (m_disposed)
        return;
    m_ready = true;
    emit changed();
}

void TabUiState::setOverlayShown(bool shown)
{
    if (m_disposed || m_overlayShown == shown)
        return;
    m_overlayShown = shown;
    emit changed();
}

void TabUiState::setProgress(double value)
{
    if (m_disposed || m_progress == value)
        return;
    m_progress = value;
    emit changed();
}

// Emits no changed(), and lets go of the view without deleting it.
void TabUiState::dispose()
{
    m_disposed = true;
    m_controller = nullptr;
}

} // namespace tarovel
