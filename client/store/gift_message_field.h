#pragma once

#include <QWidget>

#include <optional>
#include <utility>

class QPlainTextEdit;

namespace tarovel {

// The gift's message: a right-to-left text box in the look of the app's line
// edits that grows from two to four lines with its text and then scrolls,
// and keeps at most maxCharacters characters as a reader counts them.
class GiftMessageField : public QWidget
{
    Q_OBJECT
public:
    explicit GiftMessageField(qsizetype maxCharacters, QWidget *parent = nullptr);

    QPlainTextEdit *edit() const { return m_edit; }
    QString text() const;
    void clear();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // What was typed or pasted past the limit goes, from the end of the insertion.
    void keepWithinLimit(int position, int added);
    void followLines();

    qsizetype m_maxCharacters;
    QPlainTextEdit *m_edit;
    bool m_cutting = false;
    // Position and length of the last insertion, until it is checked.
    std::optional<std::pair<int, int>> m_pendingInsert;
};

} // namespace tarovel
