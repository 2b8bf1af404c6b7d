#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace tarovel {

class PanelButton;
class TextArea;

// One text field and its button, for a sheet: a rename or a pasted list.
class TextPromptForm : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        QString initialText;
        QString buttonLabel;
        QString hint;
        int lines = 1;   // shown lines, both the least and the most
        std::optional<int> maxLength;
    };

    // onSubmit gets the text trimmed, an empty one too.
    TextPromptForm(Options options, std::function<void(QString text)> onSubmit, QWidget *parent = nullptr);

    // A QLineEdit for one line, a QPlainTextEdit for more.
    QWidget *field() const;
    QString text() const;
    void setText(const QString &text);
    PanelButton *submitButton() const;
    void submit();

private:
    std::function<void(QString text)> m_onSubmit;
    QLineEdit *m_line = nullptr;
    TextArea *m_area = nullptr;
    PanelButton *m_submit;
};

} // namespace tarovel
