#pragma once

#include "app_tokens.h"

#include <QPixmap>
#include <QWidget>

#include <optional>

namespace tarovel {

// A service's logo: its inline SVG when it has one that can be drawn, else a
// coloured tile with one or two letters of its name.
class ServiceLogo : public QWidget
{
    Q_OBJECT
public:
    // Bigger SVG texts are not parsed and give the letter tile.
    static constexpr qsizetype kMaxSvgBytes = 64 * 1024;

    explicit ServiceLogo(const QString &serviceKey = {}, const QString &displayName = {},
                         int size = tokens::serviceLogo::defaultSize, QWidget *parent = nullptr);

    // std::nullopt = no SVG text.
    void setSvg(const std::optional<QString> &svg);
    void setServiceKey(const QString &key);
    void setDisplayName(const QString &name);
    void setLogoSize(int size);
    int logoSize() const { return m_size; }

    // True when the current inputs show the letter tile (no SVG, or one that cannot be drawn).
    bool showsLetterTile() const;

    // Trimmed, it starts with "<svg" and ends with "</svg>", both case-sensitive.
    static bool isInlineSvg(const std::optional<QString> &svg);
    static QColor tileColor(const QString &serviceKey);
    // One user-perceived character under four, else two; "؟" for an empty name.
    static QString tileLetters(const QString &displayName);
    // The SVG drawn into a size x size square with currentColor set; a null
    // pixmap when it cannot be drawn. Cached per text, size, colour and ratio.
    static QPixmap renderSvg(const QString &svg, int size, const QColor &currentColor, qreal devicePixelRatio);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QString> m_svg;
    QString m_key;
    QString m_name;
    int m_size;
};

} // namespace tarovel
