/*
 * Sets up the window's theme, layers and first page, and cross-fades when the theme changes. The
 * controller's two signals drive this in order: aboutToChange takes a picture of the window, then
 * changed applies the new theme and lays that picture on top to fade away. The picture waits in
 * m_oldLook between the two.
 */
#include "panel_app.h"

#include "client/ui/app_palette.h"
#include "client/ui/app_theme.h"
#include "client/ui/theme_controller.h"
#include "client/ui/window_layers.h"

#include <QApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QVariantAnimation>

namespace tarovel {

namespace {

// The old look painted over the new one, fading out: the theme change animation.
class FadeOverlay : public QWidget
{
public:
    FadeOverlay(const QPixmap &pixmap, QWidget *parent) : QWidget(parent), m_pixmap(pixmap)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The size is taken once, and paintEvent stretches the picture over whatever rect the
        // overlay has.
        setGeometry(parent->rect());
        auto *fade = new QVariantAnimation(this);
        fade->setDuration(PanelApp::kThemeChangeMs);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_opacity = v.toReal();
            update();
        });
        // The overlay removes itself: opacity runs evenly from 1 to 0, so it is 0.75 after 50 of
        // the 200 ms, and the widget is deleted at the end. Nobody else keeps a pointer to it.
        connect(fade, &QVariantAnimation::finished, this, &QObject::deleteLater);
        raise();
        show();
        fade->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(rect(), m_pixmap);
    }

private:
    QPixmap m_pixmap;
    qreal m_opacity = 1.0;
};

} // namespace

PanelApp::PanelApp(AuthController &auth, ThemeController &theme, QWidget *titleBar, HomeGate::Builders builders,
                   QWidget *parent)
    : QWidget(parent), m_theme(theme)
{
    setWindowTitle(QStringLiteral("پنل اشتراکی تارول"));
    setLayoutDirection(Qt::RightToLeft);
    // Applied before the layers and the gate are created, so they start out in the right theme.
    applyTheme();

    m_layers = new WindowLayers(this);
    if (titleBar)
        m_layers->setTitleBar(titleBar);
    m_gate = new HomeGate(auth, std::move(builders));
    m_layers->pushPage(m_gate);

    connect(&m_theme, &ThemeController::aboutToChange, this, &PanelApp::captureOldLook);
    connect(&m_theme, &ThemeController::changed, this, [this] {
        applyTheme();
        fadeFromOldLook();
    });
}

void PanelApp::applyTheme()
{
    const Brightness brightness = AppPalette::current().isDark ? Brightness::dark : Brightness::light;
    // Setting the same style sheet again would re-polish every widget for nothing.
    if (m_applied == brightness)
        return;
    m_applied = brightness;
    const AppTheme theme = buildAppTheme(brightness);
    QApplication::setPalette(theme.palette);
    qApp->setStyleSheet(theme.styleSheet);
    QApplication::setFont(theme.font);
    update();
}

void PanelApp::captureOldLook()
{
    // A hidden or empty window has nothing to fade from; m_oldLook then stays null and
    // fadeFromOldLook does nothing. The grab includes child widgets, so a change in mid-fade
    // starts from the blend on screen.
    if (isVisible() && width() > 0 && height() > 0)
        m_oldLook = grab();
}

void PanelApp::fadeFromOldLook()
{
    if (m_oldLook.isNull())
        return;
    new FadeOverlay(m_oldLook, this);
    // Dropped so that a later change without a capture can't replay an outdated picture. The
    // overlay holds its own copy.
    m_oldLook = QPixmap();
}

void PanelApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages the layers, so each resize has to be passed on here.
    m_layers->setGeometry(rect());
}

} // namespace tarovel
