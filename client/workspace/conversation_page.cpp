#include "conversation_page.h"

#include "client/core/failure_text.h"
#include "client/core/start_detached.h"
#include "client/ui/app_palette.h"
#include "client/ui/kit_label.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/notice_box.h"
#include "client/ui/page_body.h"
#include "client/ui/selectable_label.h"
#include "client/ui/shadow_underlay.h"
#include "client/ui/shown_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcConversation, "tarovel.workspace.conversation")

namespace tarovel {

namespace {

namespace st = tokens::chatBackup;

const QString kUserLabel = QStringLiteral("شما");
const QString kServiceLabel = QStringLiteral("ChatGPT");
// For every failure that is not the API client's own, above all an answer of the wrong shape.
const QString kLoadFailed = QStringLiteral("خطا در بارگذاری گفتگو");

// The direction of the text's first strong character; right to left when it
// has none, as the rest of the page reads.
Qt::LayoutDirection directionOf(const QString &text)
{
    for (const QChar c : text) {
        switch (c.direction()) {
        case QChar::DirL: return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL: return Qt::RightToLeft;
        default: break;
        }
    }
    return Qt::RightToLeft;
}

// A message's text: plain, wrapped, selectable.
class MessageText : public SelectableLabel
{
public:
    explicit MessageText(const QString &text)
        : SelectableLabel(text)
    {
        setWordWrap(true);
        setFont(KitLabel::kitFont(st::bubbleText));
        setAlignment(Qt::AlignLeading | Qt::AlignTop);
    }

    // As wide as its longest line, so a short message keeps a narrow bubble
    // and a long one wraps only at the bubble's widest; QLabel's own guess
    // wraps long before that.
    QSize sizeHint() const override
    {
        if (m_naturalWidth < 0) {
            const QFontMetrics metrics(font());
            m_naturalWidth = 0;
            for (const QString &line : text().split(QLatin1Char('\n'))) {
                // A line this long is wider than any bubble: measuring it
                // would only cost a layout of the whole text.
                if (line.size() > kMeasuredLineChars) {
                    m_naturalWidth = QWIDGETSIZE_MAX;
                    break;
                }
                m_naturalWidth = qMax(m_naturalWidth, metrics.horizontalAdvance(line) + 1);
            }
        }
        const int height = m_naturalWidth == QWIDGETSIZE_MAX ? fontMetrics().lineSpacing()
                                                             : heightForWidth(m_naturalWidth);
        return QSize(m_naturalWidth, height);
    }

    // QLabel's own would lay the whole text out at two more widths.
    QSize minimumSizeHint() const override { return QSize(0, fontMetrics().lineSpacing()); }

    // A layout pass asks the same widths many times over, and a long text
    // costs a full layout each time.
    int heightForWidth(int width) const override
    {
        const auto known = m_heights.constFind(width);
        if (known != m_heights.cend())
            return *known;
        const int height = QLabel::heightForWidth(width);
        if (m_heights.size() > kKeptHeights)
            m_heights.clear();
        m_heights.insert(width, height);
        return height;
    }

private:
    static constexpr qsizetype kMeasuredLineChars = 400;
    static constexpr qsizetype kKeptHeights = 16;

    mutable int m_naturalWidth = -1;
    mutable QHash<int, int> m_heights;
};

} // namespace

MessageBubble::MessageBubble(const ChatBackupMessage &message, QWidget *parent)
    : QWidget(parent)
    , m_fromUser(message.fromUser)
    , m_label(makeKitLabel(m_fromUser ? kUserLabel : kServiceLabel, st::bubbleLabel, nullptr,
                           m_fromUser ? &AppPalette::accentDeep : &AppPalette::accent))
    , m_text(new MessageText(shownBody(message.text)))
{
    setObjectName(m_fromUser ? QStringLiteral("userBubble") : QStringLiteral("serviceBubble"));
    // The label and the text start where the message's own language starts.
    setLayoutDirection(directionOf(message.text));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(st::bubblePadH, st::bubblePadV, st::bubblePadH, st::bubblePadV);
    column->setSpacing(0);
    column->addWidget(m_label);
    column->addSpacing(st::bubbleLabelGap);
    column->addWidget(m_text);
    if (!m_fromUser) {
        m_shadow = new ShadowUnderlay(this, [this]() -> std::optional<ShadowUnderlay::Shape> {
            return ShadowUnderlay::Shape{QRectF(rect()), st::bubbleRadius, AppPalette::current().shadowSmall};
        });
    }
}

QString MessageBubble::label() const
{
    return m_label->text();
}

void MessageBubble::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QPainterPath shape;
    shape.addRoundedRect(box, st::bubbleRadius, st::bubbleRadius);
    p.fillPath(shape, m_fromUser ? pal.accentSoft : pal.surface);
    if (m_fromUser)
        return;
    const qreal width = tokens::hairline::width;
    const qreal half = width / 2;
    p.setPen(QPen(pal.divider, width));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(half, half, -half, -half), st::bubbleRadius - half, st::bubbleRadius - half);
}

void MessageBubble::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_shadow)
        m_shadow->refresh();
}

void MessageBubble::changeEvent(QEvent *event)
{
    if (m_shadow && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
        m_shadow->refresh();
    QWidget::changeEvent(event);
}

ConversationPage::ConversationPage(ApiClient &api, QString conversationId, QString subscriptionId,
                                   const QString &title, QWidget *parent)
    : SectionPage(shownLine(title), new QWidget, parent)
    , m_service(api)
    , m_conversationId(std::move(conversationId))
    , m_subscriptionId(std::move(subscriptionId))
    , m_stack(new QStackedLayout(child()))
    , m_loadingLook(makeLoadingLook())
    , m_body(new PageBody(st::conversationWidth))
    , m_errorLook(new QWidget)
    , m_notice(new NoticeBox(Tone::danger))
{
    setObjectName(QStringLiteral("conversationPage"));
    m_body->setObjectName(QStringLiteral("conversationList"));
    m_notice->setObjectName(QStringLiteral("conversationError"));
    m_notice->setMaximumWidth(st::conversationWidth);
    auto *errorColumn = new QVBoxLayout(m_errorLook);
    errorColumn->setContentsMargins(tokens::pageBody::padH, st::errorTop, tokens::pageBody::padH, st::errorTop);
    errorColumn->addStretch(1);
    errorColumn->addWidget(m_notice, 0, Qt::AlignHCenter);
    errorColumn->addStretch(1);

    m_stack->addWidget(m_loadingLook);
    m_stack->addWidget(m_body);
    m_stack->addWidget(m_errorLook);
    refreshLook();
    startDetached(loadConversation(), lcConversation, "loading a conversation");
}

ConversationPage::~ConversationPage() = default;

QCoro::Task<> ConversationPage::loadConversation()
{
    QPointer self(this);
    std::optional<QList<ChatBackupMessage>> read;
    QString failure;
    try {
        const QJsonObject conversation = co_await m_service.getChatBackup(m_conversationId, m_subscriptionId);
        read = readChatBackupMessages(conversation);
    } catch (...) {
        failure = failureText(std::current_exception(), kLoadFailed);
    }
    if (!self)
        co_return;
    if (read) {
        m_messages = std::move(read);
        showMessages();
    } else {
        m_loadError = failure;
        m_notice->setText(shownLine(failure));
    }
    refreshLook();
}

void ConversationPage::showMessages()
{
    for (const ChatBackupMessage &message : std::as_const(*m_messages)) {
        auto *bubble = new MessageBubble(message);
        // In a row of the page's column itself, so nothing but the column
        // clips the bubble's shadow.
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        // A box layout runs from the reading start: in right to left the first
        // item stands at the right edge.
        const bool atStart = message.fromUser != isRightToLeft();
        if (!atStart)
            row->addStretch(1);
        row->addWidget(bubble);
        if (atStart)
            row->addStretch(1);
        m_body->column()->addLayout(row);
        m_body->addSpacing(st::bubbleGap);
        m_bubbles << bubble;
    }
    fitBubbles();
}

void ConversationPage::fitBubbles()
{
    const int widest = qRound(window()->width() * st::bubbleWidthShare);
    for (MessageBubble *bubble : std::as_const(m_bubbles))
        bubble->setMaximumWidth(widest);
}

void ConversationPage::resizeEvent(QResizeEvent *event)
{
    SectionPage::resizeEvent(event);
    fitBubbles();
}

void ConversationPage::refreshLook()
{
    if (m_loadError)
        m_stack->setCurrentWidget(m_errorLook);
    else if (m_messages)
        m_stack->setCurrentWidget(m_body);
    else
        m_stack->setCurrentWidget(m_loadingLook);
    emit changed();
}

} // namespace tarovel
