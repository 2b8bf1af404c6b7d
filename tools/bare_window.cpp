// The yardsticks of the start-up benchmark: a bare Qt Widgets program linking
// the client's Qt modules, showing one label in a window of the host's size.
// Built twice, once with the attribute the host sets before QApplication
// (BARE_WINDOW_SHARES_GL_CONTEXTS), as that alone costs start-up time and memory.

#include "engine/painted_screen_log.h"

#include <QApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
#ifdef BARE_WINDOW_SHARES_GL_CONTEXTS
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
    QApplication app(argc, argv);
    // Touch each module so the linker keeps it, as the client does.
    QNetworkAccessManager network;
    QSvgRenderer svg;
    QSvgWidget unused;
    Q_UNUSED(svg);
    QWidget window;
    // Its one screen stands for both of the client's.
    engine::logPaintedScreens(window, {{"splash", "QLabel"}, {"sign-in", "QLabel"}});
    window.setWindowTitle(QStringLiteral("bare"));
    window.setGeometry(60, 40, 1180, 760);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("تارول"), &window), 0, Qt::AlignCenter);
    window.show();
    return app.exec();
}
