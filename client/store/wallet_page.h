#pragma once

#include "wallet.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class QLineEdit;
class QStackedLayout;

namespace tarovel {

class ApiClient;
class AppLifecycle;
class ErrorState;
class EmptyState;
class FitLabel;
class KitLabel;
class LazyColumn;
class NoticeBox;
class PageBody;
class PanelButton;
class PanelCard;
class PillChip;
class RefreshTick;
class RepeatingTimer;
class SectionHeader;
class Timers;

// A club percentage as the wallet writes it: at most two decimals, trailing
// zeros and a bare point dropped, the Persian decimal point and digits
// (5 gives ۵, 2.5 gives ۲٫۵).
QString formatClubPercent(double percent);

// The wallet: its balance and rewards, how the club fills it, a top-up
// through the gateway and the ledger. After a top-up the page waits for the
// app to come back from the browser, then reads the balance until it moves.
// Reloads without its loading look whenever refreshTick changes.
class WalletPage : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        // Written into the amount field at start; 0 leaves it empty.
        qint64 initialAmount = 0;
        // Null: the app's own lifecycle and the system's timers.
        AppLifecycle *lifecycle = nullptr;
        Timers *timers = nullptr;
    };

    static inline const QList<qint64> kTopUpPresets{100000, 200000, 500000, 1000000};
    static constexpr int kPollTries = 40;
    static constexpr std::chrono::milliseconds kPollPeriod{5000};
    static constexpr std::chrono::milliseconds kReturnHintDuration{6000};

    WalletPage(ApiClient &api, RefreshTick &tick, QWidget *parent = nullptr);
    WalletPage(ApiClient &api, RefreshTick &tick, Options options, QWidget *parent = nullptr);
    ~WalletPage() override;

    bool isLoading() const { return m_loading; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    const std::optional<Wallet> &wallet() const { return m_wallet; }
    bool isBusy() const { return m_busy; }
    const std::optional<QString> &formError() const { return m_formError; }
    bool isAwaitingReturn() const { return m_awaitingReturn; }
    std::optional<qint64> balanceBeforeTopUp() const { return m_balanceBeforeTopUp; }
    bool isPolling() const;
    int pollTriesLeft() const { return m_pollTriesLeft; }
    // The field's text trimmed, as a number; none when empty or not a number.
    std::optional<qint64> parsedAmount() const;

    PageBody *body() const { return m_body; }
    QLineEdit *amountField() const { return m_amountField; }
    // The preset chips the limits allow, in order.
    QList<PillChip *> presetChips() const;
    KitLabel *amountLine() const { return m_amountLine; }
    NoticeBox *formNotice() const { return m_formNotice; }
    PanelButton *payButton() const { return m_payButton; }
    FitLabel *balanceFigure() const { return m_balanceFigure; }
    KitLabel *rewardFigure() const { return m_rewardFigure; }
    KitLabel *clubText() const { return m_clubText; }
    ErrorState *errorState() const { return m_errorState; }
    EmptyState *emptyLedger() const { return m_emptyLedger; }
    LazyColumn *ledger() const { return m_ledger; }

    // Pull-to-refresh, F5 and the error look's retry load with the loading
    // look; a silent load keeps what is shown when it fails.
    QCoro::Task<> loadWallet(bool silent = false);
    // "پرداخت و شارژ": checks the amount, asks for the gateway and opens it.
    QCoro::Task<> startTopUp();
    // Reads the balance at once and every period until it moves or the tries
    // run out; a new start ends the run before it.
    void startBalancePolling();
    // Back from the browser after a top-up: polling starts.
    void onAppResumed(Qt::ApplicationState state);

signals:
    // After every change of the look: loading started, a wallet or an error
    // shown, the form's state.
    void changed();

private:
    void startLoad(bool silent);
    void pollTick(int run);
    QCoro::Task<> pollRead(int run);
    void stopPolling();
    bool isCurrentRun(int run) const;
    std::optional<QString> refusalOf(std::optional<qint64> amount) const;
    void setFormError(std::optional<QString> message);
    void setBusy(bool busy);
    void amountEdited();
    void chooseAmount(qint64 amount);

    void showWallet(const Wallet &wallet);
    void showLedger(const QList<WalletTransaction> &entries);
    void refreshForm();
    void refreshLook();

    QWidget *buildBalanceCard();
    QWidget *buildClubCard();
    QWidget *buildTopUpCard();

    ApiClient &m_api;
    RefreshTick &m_tick;
    Timers &m_timers;

    bool m_loading = true;
    std::optional<QString> m_loadError;
    std::optional<Wallet> m_wallet;
    bool m_busy = false;
    std::optional<QString> m_formError;
    bool m_awaitingReturn = false;
    std::optional<qint64> m_balanceBeforeTopUp;
    std::unique_ptr<RepeatingTimer> m_pollTimer;
    int m_pollTriesLeft = 0;
    // Every run of the poll has its own number; a read acts only for the run
    // still going.
    int m_pollRun = 0;

    QStackedLayout *m_stack;
    PageBody *m_body;
    ErrorState *m_errorState;
    QList<QWidget *> m_walletLook;
    FitLabel *m_balanceFigure = nullptr;
    KitLabel *m_rewardFigure = nullptr;
    KitLabel *m_clubText = nullptr;
    QList<PillChip *> m_chips;
    QLineEdit *m_amountField = nullptr;
    KitLabel *m_amountLine = nullptr;
    NoticeBox *m_formNotice = nullptr;
    PanelButton *m_payButton = nullptr;
    PanelCard *m_ledgerCard = nullptr;
    LazyColumn *m_ledger = nullptr;
    QList<WalletTransaction> m_ledgerEntries;
    EmptyState *m_emptyLedger = nullptr;
};

} // namespace tarovel
