#include "panel_sheet.h"

#include "app_palette.h"
#include "icon_box.h"
#include "kit_label.h"
#include "sheet_handle.h"
#include "window_layers.h"

#include <QHBoxLayout>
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
constexpr int kPreferredWidth = 640;

} // namespace

PanelSheet::PanelSheet(const QString &title, const QString &subtitle, Icon icon, QWidget *parent)
    : SheetSurface(kPreferredWidth, parent)
{
    setObjectName(QStringLiteral("panelSheet"));
    m_layout = new QVBoxLayout(column());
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
    updatePadding();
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
