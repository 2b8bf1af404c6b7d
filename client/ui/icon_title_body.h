#pragma once

#include "app_tokens.h"
#include "icons.h"
#include "tone.h"

#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace tarovel {

class IconBox;
class KitLabel;

// How a line of IconTitleBody is laid out.
enum class LineDirection {
    // The body's own direction.
    page,
    // A left-to-right text (a Latin server name) reads left to right, so a cut
    // one ends in its ellipsis; it still sits at the body's start.
    byText,
    // Always left to right (addresses, handles, numbers): a short line hugs the
    // body's start, a long one takes the whole width and wraps flush left.
    leftToRight,
};

// The figures and choices of one use; the defaults are the kit's.
struct IconTitleBodyStyle
{
    int iconSide = tokens::iconTitleBody::iconSide;
    // 0 = the box's own.
    qreal iconRadius = 0;
    // 0 = half the side.
    qreal iconGlyph = 0;
    Qt::Alignment iconAlignment = Qt::AlignVCenter;
    int iconGap = tokens::iconTitleBody::iconGap;
    // Empty = the texts' column takes the row's whole height.
    Qt::Alignment textAlignment = Qt::AlignVCenter;
    TextStyle title = tokens::iconTitleBody::title;
    PaletteColor titleColor = paletteSlot(&AppPalette::text);
    // 0 = as many lines as it wraps to.
    int titleLines = 0;
    LineDirection titleDirection = LineDirection::page;
    int subtitleGap = 0;
    TextStyle subtitle = tokens::iconTitleBody::subtitle;
    qreal subtitleLineHeight = tokens::iconTitleBody::lineHeight;
    PaletteColor subtitleColor = paletteSlot(&AppPalette::textMuted);
    int subtitleLines = 0;
    LineDirection subtitleDirection = LineDirection::page;
    int badgeGap = tokens::iconTitleBody::badgeGap;
    int badgeRunGap = tokens::iconTitleBody::badgeRunGap;
};

// A card's body: an icon box at the start beside a title over a subtitle,
// with optional lines under them and widgets at the row's end. Assistive
// tools read the title as its name and the subtitle as its description.
class IconTitleBody : public QWidget
{
    Q_OBJECT
public:
    IconTitleBody(const IconTitleBodyStyle &style, Icon icon, const QString &title, QWidget *parent = nullptr);

    IconBox *iconBox() const { return m_icon; }
    KitLabel *titleLabel() const { return m_title; }
    // Null until a subtitle is set, even an empty one: a body that never sets
    // one has no line for it, nor its gap.
    KitLabel *subtitleLabel() const { return m_subtitle; }

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    QString title() const;
    QString subtitle() const;

    // Takes ownership; replaces (and deletes) the previous one. Beside the
    // title while both fit on its line, else on a line of its own under it.
    void setTitleBadge(QWidget *badge);
    // Takes ownership. Under the texts in their column.
    void addLine(QWidget *line, int gapAbove);
    // Takes ownership. At the row's end after what is there, centred on the row.
    void addTrailing(QWidget *widget, int gapBefore);

protected:
    void changeEvent(QEvent *event) override;

private:
    class TitleRun;

    void textsChanged();
    void insertLine(int index, KitLabel *label, LineDirection direction);
    void applyDirection(KitLabel *label, LineDirection direction);

    IconTitleBodyStyle m_style;
    QHBoxLayout *m_row;
    QVBoxLayout *m_texts;
    QWidget *m_column;
    IconBox *m_icon;
    KitLabel *m_title;
    KitLabel *m_subtitle = nullptr;
    TitleRun *m_run = nullptr;
};

} // namespace tarovel
