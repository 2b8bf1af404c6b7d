#pragma once

#include <QObject>
#include <QPointer>

class QWebEngineView;

namespace tarovel {

// What the page, the tab's chip and the tab's web view share about one tab.
// Once disposed it stays as it is: late callbacks of a closed tab change nothing.
class TabUiState : public QObject
{
    Q_OBJECT

public:
    explicit TabUiState(QObject *parent = nullptr);

    // The tab's web view, from when it is made; nullptr before.
    QWebEngineView *controller() const;
    void setController(QWebEngineView *view);

    // The browser session is prepared and the web view exists.
    bool ready() const { return m_ready; }
    void markReady();

    // The tab shows a load error, or its first load has not finished.
    bool overlayShown() const { return m_overlayShown; }
    void setOverlayShown(bool shown);

    // 0 to 1.
    double progress() const { return m_progress; }
    void setProgress(double value);

    bool disposed() const { return m_disposed; }
    void dispose();

signals:
    void changed();

private:
    QPointer<QWebEngineView> m_controller;
    bool m_ready = false;
    bool m_overlayShown = false;
    double m_progress = 0;
    bool m_disposed = false;
};

} // namespace tarovel
