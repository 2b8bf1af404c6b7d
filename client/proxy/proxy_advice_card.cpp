/*
 * Lays out a notice and a button in one column and refills both from a RouteAdvice instead of
 * building them anew. setAdvice keeps the advice and shows the button only when a step comes with
 * it; a press runs runStep, which turns the kept step into a signal. The card changes no
 * connection itself and leaves that to the receivers of its signals.
 */
#include "client/proxy/proxy_advice_card.h"

#include "client/ui/app_tokens.h"
#include "client/ui/notice_box.h"
#include "client/ui/panel_button.h"

#include <QVBoxLayout>

namespace tarovel {

namespace {
namespace st = tokens::proxyAdviceCard;
} // namespace

ProxyAdviceCard::ProxyAdviceCard(QWidget *parent)
    : QWidget(parent)
    , m_notice(new NoticeBox(Tone::info))
    , m_gap(new QWidget)
    , m_button(new PanelButton(QString(), PanelButtonVariant::ghost, PanelButtonSize::md))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_notice->setObjectName(QStringLiteral("adviceNotice"));
    column->addWidget(m_notice);
    m_gap->setFixedHeight(st::buttonGap);
    column->addWidget(m_gap);
    m_button->setObjectName(QStringLiteral("adviceButton"));
    m_button->setExpand(true);
    m_button->setAction([this] { runStep(); });
    column->addWidget(m_button);
    setAdvice(RouteAdvice());
}

void ProxyAdviceCard::setAdvice(const RouteAdvice &advice)
{
    m_advice = advice;
    m_notice->setTone(advice.tone);
    m_notice->setTitle(advice.title);
    m_notice->setText(advice.text);

    const bool hasStep = advice.step != RouteAdvice::Step::none;
    // Without a step the button keeps its last variant, icon and label, as it is only hidden. The
    // gap is hidden with it, so no empty strip stays below the notice.
    if (hasStep) {
        const bool connect = advice.step == RouteAdvice::Step::connect;
        m_button->setVariant(connect ? PanelButtonVariant::primary : PanelButtonVariant::ghost);
        m_button->setIcon(connect ? Icon::vpnKey : Icon::none);
        m_button->setLabel(advice.stepLabel);
    }
    m_gap->setVisible(hasStep);
    m_button->setVisible(hasStep);
}

void ProxyAdviceCard::runStep()
{
    // Copied: the handlers may replace the advice while they run.
    const RouteAdvice advice = m_advice;
    switch (advice.step) {
    case RouteAdvice::Step::none:
        break;
    case RouteAdvice::Step::switchOff:
        emit switchOffRequested();
        break;
    case RouteAdvice::Step::connect:
        // A connect step without a server emits nothing.
        if (advice.server)
            emit connectRequested(*advice.server);
        break;
    }
}

} // namespace tarovel
