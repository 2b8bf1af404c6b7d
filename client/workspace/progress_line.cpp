/*
 * Paints a thin strip that shows how far the current tab has loaded. Each tabsChanged signal runs
 * refresh, which boils the tab's state down to an optional fraction and starts or stops a looping
 * animation. Painting reads only that fraction and the animation's value.
 */
#include "progress_line.h"

#include "client/ui/app_palette.h"
#include "client/workspace/tab_ui_state.h"
#include "client/workspace/workspace_page_ops.h"

#include <QPainter>
#include <QVariantAnimation>

namespace tarovel {

namespace {

constexpr int kHeight = 2;
constexpr int kRunMs = 1200;
// The running stripe's share of the width.
constexpr double kStripe = 0.3;

} // namespace

ProgressLine::ProgressLine(WorkspacePageOps &page, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
    , m_run(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("workspaceProgress"));
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_run->setStartValue(0.0);
    m_run->setEndValue(1.0);
    m_run->setDuration(kRunMs);
    m_run->setLoopCount(-1);
    connect(m_run, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&m_page, &WorkspacePageOps::tabsChanged, this, &ProgressLine::refresh);
    refresh();
}

QSize ProgressLine::sizeHint() const
{
    return {0, kHeight};
}

void ProgressLine::refresh()
{
    const TabUiState *state = m_page.uiState(m_page.tabModel().current());
    std::optional<double> progress;
    // A tab without state, one that is not ready and one whose progress has reached 1 all leave
    // the value empty, which paints the divider.
    if (state && state->ready() && state->progress() < 1)
        progress = state->progress();
    m_progress = progress;
    const bool running = progress && *progress <= 0;
    if (running && m_run->state() != QAbstractAnimation::Running)
        m_run->start();
    else if (!running)
        m_run->stop();
    update();
}

void ProgressLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const AppPalette &palette = AppPalette::current();
    if (!m_progress) {
        painter.fillRect(rect(), palette.divider);
        return;
    }
    painter.fillRect(rect(), palette.track);
    const double w = width();
    double from = 0;
    double length = w * *m_progress;
    if (*m_progress <= 0) {
        length = w * kStripe;
        // With a width of 200 the stripe is 60 long and starts at -60, 70 and 200 for the values
        // 0, 0.5 and 1. It is out of sight at both ends, so the jump of the loop does not show.
        from = (w + length) * m_run->currentValue().toDouble() - length;
    }
    // Progress runs the way the text reads: from the right.
    QRectF bar(from, 0, length, height());
    if (layoutDirection() == Qt::RightToLeft)
        bar.moveLeft(w - bar.right());
    painter.fillRect(bar, palette.accent);
}

} // namespace tarovel
