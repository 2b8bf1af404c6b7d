#include "panel_sheet.h"

#include "app_palette.h"
#include "icon_box.h"
#include "kit_label.h"
#include "sheet_handle.h"
#include "window_layers.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarovel {

namespace {

constexpr int kPadX = 20;
constexpr int kPadTop = 10;
constexpr int kPadBottom = 16;
constexpr int kGapAfterHandle = 16;
constexpr int kGapAfterHeader = 16;
constexpr int kIconBoxSize = 40;
constexpr int kIconGap = 12;
constexpr qreal kTitlePx = 17;
constexpr int kTitleWeight = 800;
constexpr qreal kSubtitlePx = 13;
constexpr qreal kSubtitleLineHeight = 1.7;

} // namespace

PanelSheet::PanelSheet(const QString &title, const QString &subtitle, Icon icon, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("panelSheet"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("sheetScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);

    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("sheetColumn"));
    m_column->setAutoFillBackground(false);
    m_layout = new QVBoxLayout(m_column);
    m_layout->setSpacing(0);

    m_layout->addWidget(new SheetHandle);
    m_layout->addSpacing(kGapAfterHandle);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    if (icon != Icon::none) {
        header->addWidget(new IconBox(icon, kIconBoxSize), 0, Qt::AlignTop);
        header->addSpacing(kIconGap);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *titleLabel = new KitLabel(title);
    titleLabel->setObjectName(QStringLiteral("sheetTitle"));
    titleLabel->setPixelSize(kTitlePx);
    titleLabel->setWeight(kTitleWeight);
    titleLabel->setColor(paletteSlot(&AppPalette::text));
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto *subtitleLabel = new KitLabel(subtitle);
        subtitleLabel->setObjectName(QStringLiteral("sheetSubtitle"));
        subtitleLabel->setPixelSize(kSubtitlePx);
        subtitleLabel->setLineHeight(kSubtitleLineHeight);
        subtitleLabel->setColor(paletteSlot(&AppPalette::textMuted));
        texts->addWidget(subtitleLabel);
    }
    header->addLayout(texts, 1);
    m_layout->addLayout(header);
    m_layout->addSpacing(kGapAfterHeader);

    m_scroll->setWidget(m_column);
    m_column->setAutoFillBackground(false);
    updatePadding();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
}

void PanelSheet::addComponents(const QList<QWidget *> &components)
{
    for (QWidget *component : components) {
        if (component)
            m_layout->addWidget(component);
    }
    updateGeometry();
}

void PanelSheet::setKeyboardInset(int inset)
{
    m_keyboardInset = std::max(0, inset);
    updatePadding();
}

void PanelSheet::updatePadding()
{
    m_layout->setContentsMargins(kPadX, kPadTop, kPadX, kPadBottom + m_keyboardInset);
    updateGeometry();
}

int PanelSheet::heightForWidth(int width) const
{
    m_layout->activate();
    const int h = m_layout->hasHeightForWidth() ? m_layout->totalHeightForWidth(width)
                                                 : m_layout->totalSizeHint().height();
    return h;
}

QSize PanelSheet::sizeHint() const
{
    const int width = 640;
    return QSize(width, heightForWidth(width));
}

void PanelSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    QPainterPath shape;
    // Only the top corners are round; the bottom edge sits on the window's.
    shape.moveTo(r.left(), r.bottom() + 1);
    shape.lineTo(r.left(), r.top() + kTopRadius);
    shape.arcTo(QRectF(r.left(), r.top(), 2 * kTopRadius, 2 * kTopRadius), 180, -90);
    shape.lineTo(r.right() - kTopRadius, r.top());
    shape.arcTo(QRectF(r.right() - 2 * kTopRadius, r.top(), 2 * kTopRadius, 2 * kTopRadius), 90, -90);
    shape.lineTo(r.right(), r.bottom() + 1);
    shape.closeSubpath();
    p.fillPath(shape, AppPalette::current().surface);
}

QCoro::Task<QVariant> showPanelSheet(QWidget *context, const QString &title, PanelSheetBuilder builder,
                                     const QString &subtitle, Icon icon)
{
    WindowLayers *layers = WindowLayers::of(context);
    if (!layers)
        co_return QVariant();
    auto *sheet = new PanelSheet(title, subtitle, icon);
    if (builder)
        sheet->addComponents(builder(sheet));

    ModalOptions options;
    options.placement = ModalPlacement::bottom;
    options.dragDismisses = true;
    layers->pushModal(sheet, options);

    const QVariant result = co_await layers->result(sheet);
    co_return result;
}

bool closePanelSheet(const QWidget *inside, const QVariant &result)
{
    for (const QWidget *w = inside; w; w = w->parentWidget()) {
        if (auto *sheet = qobject_cast<const PanelSheet *>(w)) {
            WindowLayers *layers = WindowLayers::of(sheet);
            return layers && layers->closeRoute(sheet, result);
        }
    }
    return false;
}

} // namespace tarovel
