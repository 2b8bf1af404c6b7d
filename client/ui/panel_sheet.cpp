/*
 * Builds a bottom sheet as one column and runs it as a modal whose result a coroutine awaits.
 * showPanelSheet() fills the sheet through the builder, pushes it onto the window's layers and
 * suspends until they deliver a result. closePanelSheet() is the other end: it climbs from a
 * widget inside the sheet to the sheet itself and closes its route with a value.
 */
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

namespace st = tokens::panelSheet;

} // namespace

PanelSheet::PanelSheet(const QString &title, const QString &subtitle, Icon icon, QWidget *parent)
    : SheetSurface(st::preferredWidth, parent)
{
    setObjectName(QStringLiteral("panelSheet"));
    m_layout = new QVBoxLayout(column());
    m_layout->setSpacing(0);

    m_layout->addWidget(new SheetHandle);
    m_layout->addSpacing(st::handleGap);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    // Without an icon its gap is left out too, so the title starts at the column's padding.
    if (icon != Icon::none) {
        header->addWidget(new IconBox(icon, st::iconSide), 0, Qt::AlignTop);
        header->addSpacing(st::iconGap);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *titleLabel = new KitLabel(title);
    titleLabel->setObjectName(QStringLiteral("sheetTitle"));
    titleLabel->setTextStyle(st::title);
    titleLabel->setColor(paletteSlot(&AppPalette::text));
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto *subtitleLabel = new KitLabel(subtitle);
        subtitleLabel->setObjectName(QStringLiteral("sheetSubtitle"));
        subtitleLabel->setTextStyle(st::subtitle);
        subtitleLabel->setLineHeight(st::subtitleLineHeight);
        subtitleLabel->setColor(paletteSlot(&AppPalette::textMuted));
        texts->addWidget(subtitleLabel);
    }
    header->addLayout(texts, 1);
    m_layout->addLayout(header);
    m_layout->addSpacing(st::headerGap);
    updatePadding();
}

void PanelSheet::addComponents(const QList<QWidget *> &components)
{
    for (QWidget *component : components) {
        // Null entries are skipped, so a builder may leave them in its list.
        if (component)
            m_layout->addWidget(component);
    }
    updateGeometry();
}

void PanelSheet::setKeyboardInset(int inset)
{
    // A negative height counts as no keyboard, so the bottom padding never drops below padBottom.
    m_keyboardInset = std::max(0, inset);
    updatePadding();
}

void PanelSheet::updatePadding()
{
    m_layout->setContentsMargins(st::padH, st::padTop, st::padH, st::padBottom + m_keyboardInset);
    updateGeometry();
}

QCoro::Task<QVariant> showPanelSheet(QWidget *context, const QString &title, PanelSheetBuilder builder,
                                     const QString &subtitle, Icon icon)
{
    WindowLayers *layers = WindowLayers::of(context);
    // This comes before the sheet is created, so without layers the builder is not run and nothing
    // needs freeing.
    if (!layers)
        co_return QVariant();
    auto *sheet = new PanelSheet(title, subtitle, icon);
    // Calling an empty std::function would throw, hence the test. The components go in before the
    // push, so the layers receive a filled sheet.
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
    // The climb starts at the widget itself, so the sheet pointer handed to the builder works here
    // as well.
    for (const QWidget *w = inside; w; w = w->parentWidget()) {
        if (auto *sheet = qobject_cast<const PanelSheet *>(w)) {
            WindowLayers *layers = WindowLayers::of(sheet);
            // The nearest sheet decides: if its route does not close, the result is false and no
            // outer sheet is tried.
            return layers && layers->closeRoute(sheet, result);
        }
    }
    return false;
}

} // namespace tarovel
