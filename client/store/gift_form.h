#pragma once

#include "gift.h"

#include "client/ui/panel_card.h"

#include <QString>

#include <optional>

class QLineEdit;
class QPlainTextEdit;

namespace tarovel {

class KitLabel;
class NoticeBox;
class PanelButton;
class TextArea;

// The give section's form: the receiver's number, the giver's name, an
// optional message, the form's error and the pay button.
class GiftForm : public PanelCard
{
    Q_OBJECT
public:
    static constexpr int kPhoneMaxLength = 16;
    static constexpr int kNameMaxLength = 24;
    static constexpr qsizetype kMessageMaxCharacters = 200;

    explicit GiftForm(QWidget *parent = nullptr);

    QLineEdit *phoneField() const { return m_phone; }
    QLineEdit *nameField() const { return m_name; }
    QPlainTextEdit *messageField() const;
    QString message() const;
    // After a gift went out; the name stays for the next one.
    void clearPhoneAndMessage();

    // None hides the notice.
    void setError(const std::optional<QString> &error);
    // The plan the button pays for; none leaves it disabled.
    void setPlan(const GiftPlan *plan);
    void setBusy(bool busy);

    NoticeBox *errorNotice() const { return m_error; }
    bool showsError() const { return !m_errorBlock->isHidden(); }
    PanelButton *payButton() const { return m_pay; }

signals:
    void payRequested();

private:
    QLineEdit *m_phone;
    QLineEdit *m_name;
    TextArea *m_message;
    NoticeBox *m_error;
    QWidget *m_errorBlock;
    PanelButton *m_pay;
};

} // namespace tarovel
