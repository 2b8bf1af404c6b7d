/*
 * Wraps a frameless QPlainTextEdit in a widget that paints the rounded border itself. An insertion
 * is noted when the document reports it, cut back to the limit when the edit reports the changed
 * text, and then the line count sets the edit's fixed height. The two textChanged connections are
 * made in that order, so the height is taken from text that has already been cut.
 */
#include "text_area.h"

#include "app_palette.h"
#include "app_tokens.h"

#include <QEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace tarovel {

namespace {

namespace box = tokens::textField;

// Lines the laid-out text takes, wrapped lines included.
int visualLines(const QTextDocument *document)
{
    int lines = 0;
    // A block that is not laid out yet reports no lines but still takes a row, so it counts as
    // one.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines += block.layout() ? std::max(1, block.layout()->lineCount()) : 1;
    return lines;
}

qsizetype utf16Units(const QString &text)
{
    return text.size();
}

QString firstUtf16Units(const QString &text, qsizetype length)
{
    if (length >= text.size())
        return text;
    // Cutting "a" plus one emoji to 2 units would end on the first half of the surrogate pair, so
    // the cut moves back and only "a" is left.
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

} // namespace

// m_maxLines is clamped against m_minLines, so m_minLines must stay declared before it: members
// are initialised in declaration order. Passing 3 and 1 gives exactly 3 lines.
TextArea::TextArea(int minLines, int maxLines, qsizetype maxLength, TextCounting counting, QWidget *parent)
    : QWidget(parent)
    , m_minLines(std::max(1, minLines))
    , m_maxLines(std::max(m_minLines, maxLines))
    , m_maxLength(std::max<qsizetype>(0, maxLength))
    , m_counting(std::move(counting))
    , m_edit(new QPlainTextEdit)
{
    if (!m_counting.count)
        m_counting.count = utf16Units;
    if (!m_counting.first)
        m_counting.first = firstUtf16Units;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(box::padH, box::padV, box::padH, box::padV);
    layout->setSpacing(0);
    layout->addWidget(m_edit);
    setFocusProxy(m_edit);

    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->viewport()->setAutoFillBackground(false);
    m_edit->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    m_edit->setTabChangesFocus(true);
    m_edit->setInputMethodHints(Qt::ImhMultiLine);
    m_edit->document()->setDocumentMargin(0);
    m_edit->installEventFilter(this);
    followDirection();

    // Noted as it happens, cut once the edit has taken the change in: the
    // document must not change inside its own change signal.
    connect(m_edit->document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        // The cut is an insertion too; without the flag it would be noted and checked again.
        if (!m_cutting && added > 0)
            m_pendingInsert = {position, added};
    });
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        // The note is taken out before the cut, so the textChanged that the cut itself sets off
        // finds nothing to do.
        if (const auto insert = std::exchange(m_pendingInsert, std::nullopt))
            keepWithinLimit(insert->first, insert->second);
    });
    // Line counts are known once the edit has laid the change out.
    connect(m_edit->document(), &QTextDocument::documentLayoutChanged, this, &TextArea::followLines);
    connect(m_edit, &QPlainTextEdit::blockCountChanged, this, &TextArea::followLines);
    connect(m_edit, &QPlainTextEdit::textChanged, this, &TextArea::followLines);
    followLines();
}

QString TextArea::text() const
{
    return m_edit->toPlainText();
}

void TextArea::setText(const QString &text)
{
    m_edit->setPlainText(text);
}

void TextArea::setPlaceholderText(const QString &text)
{
    m_edit->setPlaceholderText(text);
}

bool TextArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            update();
        else if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)
            followLines();
    }
    return QWidget::eventFilter(watched, event);
}

void TextArea::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        followDirection();
    QWidget::changeEvent(event);
}

void TextArea::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppPalette &palette = AppPalette::current();
    constexpr qreal inset = box::borderWidth / 2;
    p.setPen(QPen(m_edit->hasFocus() ? palette.accent : palette.divider, box::borderWidth));
    p.setBrush(palette.surfaceMuted);
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), box::cornerRadius, box::cornerRadius);
}

// Counts the text around the insertion and leaves the insertion the rest of the limit. With a
// limit of 10, 8 units around it and 5 pasted, room is 2 and the first 2 pasted units stay. The
// surrounding text is never shortened.
void TextArea::keepWithinLimit(int position, int added)
{
    if (m_maxLength == 0)
        return;
    const QString text = m_edit->toPlainText();
    const qsizetype end = std::min<qsizetype>(qsizetype(position) + added, text.size());
    const QString inserted = text.mid(position, end - position);
    const qsizetype around = m_counting.count(text.left(position) + text.mid(end));
    const qsizetype room = m_maxLength - around;
    if (m_counting.count(inserted) <= room)
        return;
    m_cutting = true;
    QTextCursor cursor(m_edit->document());
    cursor.setPosition(position);
    cursor.setPosition(int(end), QTextCursor::KeepAnchor);
    // room is negative when the surrounding text alone is over the limit; the insertion then goes
    // entirely. The cursor ends behind the kept part, and the caret is put there.
    cursor.insertText(m_counting.first(inserted, std::max<qsizetype>(0, room)));
    m_edit->setTextCursor(cursor);
    m_cutting = false;
}

void TextArea::followLines()
{
    const int lines = std::clamp(visualLines(m_edit->document()), m_minLines, m_maxLines);
    const QFontMetrics metrics(m_edit->font());
    const int height = metrics.lineSpacing() * lines + 2 * m_edit->frameWidth() + 2;
    // Setting the height resizes the edit, and the event filter then calls this method again; the
    // comparison ends that loop.
    if (m_edit->height() != height || m_edit->minimumHeight() != height)
        m_edit->setFixedHeight(height);
}

void TextArea::followDirection()
{
    // The edit does not follow the widget's direction by itself: a Persian
    // text would start at the left edge.
    QTextOption option = m_edit->document()->defaultTextOption();
    option.setTextDirection(layoutDirection());
    // Without AlignAbsolute, Qt mirrors left and right for right-to-left text, and AlignRight
    // would mean the left edge.
    option.setAlignment((isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);
    m_edit->document()->setDefaultTextOption(option);
}

} // namespace tarovel
