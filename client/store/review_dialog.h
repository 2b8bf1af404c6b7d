#pragma once

#include "product.h"
#include "reviews_service.h"
#include "store_dialog.h"

#include "client/ui/app_tokens.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QPlainTextEdit;

namespace tarovel {

class ApiClient;
class IconAction;
class KitLabel;
class NoticeBox;
class PanelButton;

// The number of characters as a reader counts them: a letter with its marks,
// an emoji of several code points, each counts once.
qsizetype countUserCharacters(const QString &text);
// The text cut after its first maxCharacters characters.
QString firstUserCharacters(const QString &text, qsizetype maxCharacters);

// Rating and comment of one product, prefilled from the draft. Submitting is
// the opener's: the dialog only shows the saving state and the error line.
class ReviewDialog : public StoreDialog
{
    Q_OBJECT
public:
    static constexpr int kStars = 5;
    static constexpr qsizetype kMaxCommentCharacters = tokens::store::reviewDialog::commentMaxChars;

    ReviewDialog(const Product &product, const ReviewDraft &draft, QWidget *parent = nullptr);

    // Kept as stored, outside 1 to 5 too, until a star is tapped.
    qint64 rating() const { return m_rating; }
    void setRating(qint64 rating);
    QString comment() const;
    bool isSaving() const { return m_saving; }
    void setSaving(bool saving);
    const std::optional<QString> &error() const { return m_error; }
    void setError(const std::optional<QString> &error);

    QList<IconAction *> starButtons() const { return m_stars; }
    QPlainTextEdit *commentField() const { return m_comment; }
    PanelButton *submitButton() const { return m_submit; }
    PanelButton *cancelButton() const { return m_cancel; }
    NoticeBox *errorNotice() const { return m_errorBox; }

signals:
    void submitRequested();
    void cancelRequested();

private:
    void limitComment(int position, int added);

    qint64 m_rating = 5;
    bool m_saving = false;
    bool m_limiting = false;
    std::optional<std::pair<int, int>> m_lastInsert;
    std::optional<QString> m_error;
    QList<IconAction *> m_stars;
    QPlainTextEdit *m_comment;
    NoticeBox *m_errorBox;
    PanelButton *m_cancel;
    PanelButton *m_submit;
};

// What sends a review; the panel's endpoint unless a caller brings its own.
using ReviewSender = std::function<QCoro::Task<>(QString productId, qint64 rating, QString comment)>;

// Reads the user's stored review of the product, then, while page lives,
// opens the dialog over it. A successful submission closes the dialog if it
// is still open and calls onReviewed, also when the dialog was closed
// meanwhile: onReviewed must check that its page still lives.
QCoro::Task<> openReviewDialog(QWidget *page, ApiClient &api, Product product,
                               std::function<void(const QString &productId)> onReviewed, ReviewSender send = {});

} // namespace tarovel
