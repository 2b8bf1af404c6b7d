#pragma once

// What the store's widget tests share: a signed-in client against its own
// test panel, a window of layers with one page in it, a recording browser,
// and ways to find and answer the sheets and dialogs the store opens.

#include "client/core/open_external_url.h"
#include "client/store/product.h"
#include "client/ui/kit_label.h"
#include "client/ui/option_tile.h"
#include "client/ui/panel_sheet.h"
#include "client/ui/snackbar.h"
#include "client/ui/window_layers.h"
#include "tests/support/backdrop.h"
#include "tests/support/client_fixture.h"
#include "tests/support/ui_test_setup.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace storetest {

constexpr int kWaitMs = 5000;

inline QJsonObject jsonObject(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

inline tarovel::Product product(const QByteArray &json)
{
    return tarovel::readProduct(jsonObject(json));
}

// A label's text without the bidi isolates it may carry.
inline QString withoutIsolates(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("[\u2066-\u2069]")));
}

// A task run in the background; the test looks at it while it waits.
template<typename T>
struct Started
{
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    QCoro::Task<> runner;
};

template<typename T>
std::shared_ptr<Started<T>> start(QCoro::Task<T> task)
{
    auto started = std::make_shared<Started<T>>();
    // Weak: the record owns the runner, whose frame would otherwise own the
    // record back and leave both behind.
    auto run = [](std::weak_ptr<Started<T>> into, QCoro::Task<T> task) -> QCoro::Task<> {
        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
        std::exception_ptr error;
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(task);
            else
                value.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        if (const auto record = into.lock()) {
            if constexpr (!std::is_void_v<T>)
                record->value = std::move(value);
            record->error = error;
            record->done = true;
        }
    };
    started->runner = run(started, std::move(task));
    return started;
}

struct StoreFixture : testsupport::ClientFixture
{
    std::unique_ptr<tarovel::WindowLayers> layers;
    QPointer<QWidget> page;
    QList<QUrl> launched;
    bool launcherAccepts = true;

    StoreFixture()
        : ClientFixture(QStringLiteral("token-1"))
    {
        tarovel::setUrlLauncherForTesting([this](const QUrl &url) {
            launched << url;
            return launcherAccepts;
        });
    }

    ~StoreFixture()
    {
        tarovel::setUrlLauncherForTesting(nullptr);
        layers.reset();
    }

    // A window of layers showing the page (a plain backdrop unless given),
    // pushed over a first page so that it can be closed like any route.
    bool show(QWidget *shown = nullptr, QSize size = QSize(420, 900))
    {
        layers = std::make_unique<tarovel::WindowLayers>();
        layers->resize(size);
        layers->pushPage(new testsupport::Backdrop);
        page = shown ? shown : new testsupport::Backdrop;
        layers->pushPage(page);
        layers->show();
        return QTest::qWaitForWindowExposed(layers.get());
    }

    QWidget *topModal() const
    {
        if (!layers || layers->routeCount(tarovel::RouteLayer::modal) == 0)
            return nullptr;
        return layers->currentRoute();
    }

    tarovel::PanelSheet *sheet() const { return qobject_cast<tarovel::PanelSheet *>(topModal()); }

    QWidget *dialog(const QString &name) const
    {
        QWidget *top = topModal();
        return top && top->objectName() == name ? top : nullptr;
    }

    // The snack bars shown or waiting, in no particular order: the one
    // showing is raised above the others.
    QStringList snacks() const
    {
        QStringList texts;
        if (layers) {
            for (const tarovel::Snackbar *snack : layers->findChildren<tarovel::Snackbar *>())
                texts << snack->text();
        }
        return texts;
    }

    int loaders() const { return layers ? layers->routeCount(tarovel::RouteLayer::loader) : 0; }

    // The sheet's header title and subtitle, in order.
    QStringList sheetHeader() const
    {
        QStringList texts;
        if (tarovel::PanelSheet *s = sheet()) {
            for (tarovel::KitLabel *label : s->findChildren<tarovel::KitLabel *>()) {
                if (label->parentWidget() && qobject_cast<tarovel::OptionTile *>(label->parentWidget()))
                    continue;
                if (!label->text().isEmpty() && !label->isHidden() && !isInsideTile(label))
                    texts << label->text();
            }
        }
        return texts;
    }

    QList<tarovel::OptionTile *> tiles() const
    {
        QList<tarovel::OptionTile *> found;
        if (tarovel::PanelSheet *s = sheet())
            found = s->findChildren<tarovel::OptionTile *>();
        return found;
    }

    tarovel::OptionTile *tile(const QString &name) const
    {
        tarovel::PanelSheet *s = sheet();
        return s ? s->findChild<tarovel::OptionTile *>(name) : nullptr;
    }

    // The page goes as a route goes: off the stack, deleted on the next turn.
    void closePage()
    {
        layers->closeRoute(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page, kWaitMs);
    }

    // Escape: what a dismissal does to a sheet or a dialog.
    void dismiss() { layers->back(); }

    static QStringList tileTexts(const tarovel::OptionTile *tile)
    {
        QStringList texts;
        for (const tarovel::KitLabel *label : tile->findChildren<tarovel::KitLabel *>())
            if (!label->isHidden())
                texts << label->text();
        return texts;
    }

private:
    static bool isInsideTile(const QWidget *w)
    {
        for (const QWidget *p = w; p; p = p->parentWidget())
            if (qobject_cast<const tarovel::OptionTile *>(p))
                return true;
        return false;
    }
};

} // namespace storetest
