#include "host/host_window.h"

namespace host {

namespace {
constexpr QPoint kInitialPosition(60, 40);
constexpr QSize kInitialSize(1180, 760);
constexpr QSize kMinimumSize(420, 600);
} // namespace

HostWindow::HostWindow(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("پنل اشتراکی تارول"));
    setMinimumSize(kMinimumSize);
    resize(kInitialSize);
    move(kInitialPosition);
}

} // namespace host
