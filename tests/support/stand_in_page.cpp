/*
 * Paints a fixed heading and a chosen number of identical body lines straight onto the widget,
 * without child widgets. The palette is read in each paint, so a changed palette shows at the next
 * repaint.
 */
#include "stand_in_page.h"

#include "client/ui/app_palette.h"
#include "client/ui/kit_label.h"
#include "client/ui/window_layers.h"

#include <QPainter>

namespace testsupport {

using tarovel::AppPalette;
using tarovel::KitLabel;

namespace {
constexpr int kMargin = 24;
constexpr int kFirstLine = 60;
constexpr int kLineStep = 34;
} // namespace

StandInPage::StandInPage(int bodyLines, QWidget *parent)
    : QWidget(parent)
    , m_bodyLines(bodyLines)
{
}

void StandInPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const AppPalette &palette = AppPalette::current();
    p.fillRect(rect(), palette.background);
    const QRect body =
        rect().adjusted(kMargin, tarovel::WindowLayers::kTitleBarHeight + kMargin, -kMargin, -kMargin);
    // Leading: the painter mirrors it to the right in a right-to-left page.
    const int align = Qt::AlignLeading | Qt::AlignTop;
    p.setPen(palette.text);
    p.setFont(KitLabel::kitFont(21, 900));
    p.drawText(body, align, QStringLiteral("اشتراک من"));
    p.setFont(KitLabel::kitFont(14, 400));
    p.setPen(palette.textMuted);
    // Only the top edge moves: line i starts 60 + 34 * i below the body's top, so three lines
    // start at 60, 94 and 128. With zero lines just the heading is drawn.
    for (int i = 0; i < m_bodyLines; ++i)
        p.drawText(body.adjusted(0, kFirstLine + i * kLineStep, 0, 0), align,
                   QStringLiteral("اشتراک فعال شما تا پایان ماه معتبر است."));
}

} // namespace testsupport
