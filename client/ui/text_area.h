#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QPlainTextEdit;

namespace tarovel {

// How a text's length is counted against a limit: count gives the length,
// first the text cut to a length. Empty functions count UTF-16 units, as
// QLineEdit::setMaxLength does, and never cut a surrogate pair in two.
struct TextCounting
{
    std::function<qsizetype(const QString &text)> count;
    std::function<QString(const QString &text, qsizetype length)> first;
};

// A multi-line text box in the look of the app's line edits. It shows from
// minLines to maxLines lines, growing with its text and scrolling past that,
// and keeps its text within maxLength as counting counts it (0: no limit).
// The text follows the widget's direction.
class TextArea : public QWidget
{
    Q_OBJECT
public:
    TextArea(int minLines, int maxLines, qsizetype maxLength = 0, TextCounting counting = {},
             QWidget *parent = nullptr);

    QPlainTextEdit *edit() const { return m_edit; }
    QString text() const;
    void setText(const QString &text);
    void setPlaceholderText(const QString &text);
    qsizetype maxLength() const { return m_maxLength; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // What was typed or pasted past the limit goes, from the end of the insertion.
    void keepWithinLimit(int position, int added);
    void followLines();
    void followDirection();

    int m_minLines;
    int m_maxLines;
    qsizetype m_maxLength;
    TextCounting m_counting;
    QPlainTextEdit *m_edit;
    bool m_cutting = false;
    // Position and length of the last insertion, until it is checked.
    std::optional<std::pair<int, int>> m_pendingInsert;
};

} // namespace tarovel
