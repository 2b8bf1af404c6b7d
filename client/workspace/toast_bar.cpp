/*
 * Shows the notifier's current toast as a bar with a message, an optional action and a close
 * button. The bar keeps no toast of its own: each changed() signal runs refresh(), which rebuilds
 * the look from the notifier's value. Both buttons act through the notifier, so hiding comes back
 * as another refresh.
 */
#include "toast_bar.h"

#include "compact_icon_button.h"

#include "client/ui/app_palette.h"
#include "client/ui/app_tokens.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/shown_text.h"
#include "client/ui/tappable_widget.h"
#include "client/ui/toast.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace tarovel {

namespace {

namespace st = tokens::workspace::toastBar;

const QString kClose = QStringLiteral("بستن");
// Both fills are dark, so the fixed white of the message and the buttons reads in either theme.
const QColor kFillDark(0x2B, 0x2B, 0x36);
const QColor kFillLight(0x2E, 0x2E, 0x3A);

// The toast's action: its label in white on the bar, nothing else.
class ToastActionButton : public QToolButton
{
public:
    explicit ToastActionButton(QWidget *parent = nullptr)
        : QToolButton(parent)
    {
        setObjectName(QStringLiteral("toastAction"));
        setCursor(Qt::PointingHandCursor);
        setAutoRaise(true);
        setFont(KitLabel::kitFont(st::action));
        clickOnReturn(this);
    }

    QSize sizeHint() const override
    {
        // paintEvent() draws the text centred in the whole rectangle, so the side space has to be
        // part of this width.
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(text()) + 2 * tokens::space::s12,
                tokens::workspace::compactButton::side};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // White laid over the bar marks the state: alpha 24 of 255 for hover or focus, 46 while
        // pressed.
        if (isDown() || underMouse() || hasFocus())
            p.fillRect(rect(), QColor(255, 255, 255, isDown() ? 46 : 24));
        p.setFont(font());
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

} // namespace

ToastBar::ToastBar(ToastNotifier *notifier, QWidget *parent)
    : QWidget(parent)
    , m_notifier(notifier ? notifier : toastNotifier())
    , m_message(makeKitLabel(QString(), st::message, nullptr, fixedColor(Qt::white)))
    , m_close(new CompactIconButton(Icon::close, kClose))
{
    setObjectName(QStringLiteral("workspaceToastBar"));
    m_message->setObjectName(QStringLiteral("toastMessage"));
    m_message->setMaxLines(st::maxLines);
    m_close->setObjectName(QStringLiteral("toastClose"));
    m_close->setGlyphSize(st::closeIconPx);
    m_close->setGlyphColor(fixedColor(withAlpha(Qt::white, st::closeAlpha)));
    ToastNotifier *bound = m_notifier;
    // The pointer is captured bare, so the notifier must outlive the bar's buttons.
    m_close->setAction([bound] { bound->hide(); });

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(st::padStart, st::pad, st::pad, st::pad);
    row->setSpacing(0);
    row->addWidget(m_message, 1, Qt::AlignVCenter);
    row->addWidget(m_close, 0, Qt::AlignVCenter);

    connect(m_notifier, &ToastNotifier::changed, this, &ToastBar::refresh);
    // The notifier may already hold a toast from before the connection.
    refresh();
}

QColor ToastBar::fillColor() const
{
    return AppPalette::current().isDark ? kFillDark : kFillLight;
}

void ToastBar::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), fillColor());
}

void ToastBar::refresh()
{
    const std::optional<ToastRecord> &record = m_notifier->value();
    setVisible(record.has_value());
    // An empty record only hides the bar; the old text and button stay until the next toast
    // replaces them.
    if (!record)
        return;
    m_message->setText(shownBody(record->message));

    // A label without a function gets no button, so the click handler below never calls an empty
    // std::function.
    const bool withAction = !record->actionLabel.isEmpty() && record->action;
    if (!withAction) {
        if (m_action) {
            // The button may be in its own click: it goes once that is over.
            m_action->hide();
            m_action->deleteLater();
            m_action = nullptr;
        }
        return;
    }
    if (!m_action) {
        m_action = new ToastActionButton(this);
        // Index 1 lies between the message at 0 and the close button, which moves to 2. The cast
        // relies on the row built in the constructor.
        static_cast<QHBoxLayout *>(layout())->insertWidget(1, m_action, 0, Qt::AlignVCenter);
    }
    m_action->setText(shownLine(record->actionLabel));
    m_action->setAccessibleName(m_action->text());
    // sizeHint() measures the label, so the row must ask for it again.
    m_action->updateGeometry();
    // The bar may go with the toast: the action is taken first.
    const std::function<void()> action = record->action;
    ToastNotifier *bound = m_notifier;
    // The button is reused from toast to toast; without this, a click on the second toast would
    // also run the first one's action.
    disconnect(m_action, &QAbstractButton::clicked, nullptr, nullptr);
    connect(m_action, &QAbstractButton::clicked, this, [bound, action] {
        // Hiding comes first, so a toast shown by the action itself stays up.
        bound->hide();
        action();
    });
}

} // namespace tarovel
