/*
 * Runs a page of the given type against one scripted GET answer and tells which of its states is
 * showing. The answer is set first, open() then builds the page and shows it in the window, and
 * loaded() says when reading has ended. The render function goes through that sequence anew for a
 * filled list, an empty list and an error.
 */
#pragma once

// What the tests of the pages that list one panel answer on cards share: the
// page pushed in a window against its own panel, its looks, and the pictures
// of every look in both themes at phone and desktop widths.

#include "client/store/card_grid_page.h"
#include "client/ui/empty_state.h"
#include "client/ui/error_state.h"
#include "client/ui/kit_label.h"
#include "client/ui/page_body.h"
#include "tests/store/store_ui_fixture.h"
#include "tests/support/screens.h"
#include "tests/support/ui_test_setup.h"

#include <QScrollBar>
#include <QTest>

namespace storetest {

// Page must be constructible from the fixture's API client and offer isLoading() and body();
// rendering also needs body() to be a scroll area.
template <typename Page>
struct CardGridFixture : StoreFixture
{
    QString path;
    // Null until open(), so the state getters below it may be used only afterwards.
    QPointer<Page> grid;

    CardGridFixture(QString answeredPath, const QByteArray &list)
        : path(std::move(answeredPath))
    {
        serve(testsupport::ScriptedAnswer::json(200, list));
    }

    void serve(const testsupport::ScriptedAnswer &answer) { server.on("GET", path, answer); }
    void serve(const QByteArray &list) { serve(testsupport::ScriptedAnswer::json(200, list)); }

    bool open(QSize size = QSize(420, 900))
    {
        grid = new Page(*api);
        return show(grid, size);
    }

    // True after a failed read as well; the error pictures wait on it too.
    bool loaded() const { return grid && !grid->isLoading(); }

    bool spinnerShown() const
    {
        return grid && !grid->body()->isVisible()
            && grid->template findChild<QWidget *>(QStringLiteral("loadingBlock"))->isVisible();
    }

    tarovel::ErrorState *errorState() const { return visible<tarovel::ErrorState>("errorState"); }
    tarovel::EmptyState *emptyState() const { return visible<tarovel::EmptyState>("emptyState"); }

    // A card's label by its object name.
    static QString text(const QWidget *card, const char *name)
    {
        const auto *label = card->findChild<tarovel::KitLabel *>(QLatin1String(name));
        // A missing label yields text such as "<no title>", so a comparison fails with the name in
        // its output.
        return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
    }

private:
    template <typename State>
    State *visible(const char *name) const
    {
        auto *state = grid->template findChild<State *>(QLatin1String(name));
        // Missing and hidden both give null, so the result also serves as a yes or no.
        return state && state->isVisible() ? state : nullptr;
    }
};

// Saves <prefix>-<state>[-<step>]-<theme>-<width>.png for the list (scrolled
// to its end), the empty list and a failed read.
template <typename Page>
void renderCardGridScreens(const QString &path, const QString &prefix, const QByteArray &list)
{
    using testsupport::ScriptedAnswer;
    for (const tarovel::Brightness brightness : {tarovel::Brightness::light, tarovel::Brightness::dark}) {
        testsupport::applyTheme(brightness);
        const QString theme = brightness == tarovel::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QSize size : {QSize(420, 900), QSize(1200, 900)}) {
            const QString tag = theme + QLatin1Char('-') + QString::number(size.width());
            // A failed check inside this lambda leaves the lambda alone, and the remaining
            // pictures are still attempted.
            const auto render = [&](const QString &state, const ScriptedAnswer &answer) {
                CardGridFixture<Page> f(path, "[]");
                f.serve(answer);
                QVERIFY(f.open(size));
                QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
                QTest::qWait(200);
                QVERIFY(testsupport::saveScreen(*f.layers, QStringLiteral("%1-%2-%3").arg(prefix, state, tag)));
                QScrollBar *bar = f.grid->body()->verticalScrollBar();
                for (int step = 1; bar->value() < bar->maximum(); ++step) {
                    // Consecutive pictures overlap by 80 pixels. With a viewport of 900 and a
                    // maximum of 1000 the positions are 0, 820 and 1000, as the bar clamps the
                    // last step. A list that fits has a maximum of 0 and skips the loop.
                    bar->setValue(bar->value() + f.grid->body()->viewport()->height() - 80);
                    QTest::qWait(50);
                    QVERIFY(testsupport::saveScreen(
                        *f.layers, QStringLiteral("%1-%2-%3-%4").arg(prefix, state, QString::number(step), tag)));
                }
            };
            render(QStringLiteral("list"), ScriptedAnswer::json(200, list));
            render(QStringLiteral("empty"), ScriptedAnswer::json(200, "[]"));
            render(QStringLiteral("error"), ScriptedAnswer::error(503, QStringLiteral("سرور موقتاً در دسترس نیست")));
        }
    }
    testsupport::resetTheme();
}

} // namespace storetest
