/*
 * Builds a confirmation dialog and the coroutine that shows it and waits for an answer. The
 * buttons only emit answered(); confirmAction turns that signal into closing the route with a
 * bool, and the awaited route result becomes its return value. The surface painting and the shadow
 * are free functions, so other dialogs can use the same look.
 */
#include "confirm_dialog.h"

#include "app_palette.h"
#include "kit_label.h"
#include "panel_button.h"
#include "shadow_underlay.h"
#include "window_layers.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tarovel {

namespace {

namespace st = tokens::confirmDialog;
namespace dialog = tokens::dialog;
// Elevation 8 of the dialog theme: black at 26 %.
const BoxShadow kDialogShadow{QColor(0, 0, 0, 66), QPointF(0, dialog::shadowOffsetY), dialog::shadowBlur, 0};

} // namespace

ConfirmDialog::ConfirmDialog(const QString &title, const QString &message, const QString &confirmLabel,
                             bool destructive, QWidget *parent)
    : QWidget(parent)
    , m_message(message)
{
    setObjectName(QStringLiteral("confirmDialog"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The height depends on the width the dialog gets, so layouts must ask heightForWidth().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(st::padding, st::padding, st::padding, st::padding);
    texts->setSpacing(st::contentGap);
    column->addLayout(texts);

    auto *titleLabel = new KitLabel(title);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    titleLabel->setTextStyle(dialog::title);
    titleLabel->setColor(paletteSlot(&AppPalette::text));
    texts->addWidget(titleLabel);

    auto *messageLabel = new KitLabel(message);
    messageLabel->setObjectName(QStringLiteral("dialogMessage"));
    messageLabel->setTextStyle(st::message);
    messageLabel->setLineHeight(st::messageLineHeight);
    messageLabel->setColor(paletteSlot(&AppPalette::text));
    texts->addWidget(messageLabel);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(st::actionsPad, 0, st::actionsPad, st::actionsPad);
    actions->setSpacing(st::actionsGap);
    m_confirm = new PanelButton(confirmLabel,
                                destructive ? PanelButtonVariant::danger : PanelButtonVariant::primary,
                                PanelButtonSize::md);
    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    m_confirm->setExpand(true);
    // The button only reports the choice. The dialog does not close itself, so whoever shows it
    // must handle answered().
    m_confirm->setAction([this] { Q_EMIT answered(true); });
    m_cancel = new PanelButton(QStringLiteral("انصراف"), PanelButtonVariant::ghost, PanelButtonSize::md);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setAction([this] { Q_EMIT answered(false); });
    actions->addWidget(m_confirm, 1);
    actions->addWidget(m_cancel, 0);
    column->addLayout(actions);

    addDialogShadow(this);
}

QSize ConfirmDialog::sizeHint() const
{
    // As wide as the message wants on one line, within the dialog limits.
    const QFontMetrics fm(KitLabel::kitFont(st::message));
    // The message is measured as a single line, then side padding and some slack are added. The
    // title plays no part in the width, and a message wider than the upper limit leaves the rest
    // to heightForWidth().
    const int natural = fm.horizontalAdvance(m_message) + 2 * st::padding + st::widthSlack;
    const int width = std::clamp(natural, st::minWidth, st::maxWidth);
    return QSize(width, heightForWidth(width));
}

int ConfirmDialog::heightForWidth(int width) const
{
    // Relies on the layout installed in the constructor, and includes its margins.
    return layout()->totalHeightForWidth(width);
}

void ConfirmDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintDialogSurface(p, QRectF(rect()));
}

void paintDialogSurface(QPainter &painter, const QRectF &rect)
{
    // Saving and restoring keeps the caller's pen, brush and render hints intact.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette &palette = AppPalette::current();
    constexpr qreal border = tokens::hairline::width;
    // A stroke is centred on its path. With a 1 px border and a rect from 0 to 300, the path runs
    // from 0.5 to 299.5 and the stroke covers 0 to 300, so the widget edge does not clip it.
    constexpr qreal half = border / 2;
    painter.setPen(QPen(palette.divider, border));
    painter.setBrush(palette.surface);
    // Half the border in, so a 1 px border lies on whole pixels.
    painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), dialog::cornerRadius, dialog::cornerRadius);
    painter.restore();
}

void addDialogShadow(QWidget *surface)
{
    // The callback holds a plain pointer to surface, so it must not run after surface is
    // destroyed. It reads the rect on each call and so follows a resize.
    new ShadowUnderlay(surface, [surface]() -> std::optional<ShadowUnderlay::Shape> {
        return ShadowUnderlay::Shape{QRectF(surface->rect()), dialog::cornerRadius, kDialogShadow};
    });
}

// The arguments are references, and all of them are used before the co_await. Keep it so: a
// temporary passed by the caller may be gone once the coroutine suspends.
QCoro::Task<bool> confirmAction(QWidget *context, const QString &title, const QString &message,
                                const QString &confirmLabel, bool destructive)
{
    WindowLayers *layers = WindowLayers::of(context);
    if (!layers)
        co_return false;
    auto *dialog = new ConfirmDialog(title, message, confirmLabel, destructive);
    // Connected before the push, so no answer can be missed. The layers are looked up again at the
    // press instead of being captured, and the dialog as context ends the connection with it.
    QObject::connect(dialog, &ConfirmDialog::answered, dialog, [dialog](bool confirmed) {
        if (WindowLayers *own = WindowLayers::of(dialog))
            own->closeRoute(dialog, confirmed);
    });
    ModalOptions options;
    options.placement = ModalPlacement::centre;
    layers->pushModal(dialog, options);

    // Neither layers nor dialog is touched after this point, since either may be gone when the
    // coroutine resumes.
    const QVariant result = co_await layers->result(dialog);
    // Only the confirm button closes with true; dismissals carry no value.
    co_return result.typeId() == QMetaType::Bool && result.toBool();
}

} // namespace tarovel
