/*
 * Wraps a frameless plain text edit in a painted box, limits its length and fits its height to its
 * text. An insertion passes through two signals: contentsChange records where it landed, then
 * textChanged hands that to keepWithinLimit, which trims it in place. Height follows separately
 * through followLines, which runs on text, layout, block count and resize changes. The border is
 * drawn by the outer widget, so the event filter on the edit has to tell it when focus moves.
 */
#include "gift_message_field.h"

#include "review_dialog.h"

#include "client/ui/app_palette.h"
#include "client/ui/app_tokens.h"
#include "client/ui/kit_label.h"

#include <QEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tarovel {

namespace {

namespace st = tokens::gifts::form;
namespace box = tokens::textField;

// Lines the laid-out text takes, wrapped lines included.
int visualLines(const QTextDocument *document)
{
    // A block that has no layout or no laid-out lines yet still counts as one. A paragraph wrapped
    // onto two lines followed by an empty one gives 3.
    int lines = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines += block.layout() ? std::max(1, block.layout()->lineCount()) : 1;
    return lines;
}

} // namespace

GiftMessageField::GiftMessageField(qsizetype maxCharacters, QWidget *parent)
    : QWidget(parent)
    , m_maxCharacters(maxCharacters)
    , m_edit(new QPlainTextEdit)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(box::padH, box::padV, box::padH, box::padV);
    layout->setSpacing(0);
    layout->addWidget(m_edit);

    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setFont(KitLabel::kitFont(st::field));
    m_edit->viewport()->setAutoFillBackground(false);
    m_edit->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    // Tab moves on to the next field instead of typing a tab character into the message.
    m_edit->setTabChangesFocus(true);
    m_edit->setInputMethodHints(Qt::ImhMultiLine);
    m_edit->document()->setDocumentMargin(0);
    // The edit does not follow the page's direction by itself: a Persian
    // message would start at the left edge.
    QTextOption option = m_edit->document()->defaultTextOption();
    option.setTextDirection(Qt::RightToLeft);
    // AlignAbsolute keeps "right" meaning the right edge; without it Qt mirrors the alignment for
    // right-to-left text.
    option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    m_edit->document()->setDefaultTextOption(option);
    m_edit->installEventFilter(this);

    // Noted as it happens, cut once the edit has taken the change in: the
    // document must not change inside its own change signal.
    connect(m_edit->document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        // Pure deletions cannot break the limit, and the replacement made by keepWithinLimit must
        // not be recorded as a new insertion.
        if (!m_cutting && added > 0)
            m_pendingInsert = {position, added};
    });
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        // The exchange empties the record before the cut runs, so the textChanged raised by the
        // cut itself finds nothing to check.
        if (const auto insert = std::exchange(m_pendingInsert, std::nullopt))
            keepWithinLimit(insert->first, insert->second);
    });
    // Line counts are known once the edit has laid the change out.
    connect(m_edit->document(), &QTextDocument::documentLayoutChanged, this, &GiftMessageField::followLines);
    connect(m_edit, &QPlainTextEdit::blockCountChanged, this, &GiftMessageField::followLines);
    connect(m_edit, &QPlainTextEdit::textChanged, this, &GiftMessageField::followLines);
    followLines();
}

QString GiftMessageField::text() const
{
    return m_edit->toPlainText();
}

void GiftMessageField::clear()
{
    m_edit->clear();
}

bool GiftMessageField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        // Focus changes the border colour painted by this widget; a resize of the edit can change
        // where lines wrap.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            update();
        else if (event->type() == QEvent::Resize)
            followLines();
    }
    return QWidget::eventFilter(watched, event);
}

void GiftMessageField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppPalette &palette = AppPalette::current();
    // A pen is centred on its path, so half its width is kept inside the widget to avoid clipping
    // the border.
    constexpr qreal inset = box::borderWidth / 2;
    p.setPen(QPen(m_edit->hasFocus() ? palette.accent : palette.divider, box::borderWidth));
    p.setBrush(palette.surfaceMuted);
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), box::cornerRadius, box::cornerRadius);
}

void GiftMessageField::keepWithinLimit(int position, int added)
{
    // Only the new insertion is shortened; text before and after it stays. With a limit of 200,
    // 195 characters around it and 10 pasted, room is 5 and the first 5 pasted characters remain.
    const QString text = m_edit->toPlainText();
    // Clamped so the selection below cannot run past the end of the text.
    const qsizetype end = std::min<qsizetype>(qsizetype(position) + added, text.size());
    const QString inserted = text.mid(position, end - position);
    const qsizetype around = countUserCharacters(text.left(position) + text.mid(end));
    const qsizetype room = m_maxCharacters - around;
    if (countUserCharacters(inserted) <= room)
        return;
    m_cutting = true;
    QTextCursor cursor(m_edit->document());
    cursor.setPosition(position);
    cursor.setPosition(int(end), QTextCursor::KeepAnchor);
    // Replaces the selected insertion with its allowed beginning. A negative room is raised to 0,
    // which removes the insertion entirely. The caret then ends up behind what was kept.
    cursor.insertText(firstUserCharacters(inserted, std::max<qsizetype>(0, room)));
    m_edit->setTextCursor(cursor);
    m_cutting = false;
}

void GiftMessageField::followLines()
{
    const int lines = std::clamp(visualLines(m_edit->document()), st::messageMinLines, st::messageMaxLines);
    const QFontMetrics metrics(m_edit->font());
    const int height = metrics.lineSpacing() * lines + 2 * m_edit->frameWidth() + 2;
    // Setting the height resizes the edit, which calls back here through the event filter;
    // skipping an unchanged height ends that loop. The minimum is compared too, since a layout may
    // have given the right height without it being fixed.
    if (m_edit->height() != height || m_edit->minimumHeight() != height)
        m_edit->setFixedHeight(height);
}

} // namespace tarovel
