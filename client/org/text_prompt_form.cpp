/*
 * Builds a widget with one text input above a submit button. The line count picks the input once,
 * in the constructor, so exactly one of m_line and m_area is set, and the accessors branch on
 * m_line. Button and Return key both end in submit, which passes on the trimmed text.
 */
#include "text_prompt_form.h"

#include "client/ui/kit_label.h"
#include "client/ui/panel_button.h"
#include "client/ui/text_area.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tarovel {

namespace {
namespace st = tokens::orgForms;
} // namespace

TextPromptForm::TextPromptForm(Options options, std::function<void(QString text)> onSubmit, QWidget *parent)
    : QWidget(parent)
    , m_onSubmit(std::move(onSubmit))
    , m_submit(new PanelButton(options.buttonLabel, PanelButtonVariant::primary, PanelButtonSize::md))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // 0 stands for no limit. The line edit must not be given it, since a maximum of 0 would let
    // nothing be typed.
    const int maxLength = options.maxLength.value_or(0);
    if (options.lines <= 1) {
        m_line = new QLineEdit;
        m_line->setFont(KitLabel::kitFont(st::field));
        m_line->setPlaceholderText(options.hint);
        if (maxLength > 0)
            m_line->setMaxLength(maxLength);
        m_line->setText(options.initialText);
        // Return submits only from the one-line field; the area has no such connection.
        connect(m_line, &QLineEdit::returnPressed, this, &TextPromptForm::submit);
        column->addWidget(m_line);
    } else {
        m_area = new TextArea(options.lines, options.lines, maxLength);
        m_area->edit()->setFont(KitLabel::kitFont(st::field));
        m_area->setPlaceholderText(options.hint);
        m_area->setText(options.initialText);
        column->addWidget(m_area);
    }
    // field needs one of the two inputs to exist, so this comes after the branch.
    QWidget *input = field();
    input->setObjectName(QStringLiteral("promptField"));
    setFocusProxy(input);

    m_submit->setObjectName(QStringLiteral("promptSubmit"));
    m_submit->setExpand(true);
    m_submit->setAction([this] { submit(); });
    column->addSpacing(st::textPrompt::buttonGap);
    column->addWidget(m_submit);
}

QWidget *TextPromptForm::field() const
{
    return m_line ? static_cast<QWidget *>(m_line) : m_area->edit();
}

QString TextPromptForm::text() const
{
    return m_line ? m_line->text() : m_area->text();
}

void TextPromptForm::setText(const QString &text)
{
    if (m_line)
        m_line->setText(text);
    else
        m_area->setText(text);
}

PanelButton *TextPromptForm::submitButton() const
{
    return m_submit;
}

void TextPromptForm::submit()
{
    // Calling an empty std::function would throw, hence the test.
    if (m_onSubmit)
        m_onSubmit(text().trimmed());
}

} // namespace tarovel
