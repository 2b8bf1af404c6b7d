#pragma once

#include "org_view.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace tarovel {

class NoticeBox;
class PanelButton;
class TextArea;

struct OrgRequestField
{
    enum class Keyboard { text, number, phone, email, url };

    QString key;
    QString label;
    Keyboard keyboard = Keyboard::text;
    bool required = true;
    int maxLength = 0;
    bool leftToRight = false;
};

// The one-line fields of the request form, in display and check order. The
// free-text "usage" field follows them and is checked apart.
const QList<OrgRequestField> &orgRequestFields();

// How far the wallet is from what an application needs, with the top-up.
class OrgWalletNotice : public QWidget
{
    Q_OBJECT
public:
    OrgWalletNotice(qint64 balance, qint64 minimum, qint64 shortfall, std::function<void()> onTopUp,
                    QWidget *parent = nullptr);

    // balance / minimum in 0..1 (0 without a minimum); a balance above 0 shows
    // at least 0.03 of the bar.
    static qreal progress(qint64 balance, qint64 minimum);

    PanelButton *topUpButton() const { return m_topUp; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PanelButton *m_topUp;
};

// The application for an organisation panel. The texts typed stay across
// setView; the page makes a new form only for a new application.
class OrgRequestForm : public QWidget
{
    Q_OBJECT
public:
    // The eleven keys (the fields in order, then "usage") and their trimmed texts.
    using Submit = std::function<void(QList<std::pair<QString, QString>> fields)>;
    using TopUp = std::function<void(qint64 amount)>;

    // The fields start from the view's last submitted form.
    OrgRequestForm(const OrgView &view, Submit onSubmit, TopUp onTopUp, QWidget *parent = nullptr);

    // The wallet figures of a newer view.
    void setView(const OrgView &view);
    void setBusy(bool busy);

    QLineEdit *field(const QString &key) const;
    QPlainTextEdit *usageField() const;
    PanelButton *submitButton() const;
    // Null while the wallet holds enough.
    OrgWalletNotice *walletNotice() const;
    const std::optional<QString> &error() const;

    // The submit button: checks the fields and hands them on, or shows the
    // first fault.
    void submit();

private:
    void showWallet(qint64 wallet, qint64 minimum);
    void setError(std::optional<QString> error);

    Submit m_onSubmit;
    TopUp m_onTopUp;
    QList<QLineEdit *> m_fields;   // in the order of orgRequestFields
    TextArea *m_usage;
    QVBoxLayout *m_noticeColumn;
    NoticeBox *m_enough;
    OrgWalletNotice *m_walletNotice = nullptr;
    QWidget *m_errorBlock;
    NoticeBox *m_errorBox;
    PanelButton *m_submit;
    std::optional<QString> m_error;
    // The wallet and minimum shown, so that an equal view changes nothing.
    std::optional<std::pair<qint64, qint64>> m_shownWallet;
};

} // namespace tarovel
