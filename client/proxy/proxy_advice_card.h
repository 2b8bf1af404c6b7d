#pragma once

#include "client/proxy/proxy_route_advice.h"

#include <QWidget>

namespace tarovel {

class NoticeBox;
class PanelButton;

// The route advice of the proxy page: its notice and, below it, the button of
// the step it offers.
class ProxyAdviceCard : public QWidget
{
    Q_OBJECT
public:
    explicit ProxyAdviceCard(QWidget *parent = nullptr);

    // Updates in place: the step's button may be the one being pressed.
    void setAdvice(const RouteAdvice &advice);
    const RouteAdvice &advice() const { return m_advice; }

    NoticeBox *notice() const { return m_notice; }
    PanelButton *stepButton() const { return m_button; }

signals:
    void switchOffRequested();
    void connectRequested(const tarovel::ProxyServer &server);

private:
    void runStep();

    RouteAdvice m_advice;
    NoticeBox *m_notice;
    QWidget *m_gap;
    PanelButton *m_button;
};

} // namespace tarovel
