#include "meter_bar.h"

#include "app_palette.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

#include <algorithm>

namespace tarovel {

namespace {

// A progress bar for assistive tools, whose value reads as the bar's text
// rather than as a bare number.
class MeterBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit MeterBarAccessible(MeterBar *bar)
        : QAccessibleWidget(bar, QAccessible::ProgressBar)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return bar()->valueText();
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return bar()->fraction(); }
    void setCurrentValue(const QVariant &) override {}
    QVariant maximumValue() const override { return 1.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 0.0; }

private:
    MeterBar *bar() const { return static_cast<MeterBar *>(widget()); }
};

QAccessibleInterface *meterBarAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(MeterBar::staticMetaObject.className()) && object && object->isWidgetType())
        return new MeterBarAccessible(static_cast<MeterBar *>(object));
    return nullptr;
}

} // namespace

MeterBar::MeterBar(int height, PaletteColor fill, QWidget *parent)
    : QWidget(parent)
    , m_height(height)
    , m_fill(std::move(fill))
{
    static const bool installed = [] {
        QAccessible::installFactory(meterBarAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MeterBar::setFraction(qreal fraction)
{
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (fraction == m_fraction)
        return;
    m_fraction = fraction;
    update();
    QAccessibleValueChangeEvent event(this, m_fraction);
    QAccessible::updateAccessibility(&event);
}

void MeterBar::setValueText(const QString &text)
{
    m_valueText = text;
}

void MeterBar::setFillColor(PaletteColor fill)
{
    m_fill = std::move(fill);
    update();
}

void MeterBar::setBrandFill(bool brand)
{
    m_brandFill = brand;
    update();
}

QSize MeterBar::sizeHint() const
{
    return QSize(m_height * 4, m_height);
}

QSize MeterBar::minimumSizeHint() const
{
    return QSize(m_height, m_height);
}

void MeterBar::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF track(rect());
    const qreal round = track.height() / 2;
    p.setBrush(palette.track);
    p.drawRoundedRect(track, round, round);

    const qreal filled = track.width() * m_fraction;
    if (filled <= 0)
        return;
    QRectF bar(0, 0, filled, track.height());
    if (isRightToLeft())
        bar.moveRight(track.right());
    if (m_brandFill)
        p.setBrush(AppPalette::brandGradient().across(bar));
    else
        p.setBrush(m_fill ? m_fill(palette) : palette.accent);
    p.drawRoundedRect(bar, std::min(round, filled / 2), round);
}

} // namespace tarovel
