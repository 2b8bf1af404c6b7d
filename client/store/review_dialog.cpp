/*
 * Shows a dialog for rating and commenting on a product, and sends the result. openReviewDialog
 * loads the stored draft, builds the dialog and connects its signals; a press on submit starts
 * submitReview on its own, which closes the dialog on success or shows the error in it. The dialog
 * can vanish during an await, so the coroutines hold it, or its page, in a QPointer and check that
 * afterwards. The comment's length is counted in grapheme clusters, both for the draft and for
 * each later insertion.
 */
#include "review_dialog.h"

#include "client/core/api_client.h"
#include "client/core/api_error.h"
#include "client/core/start_detached.h"
#include "client/ui/app_palette.h"
#include "client/ui/icon_action.h"
#include "client/ui/icon_glyph.h"
#include "client/ui/kit_label.h"
#include "client/ui/notice_box.h"
#include "client/ui/panel_button.h"
#include "client/ui/shown_text.h"
#include "client/ui/window_layers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextOption>
#include <QPointer>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcReviewDialog, "tarovel.store.review")

namespace tarovel {

namespace {

namespace st = tokens::store::reviewDialog;

const QString kTitle = QStringLiteral("نظر دربارهٔ ");
const QString kHint = QStringLiteral("تجربه\u200cات را بنویس… (اختیاری)");
const QString kCancel = QStringLiteral("انصراف");
const QString kSubmit = QStringLiteral("ثبت");
// A failure that carries no message of the panel's (an answer that could not
// be read, a local fault): the dialog must still leave its saving state.
const QString kSubmitFailed = QStringLiteral("ثبت نظر ناموفق بود.");

// Grapheme boundaries of the text, 0 and its length included.
QList<qsizetype> characterBoundaries(const QString &text)
{
    // A text of n characters gives n + 1 entries: "ab" gives 0, 1, 2 and an empty text just 0. So
    // size() - 1 is the count, and character i runs from bounds[i] to bounds[i + 1].
    QList<qsizetype> bounds{0};
    if (text.isEmpty())
        return bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1)
        bounds << finder.position();
    // Adds the end only if the finder has not already stopped there; a doubled entry would count
    // one character too many.
    if (bounds.last() != text.size())
        bounds << text.size();
    return bounds;
}

// The field's rounded box, in the look of the app's line edits; the border
// shows the focus.
class CommentFrame : public QWidget
{
public:
    explicit CommentFrame(QPlainTextEdit *field, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_field(field)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(st::fieldPadH, st::fieldPadV, st::fieldPadH, st::fieldPadV);
        // The layout makes the frame the field's parent, so the field is deleted with it.
        layout->addWidget(field);
        // The focus goes to the field, not to the frame, so the frame must watch for it to know
        // when to repaint its border.
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            update();
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppPalette &pal = AppPalette::current();
        constexpr qreal half = st::fieldBorder / 2;
        p.setPen(QPen(m_field->hasFocus() ? pal.accent : pal.divider, st::fieldBorder));
        p.setBrush(pal.surfaceMuted);
        // The pen is centred on the outline, so the rectangle moves in by half a border; otherwise
        // the outer half would be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), st::fieldRadius, st::fieldRadius);
    }

private:
    QPlainTextEdit *m_field;
};

// Parameters are taken by value so that the coroutine's frame keeps them across the await. This
// matters most for send: a lambda coroutine reads its captures from the function object, which
// must live until the request ends.
QCoro::Task<> submitReview(QPointer<ReviewDialog> dialog, ReviewSender send, QString productId,
                           std::function<void(const QString &)> onReviewed)
{
    // A second press while a review is being sent is dropped here, so it is not sent twice.
    if (!dialog || dialog->isSaving())
        co_return;
    // Read before the await, since the dialog may be gone afterwards; edits made while sending do
    // not change what is sent.
    const qint64 rating = dialog->rating();
    const QString comment = dialog->comment().trimmed();
    dialog->setSaving(true);
    try {
        co_await send(productId, rating, comment);
    } catch (const ApiError &e) {
        if (dialog) {
            // Saving must end on failure too, or the check at the top would turn away every later
            // press.
            dialog->setSaving(false);
            dialog->setError(e.message());
        }
        co_return;
    } catch (const std::exception &e) {
        qCDebug(lcReviewDialog) << "review not sent:" << e.what();
        if (dialog) {
            dialog->setSaving(false);
            dialog->setError(kSubmitFailed);
        }
        co_return;
    } catch (...) {
        if (dialog) {
            dialog->setSaving(false);
            dialog->setError(kSubmitFailed);
        }
        co_return;
    }
    // The request was not tied to the dialog: it counts even once the dialog is closed.
    if (dialog) {
        if (WindowLayers *layers = WindowLayers::of(dialog))
            layers->closeRoute(dialog);
    }
    // Reached only on success, as each catch returns. The callback may be empty.
    if (onReviewed)
        onReviewed(productId);
}

} // namespace

qsizetype countUserCharacters(const QString &text)
{
    // An emoji made of two UTF-16 units counts once here, while size() would give 2.
    return characterBoundaries(text).size() - 1;
}

QString firstUserCharacters(const QString &text, qsizetype maxCharacters)
{
    const QList<qsizetype> bounds = characterBoundaries(text);
    if (bounds.size() - 1 <= maxCharacters)
        return text;
    // The cut falls where the first dropped character starts: "abc" with a limit of 2 is cut at
    // bounds[2] = 2 and gives "ab". A negative limit acts as 0 and gives an empty text.
    return text.left(bounds[std::max<qsizetype>(0, maxCharacters)]);
}

ReviewDialog::ReviewDialog(const Product &product, const ReviewDraft &draft, QWidget *parent)
    : StoreDialog(parent)
    , m_rating(draft.rating)
    , m_comment(new QPlainTextEdit)
    , m_errorBox(new NoticeBox(Tone::danger))
    , m_cancel(new PanelButton(kCancel, PanelButtonVariant::quiet, PanelButtonSize::md))
    , m_submit(new PanelButton(kSubmit, PanelButtonVariant::primary, PanelButtonSize::md))
{
    setObjectName(QStringLiteral("reviewDialog"));
    setPreferredWidth(tokens::store::checkout::dialogMaxWidth);

    auto *title = new KitLabel(kTitle + shownLine(product.name));
    title->setObjectName(QStringLiteral("reviewTitle"));
    title->setTextStyle(tokens::dialog::title);
    title->setColor(paletteSlot(&AppPalette::text));
    title->setMaxLines(2);
    column()->addWidget(title);

    auto *stars = new QHBoxLayout;
    stars->setContentsMargins(0, 0, 0, 0);
    stars->setSpacing(st::starGap);
    stars->addStretch(1);
    for (int n = 1; n <= kStars; ++n) {
        auto *star = new IconAction;
        star->setObjectName(QStringLiteral("star%1").arg(n));
        star->setMinimumSize(st::starBox, st::starBox);
        star->setIconWidget(new IconGlyph(Icon::starBorder, st::starSize, paletteSlot(&AppPalette::warning)));
        star->setTabStop(true);
        // Each star captures its own number, from 1 up, while its place in m_stars is one less.
        star->setAction([this, n] { setRating(n); });
        m_stars << star;
        stars->addWidget(star);
    }
    stars->addStretch(1);
    column()->addLayout(stars);

    m_comment->setObjectName(QStringLiteral("reviewComment"));
    m_comment->setPlaceholderText(kHint);
    m_comment->setFrameShape(QFrame::NoFrame);
    m_comment->setFont(KitLabel::kitFont(st::comment));
    m_comment->viewport()->setAutoFillBackground(false);
    // Together with the unfilled viewport this lets the fill painted by CommentFrame show through.
    m_comment->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    // Tab moves on to the next control instead of putting a tab character into the comment.
    m_comment->setTabChangesFocus(true);
    m_comment->document()->setDocumentMargin(0);
    // The edit does not take the page's direction: without this a Persian
    // comment starts at the left edge.
    QTextOption rightToLeft = m_comment->document()->defaultTextOption();
    rightToLeft.setTextDirection(Qt::RightToLeft);
    // AlignAbsolute is needed because Qt mirrors AlignRight to the left edge in right-to-left
    // text.
    rightToLeft.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    m_comment->document()->setDefaultTextOption(rightToLeft);
    // Set before the change handlers below are connected, so they do not see the draft and it has
    // to be cut to the limit here.
    m_comment->setPlainText(firstUserCharacters(draft.comment, kMaxCommentCharacters));
    const QFontMetrics metrics(m_comment->font());
    // Computed after the font is set, as it rests on that font's line spacing. The height is
    // fixed, so a longer comment scrolls.
    m_comment->setFixedHeight(metrics.lineSpacing() * st::commentLines + 2 * m_comment->frameWidth() + 2);
    // Noted as it happens, cut once the field has taken the change in.
    connect(m_comment->document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        // Pure removals are not noted, nor are the edits limitComment makes itself.
        if (!m_limiting && added > 0)
            m_lastInsert = {position, added};
    });
    connect(m_comment, &QPlainTextEdit::textChanged, this, [this] {
        if (m_lastInsert) {
            const auto [position, added] = *m_lastInsert;
            // Cleared before the call: limitComment edits the text, which emits textChanged again,
            // and that nested run must find nothing to do.
            m_lastInsert.reset();
            limitComment(position, added);
        }
    });
    auto *frame = new CommentFrame(m_comment);
    frame->setObjectName(QStringLiteral("reviewCommentFrame"));
    column()->addWidget(frame);

    m_errorBox->setObjectName(QStringLiteral("reviewError"));
    m_errorBox->hide();
    column()->addWidget(m_errorBox);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(tokens::store::checkout::actionsGap);
    m_submit->setObjectName(QStringLiteral("reviewSubmit"));
    m_submit->setExpand(true);
    // The buttons only emit signals; openReviewDialog connects them to sending and closing.
    m_submit->setAction([this] { emit submitRequested(); });
    m_cancel->setObjectName(QStringLiteral("reviewCancel"));
    m_cancel->setAction([this] { emit cancelRequested(); });
    actions->addWidget(m_submit, 1);
    actions->addWidget(m_cancel, 0);
    column()->addLayout(actions);

    // Comes after the stars are built, so that they show the draft's rating.
    setRating(m_rating);
}

void ReviewDialog::setRating(qint64 rating)
{
    m_rating = rating;
    for (int i = 0; i < m_stars.size(); ++i) {
        // The cast relies on the constructor, which gives every star an IconGlyph as its icon
        // widget.
        auto *glyph = static_cast<IconGlyph *>(m_stars[i]->iconWidget());
        // A rating of 3 fills indexes 0 to 2; a rating of 0 fills none.
        glyph->setIcon(i + 1 <= rating ? Icon::star : Icon::starBorder);
    }
}

QString ReviewDialog::comment() const
{
    return m_comment->toPlainText();
}

void ReviewDialog::setSaving(bool saving)
{
    m_saving = saving;
    // Only the submit button changes. If the dialog is closed while saving, submitReview's pointer
    // checks deal with it.
    m_submit->setLoading(saving);
}

void ReviewDialog::setError(const std::optional<QString> &error)
{
    m_error = error;
    // Without an error the box keeps its old text and is only hidden.
    if (error)
        m_errorBox->setText(shownLine(*error));
    m_errorBox->setVisible(error.has_value());
    updateGeometry();
    // The layers size the dialog from its hint; let them know it grew.
    if (WindowLayers *layers = WindowLayers::of(this))
        QCoreApplication::postEvent(layers, new QEvent(QEvent::LayoutRequest));
}

void ReviewDialog::limitComment(int position, int added)
{
    const QString text = m_comment->toPlainText();
    const QList<qsizetype> bounds = characterBoundaries(text);
    // The number of characters over the limit: bounds holds one entry more than there are
    // characters.
    const qsizetype excess = bounds.size() - 1 - kMaxCommentCharacters;
    if (excess <= 0)
        return;

    // Drop what does not fit from the end of what was just typed or pasted,
    // so the text already there stays as it was.
    const qsizetype insertedEnd = std::min<qsizetype>(qsizetype(position) + added, text.size());
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i + 1 < bounds.size(); ++i) {
        // Counts only characters lying wholly inside the insertion. A typed combining accent joins
        // the letter before it, so that character starts before position and is left out.
        if (bounds[i] >= position && bounds[i + 1] <= insertedEnd) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // Covers the edits below: the insertText in the fallback would otherwise be noted as fresh
    // typing.
    m_limiting = true;
    // Editing through a cursor keeps the undo history, which setPlainText would clear.
    QTextCursor cursor(m_comment->document());
    if (last >= 0 && last - first + 1 >= excess) {
        // With a limit of 5, pasting "XYZ" into "abcd" after "ab" gives "abXYZcd", 7 characters
        // and an excess of 2. The insertion covers characters 2 to 4, so bounds[3] to bounds[5],
        // "YZ", is removed and "abXcd" remains.
        cursor.setPosition(int(bounds[last + 1 - excess]));
        cursor.setPosition(int(bounds[last + 1]), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        // Leaves the caret where the kept part of the insertion ends.
        m_comment->setTextCursor(cursor);
    } else {
        // The typed text merged with its neighbours: keep the first characters.
        cursor.select(QTextCursor::Document);
        cursor.insertText(firstUserCharacters(text, kMaxCommentCharacters));
    }
    m_limiting = false;
}

QCoro::Task<> openReviewDialog(QWidget *page, ApiClient &api, Product product,
                               std::function<void(const QString &productId)> onReviewed, ReviewSender send)
{
    // The page may be destroyed while the draft loads, so the raw pointer is not used after the
    // await.
    QPointer<QWidget> alive(page);
    if (!send) {
        // The submit handler keeps send after this coroutine has ended, so the client must outlive
        // the dialog and any request still running.
        ApiClient *client = &api;
        send = [client](QString productId, qint64 rating, QString comment) -> QCoro::Task<> {
            ReviewsService service(*client);
            co_await service.submitReview(productId, rating, comment);
        };
    }
    ReviewsService service(api);
    // Awaited before the dialog is made, so it opens already filled in. An exception here ends the
    // task with no dialog shown.
    const ReviewDraft draft = co_await service.loadDraft(product.id);
    if (!alive)
        co_return;
    WindowLayers *layers = WindowLayers::of(alive);
    // Checked before the dialog is created, so this early return leaves no unparented widget
    // behind.
    if (!layers)
        co_return;

    auto *dialog = new ReviewDialog(product, draft);
    const QPointer<ReviewDialog> guarded(dialog);
    // With the dialog as context object the connection ends with it, so the raw pointer in the
    // lambda stays valid.
    QObject::connect(dialog, &ReviewDialog::cancelRequested, dialog, [dialog] {
        if (WindowLayers *own = WindowLayers::of(dialog))
            own->closeRoute(dialog);
    });
    QObject::connect(dialog, &ReviewDialog::submitRequested, dialog,
                     [guarded, send, productId = product.id, onReviewed] {
                         // Started detached because a slot cannot await. The request can outlast
                         // the dialog, which is why it gets the guarded pointer.
                         startDetached(submitReview(guarded, send, productId, onReviewed), lcReviewDialog,
                                       "sending a review");
                     });
    ModalOptions options;
    options.placement = ModalPlacement::centre;
    // The task finishes once the dialog is pushed and does not wait for the user; a sent review is
    // reported through onReviewed.
    layers->pushModal(dialog, options);
}

} // namespace tarovel
