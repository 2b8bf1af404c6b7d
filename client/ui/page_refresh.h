#pragma once

#include <functional>

class QWidget;

namespace tarovel {

class PageBody;

// Reloads a page on a pull past its body's top and on F5. The key answers
// only while the page shows, so a hidden section never reloads from it.
void connectPageRefresh(QWidget *page, PageBody *body, std::function<void()> reload);

} // namespace tarovel
