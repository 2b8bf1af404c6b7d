#pragma once

#include "client/proxy/latency.h"
#include "client/ui/tone.h"

#include <QString>
#include <QWidget>

namespace tarovel {

class LoadingSpinner;
class StatusBadge;

// One route's latency on the proxy page: the figure in a toned badge, "no
// answer", a small ring while the run has not reached the route yet, or a
// dash when it was not measured.
class ProxyPingBadge : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSlowFromMs = 300;
    static constexpr int kVerySlowFromMs = 800;

    explicit ProxyPingBadge(QWidget *parent = nullptr);

    // Touches nothing when the route's look stays the same.
    void setReading(const PingResults &results, const QString &key, bool runGoing);

    bool showsRing() const { return m_reading.look == Look::ring; }
    StatusBadge *badge() const { return m_badge; }

    // Persian digits, grouped, then " ms".
    static QString latencyText(int ms);
    static Tone latencyTone(int ms);

private:
    enum class Look { notMeasured, ring, noAnswer, figure };
    struct Reading
    {
        Look look = Look::notMeasured;
        int ms = 0;
        bool operator==(const Reading &) const = default;
    };

    void applyReading(Reading reading);

    StatusBadge *m_badge;
    LoadingSpinner *m_ring;
    Reading m_reading;
};

} // namespace tarovel
