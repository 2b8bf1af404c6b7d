/*
 * Sizes and paints the shared dialog surface around one padded column. The width is settled first,
 * from the content's wish and the dialog limits, and the height then follows from that width.
 */
#include "store_dialog.h"

#include "client/ui/app_tokens.h"
#include "client/ui/confirm_dialog.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tarovel {

namespace {
namespace st = tokens::store::checkout;
} // namespace

StoreDialog::StoreDialog(QWidget *parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_column->setContentsMargins(st::dialogPadding, st::dialogPadding, st::dialogPadding, st::dialogPadding);
    m_column->setSpacing(st::dialogGap);
    addDialogShadow(this);
}

QSize StoreDialog::sizeHint() const
{
    // The preferred width is the content's alone, so the padding of both sides is added; 0 or less
    // means no wish and asks for the maximum.
    const int wanted = m_preferredWidth > 0 ? m_preferredWidth + 2 * st::dialogPadding : st::dialogMaxWidth;
    const int width = std::clamp(wanted, st::dialogMinWidth, st::dialogMaxWidth);
    return QSize(width, heightForWidth(width));
}

int StoreDialog::heightForWidth(int width) const
{
    // The column's margins are already counted in this height, so the padding must not be added
    // again.
    return m_column->totalHeightForWidth(width);
}

void StoreDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintDialogSurface(painter, QRectF(rect()));
}

} // namespace tarovel
