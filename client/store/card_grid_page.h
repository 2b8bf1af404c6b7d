#pragma once

#include "client/ui/icons.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedLayout;

namespace tarovel {

class PageBody;
class ResponsiveGrid;
class SectionPage;

// A page of one list from the panel on cards: the spinner while it reads,
// then under its header exactly one of an error look with a retry, a grid of
// one card per record in the panel's order, or an empty look. It reads when
// it is made, on a pull past the top, on F5 and on retry, never by itself
// otherwise. An answer that comes after the page is gone, or after a newer
// read began, is dropped.
class CardGridPage : public QWidget
{
    Q_OBJECT
public:
    struct Texts
    {
        QString title;
        QString subtitle;
        Icon emptyIcon = Icon::info;
        QString emptyTitle;
        QString emptyMessage;
        // For every failure that is not the API client's own.
        QString loadFailed;
    };

    // The cards of one answer, made one per index once the page shows them.
    struct CardRun
    {
        qsizetype count = 0;
        std::function<QWidget *(qsizetype index)> make;
    };
    // One read of the list; throws as its service does. It runs on its own:
    // the page may be gone before it ends.
    using Read = std::function<QCoro::Task<CardRun>()>;

    // One card of type Card per record.
    template <typename Card, typename Record>
    static CardRun cardsFor(QList<Record> records)
    {
        const qsizetype count = records.size();
        return {count, [records = std::move(records)](qsizetype index) -> QWidget * {
                    return new Card(records[index]);
                }};
    }

    ~CardGridPage() override;

    bool isLoading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    PageBody *body() const { return m_body; }
    // Null unless the page frames itself in one.
    SectionPage *sectionPage() const { return m_section; }
    // As shown, in order; none while the page loads or shows a failure.
    QList<QWidget *> cardWidgets() const { return m_cards; }
    template <typename Card>
    QList<Card *> cardsAs() const
    {
        QList<Card *> cards;
        for (QWidget *widget : m_cards)
            if (auto *card = qobject_cast<Card *>(widget))
                cards << card;
        return cards;
    }

    // Reads the list again with the loading look.
    QCoro::Task<> load();

signals:
    // After every change of the look: loading started, cards or a failure shown.
    void changed();

protected:
    // sectionTitle: framed in a SectionPage of that title, which leaves its
    // heading to the home shell inside one of its sections.
    CardGridPage(Texts texts, std::optional<QString> sectionTitle, Read read, QWidget *parent);

private:
    void startLoad();
    void showCards(const CardRun &run);
    void dropCards();
    void redraw();

    Texts m_texts;
    Read m_read;
    bool m_loading = true;
    std::optional<QString> m_error;
    int m_loadsStarted = 0;

    SectionPage *m_section = nullptr;
    QStackedLayout *m_stack;
    QWidget *m_spinnerBlock;
    PageBody *m_body;
    ResponsiveGrid *m_grid;
    QList<QWidget *> m_cards;
    QPointer<QWidget> m_notice; // the error or the empty look
};

} // namespace tarovel
