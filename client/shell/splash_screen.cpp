/*
 * Shows a softly pulsing logo over the title, a spinner, an optional status line and an optional
 * sign-out button. The layout places everything, but the logo is drawn by paintEvent() at the
 * place that the empty m_logoSlot reserves. m_pulse supplies a rising and falling value, pulse()
 * eases it, and each step repaints the area around the logo. Hiding the screen pauses the
 * animation and showing it resumes it. The button exists from the start and appears once
 * setSignOut() is given a function, which the signOut() coroutine then runs.
 */
#include "splash_screen.h"

#include "client/core/start_detached.h"
#include "client/ui/app_palette.h"
#include "client/ui/app_tokens.h"
#include "client/ui/kit_label.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/panel_button.h"
#include "client/ui/shadow_cache.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

Q_LOGGING_CATEGORY(lcSplash, "tarovel.shell.splash")

namespace tarovel {

namespace {

namespace st = tokens::splash;

constexpr int kCircleSize = st::logoSize + 2 * st::logoInset;
// Each pair is a start and a span over the eased pulse t. The scale is 0.92 + 0.12 * t, so it runs
// from 0.92 to 1.04 and is 0.98 halfway.
constexpr qreal kScaleFrom = 0.92;
constexpr qreal kScaleSpan = 0.12;
// The glow's opacity runs from 0.18 to 0.40 in the same way.
constexpr qreal kGlowOpacityFrom = 0.18;
constexpr qreal kGlowOpacitySpan = 0.22;
constexpr QRgb kGlowColour = 0x6C35F2;
constexpr QRgb kDarkTitleFrom = 0x9D7BFF;
constexpr QRgb kDarkTitleTo = 0xD8CBFF;

const QString &productName()
{
    static const QString name = QStringLiteral("تارول");
    return name;
}

// The product name painted with the brand gradient, or a lighter one on dark
// backgrounds where the deep brand stops would sink.
class GradientTitle : public QWidget
{
public:
    explicit GradientTitle(QWidget *parent) : QWidget(parent)
    {
        setFont(KitLabel::kitFont(st::title));
        setAccessibleName(productName());
        // Fixed in both directions, so the layout keeps the widget at its size hint.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(productName()) + st::titleSlack, metrics.height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font());
        const QRectF box = QRectF(rect());
        // The gradient spans the text's own bounds, not the widget's padding.
        const QRectF inked = p.boundingRect(box, Qt::AlignCenter, productName());
        QLinearGradient gradient;
        if (AppPalette::current().isDark) {
            // From the top right to the bottom left, so the first colour falls where a
            // right-to-left word begins.
            gradient = QLinearGradient(inked.topRight(), inked.bottomLeft());
            gradient.setColorAt(0, QColor::fromRgb(kDarkTitleFrom));
            gradient.setColorAt(1, QColor::fromRgb(kDarkTitleTo));
            gradient.setSpread(QGradient::PadSpread);
        } else {
            gradient = AppPalette::brandGradient().across(inked);
        }
        // Text is drawn with the pen, so the gradient goes in as the pen's brush.
        p.setPen(QPen(QBrush(gradient), 1));
        p.drawText(box, Qt::AlignCenter, productName());
    }
};

QPixmap logoPixmap()
{
    // Loaded at the first call and then shared. A QPixmap needs the running GUI application, so it
    // cannot be a global built before main().
    static const QPixmap logo(QStringLiteral(":/img/logo.png"));
    return logo;
}

} // namespace

SplashScreen::SplashScreen(std::optional<QString> status, QWidget *parent)
    : QWidget(parent)
    , m_pulse(new QVariantAnimation(this))
    , m_curve(QEasingCurve::BezierSpline)
{
    // paintEvent() fills the background itself.
    setAutoFillBackground(false);
    // cubic-bezier(0.42, 0, 0.58, 1); Qt's InOutCubic is a different curve.
    m_curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));

    // Paints nothing itself: it holds the logo's place in the layout and gives it an accessible
    // name.
    m_logoSlot = new QWidget(this);
    m_logoSlot->setFixedSize(kCircleSize, kCircleSize);
    m_logoSlot->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_logoSlot->setAccessibleName(productName());
    m_title = new GradientTitle(this);
    auto *ring = new LoadingSpinner(this);
    ring->setDiameter(st::ringSize);
    ring->setStrokeWidth(st::ringStroke);
    ring->setFixedSize(st::ringSize, st::ringSize);
    m_ring = ring;
    m_statusLabel = makeKitLabel(QString(), st::status, this, &AppPalette::textMuted);
    m_statusLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(st::padding, st::padding, st::padding, st::padding);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(m_logoSlot, 0, Qt::AlignHCenter);
    column->addSpacing(st::titleGap);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    column->addSpacing(st::ringGap);
    column->addWidget(m_ring, 0, Qt::AlignHCenter);
    // The gap belongs to the status line, so without one nothing stands under the ring.
    m_statusRow = new QVBoxLayout;
    m_statusRow->setContentsMargins(0, st::statusGap, 0, 0);
    m_statusRow->addWidget(m_statusLabel);
    column->addLayout(m_statusRow);
    m_signOutButton = new PanelButton(signOutText, PanelButtonVariant::ghost, PanelButtonSize::sm, this);
    m_signOutButton->setObjectName(QStringLiteral("signOutButton"));
    m_signOutButton->setIcon(Icon::logout);
    m_signOutButton->setAction([this] { startDetached(signOut(), lcSplash, "signing out from the splash"); });
    m_signOutButton->hide();
    m_signOutRow = new QVBoxLayout;
    m_signOutRow->setContentsMargins(0, 0, 0, 0);
    m_signOutRow->addWidget(m_signOutButton, 0, Qt::AlignHCenter);
    column->addLayout(m_signOutRow);
    column->addStretch(1);

    // Forward 0 -> 1 in 1.1 s, back to 0 in 1.1 s, for as long as the screen lives.
    m_pulse->setDuration(2 * kPulseMs);
    m_pulse->setStartValue(0.0);
    m_pulse->setKeyValueAt(0.5, 1.0);
    m_pulse->setEndValue(0.0);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this] {
        // The glow and the enlarged disc reach past the slot, so the area is widened by a full
        // circle on each side, to three times its width and height. The rest of the screen is left
        // out of the repaint.
        update(m_logoSlot->geometry().adjusted(-kCircleSize, -kCircleSize, kCircleSize, kCircleSize));
    });
    m_pulse->start();

    // Comes last, because it works on the label and the row made above.
    setStatus(std::move(status));
}

SplashScreen::~SplashScreen() = default;

// No status and an empty one are treated alike: both hide the line and its gap.
void SplashScreen::setStatus(std::optional<QString> status)
{
    m_status = std::move(status);
    const bool shown = m_status.has_value() && !m_status->isEmpty();
    m_statusLabel->setText(shown ? *m_status : QString());
    // A hidden label takes no room; its gap goes with it.
    m_statusRow->setContentsMargins(0, shown ? st::statusGap : 0, 0, 0);
    m_statusLabel->setVisible(shown);
}

// An empty function takes the button away again, together with the gap above it.
void SplashScreen::setSignOut(SignOutFn signOut)
{
    m_signOut = std::move(signOut);
    const bool shown = static_cast<bool>(m_signOut);
    m_signOutRow->setContentsMargins(0, shown ? st::signOutGap : 0, 0, 0);
    m_signOutButton->setVisible(shown);
}

// Runs the given function with the button in its loading state, and passes a failure on to the
// caller only after the button has been restored, so that the user can try again.
QCoro::Task<> SplashScreen::signOut()
{
    // The loading state doubles as the guard: a second start while the first is still waiting
    // returns at once.
    if (!m_signOut || m_signOutButton->isLoading())
        co_return;
    // The screen may be destroyed during the wait below, and this pointer then turns null.
    QPointer self(this);
    // A copy: the splash goes as soon as the session has ended.
    const SignOutFn signOut = m_signOut;
    m_signOutButton->setLoading(true);
    std::exception_ptr failure;
    try {
        co_await signOut();
    } catch (...) {
        // Kept rather than rethrown here, so success and failure share the clean-up that follows.
        failure = std::current_exception();
    }
    // Once the screen is gone its members must not be touched; what follows uses only the
    // coroutine's own locals.
    if (self)
        m_signOutButton->setLoading(false);
    if (failure)
        std::rethrow_exception(failure);
}

qreal SplashScreen::pulseValue() const
{
    return m_pulse->currentValue().toReal();
}

// The curve is applied to the value and not to the time, so the way down mirrors the way up. A
// quarter into the loop, after 0.55 s, the raw value is 0.5, which this symmetrical curve leaves
// at 0.5.
qreal SplashScreen::pulse() const
{
    return m_curve.valueForProgress(std::clamp(pulseValue(), 0.0, 1.0));
}

bool SplashScreen::isPulsing() const
{
    return m_pulse->state() == QAbstractAnimation::Running;
}

// The slot's place in the layout; the pulse's scaling is not included.
QRect SplashScreen::logoRect() const
{
    return m_logoSlot->geometry();
}

QRect SplashScreen::titleRect() const
{
    return m_title->geometry();
}

QRect SplashScreen::ringRect() const
{
    return m_ring->geometry();
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter p(this);
    // Filled before the painter is scaled, so the background covers the whole widget at every step
    // of the pulse.
    p.fillRect(rect(), palette.background);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    const qreal t = pulse();
    const QRectF circle = QRectF(m_logoSlot->geometry());
    const qreal scale = kScaleFrom + kScaleSpan * t;
    // Moving the centre to the origin, scaling and moving back makes the logo grow around its own
    // centre. Scaling alone would also shift it away from the widget's top left corner.
    p.translate(circle.center());
    p.scale(scale, scale);
    p.translate(-circle.center());

    // Opaque glow faded by the painter, blur in whole pixels: one cached
    // picture per pixel of blur instead of one per frame.
    const BoxShadow glow{QColor::fromRgb(kGlowColour), QPointF(0, 0),
                         std::round(st::glowBlurFrom + st::glowBlurSpan * t), st::glowSpread};
    p.setOpacity(kGlowOpacityFrom + kGlowOpacitySpan * t);
    ShadowCache::paint(p, circle, kCircleSize / 2.0, glow);
    // Opacity stays set on the painter, so without this the disc and the logo would fade along
    // with the glow. They are painted after it and cover its middle.
    p.setOpacity(1);

    QPainterPath disc;
    disc.addEllipse(circle);
    p.fillPath(disc, palette.surface);
    // Taking the inset off the circle again leaves a box of exactly logoSize, before scaling.
    const QRectF logo = circle.adjusted(st::logoInset, st::logoInset, -st::logoInset, -st::logoInset);
    p.drawPixmap(logo, logoPixmap(), QRectF(logoPixmap().rect()));
}

// The constructor has already started the pulse, so a first show finds it running; only a pause
// made by hideEvent() is undone here.
void SplashScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_pulse->state() == QAbstractAnimation::Paused)
        m_pulse->resume();
}

void SplashScreen::hideEvent(QHideEvent *event)
{
    // Nobody sees a hidden splash; the pulse picks up where it was.
    if (m_pulse->state() == QAbstractAnimation::Running)
        m_pulse->pause();
    QWidget::hideEvent(event);
}

void SplashScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The root re-themes the application; every part reads the palette as it paints.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
}

} // namespace tarovel
