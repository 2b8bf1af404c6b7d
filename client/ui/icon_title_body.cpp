#include "icon_title_body.h"

#include "icon_box.h"
#include "kit_label.h"
#include "make_kit_label.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace tarovel {

namespace {

// The texts are painted, so assistive tools get them from here: read when
// asked, so a card that sets a label's text directly is read out right too.
// A name or description set on the body itself wins.
class IconTitleBodyAccessible : public QAccessibleWidget
{
public:
    explicit IconTitleBodyAccessible(IconTitleBody *body)
        : QAccessibleWidget(body)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        const auto *body = static_cast<const IconTitleBody *>(widget());
        if (t == QAccessible::Name && body->accessibleName().isEmpty())
            return body->title();
        if (t == QAccessible::Description && body->accessibleDescription().isEmpty())
            return body->subtitle();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *iconTitleBodyFactory(const QString &, QObject *object)
{
    if (auto *body = qobject_cast<IconTitleBody *>(object))
        return new IconTitleBodyAccessible(body);
    return nullptr;
}

} // namespace

// The title followed by the badge on the same line when both fit, else the
// badge on a line of its own below the (possibly wrapped) title.
class IconTitleBody::TitleRun : public QWidget
{
public:
    TitleRun(int badgeGap, int runGap, QWidget *parent)
        : QWidget(parent)
        , m_badgeGap(badgeGap)
        , m_runGap(runGap)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setTitle(KitLabel *title)
    {
        m_title = title;
        m_title->setParent(this);
        m_title->show();
    }

    void setBadge(QWidget *badge)
    {
        delete m_badge;
        m_badge = badge;
        if (m_badge) {
            m_badge->setParent(this);
            m_badge->show();
        }
        updateGeometry();
        arrange(width(), true);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }

    QSize sizeHint() const override
    {
        int width = m_title->sizeHint().width();
        if (m_badge)
            width += m_badgeGap + m_badge->sizeHint().width();
        return {width, heightForWidth(width)};
    }

    QSize minimumSizeHint() const override
    {
        int width = m_title->minimumSizeHint().width();
        if (m_badge)
            width = std::max(width, m_badge->minimumSizeHint().width());
        return {width, 0};
    }

protected:
    void resizeEvent(QResizeEvent *) override { arrange(width(), true); }

    bool event(QEvent *event) override
    {
        // No layout of its own: a new title text asks its parent to place it again.
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            arrange(width(), true);
        }
        return QWidget::event(event);
    }

private:
    int arrange(int width, bool apply) const
    {
        const int titleWidth = std::min(m_title->sizeHint().width(), width);
        const int titleHeight = m_title->heightForWidth(titleWidth);
        const auto place = [&](QWidget *w, int x, int y, int wide, int high) {
            if (!apply)
                return;
            w->setGeometry(isRightToLeft() ? width - x - wide : x, y, wide, high);
        };
        if (!m_badge) {
            place(m_title, 0, 0, titleWidth, titleHeight);
            return titleHeight;
        }
        const QSize badge(std::min(m_badge->sizeHint().width(), width), m_badge->sizeHint().height());
        if (titleWidth + m_badgeGap + badge.width() <= width) {
            const int run = std::max(titleHeight, badge.height());
            place(m_title, 0, (run - titleHeight) / 2, titleWidth, titleHeight);
            place(m_badge, titleWidth + m_badgeGap, (run - badge.height()) / 2, badge.width(), badge.height());
            return run;
        }
        place(m_title, 0, 0, titleWidth, titleHeight);
        place(m_badge, 0, titleHeight + m_runGap, badge.width(), badge.height());
        return titleHeight + m_runGap + badge.height();
    }

    KitLabel *m_title = nullptr;
    QWidget *m_badge = nullptr;
    int m_badgeGap;
    int m_runGap;
};

IconTitleBody::IconTitleBody(const IconTitleBodyStyle &style, Icon icon, const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_style(style)
    , m_row(new QHBoxLayout(this))
    , m_icon(new IconBox(icon, style.iconSide, this))
{
    static const bool accessible = [] {
        QAccessible::installFactory(iconTitleBodyFactory);
        return true;
    }();
    Q_UNUSED(accessible);

    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    if (style.iconRadius > 0)
        m_icon->setCornerRadius(style.iconRadius);
    if (style.iconGlyph > 0)
        m_icon->setGlyphSize(style.iconGlyph);
    m_row->addWidget(m_icon, 0, style.iconAlignment);
    m_row->addSpacing(style.iconGap);

    // A widget rather than a nested layout: the row centres it by its height
    // for the width, so a text on two lines keeps both.
    m_column = new QWidget(this);
    m_texts = new QVBoxLayout(m_column);
    m_texts->setContentsMargins(0, 0, 0, 0);
    m_texts->setSpacing(0);
    m_title = makeKitLabel(title, style.title, m_column, style.titleColor);
    m_title->setMaxLines(style.titleLines);
    insertLine(0, m_title, style.titleDirection);
    applyDirection(m_title, style.titleDirection);
    m_row->addWidget(m_column, 1, style.textAlignment);
}

void IconTitleBody::setTitle(const QString &title)
{
    m_title->setText(title);
    applyDirection(m_title, m_style.titleDirection);
    textsChanged();
}

void IconTitleBody::setSubtitle(const QString &subtitle)
{
    if (m_subtitle) {
        m_subtitle->setText(subtitle);
    } else {
        m_subtitle = makeKitLabel(subtitle, m_style.subtitle, m_column, m_style.subtitleColor);
        m_subtitle->setLineHeight(m_style.subtitleLineHeight);
        m_subtitle->setMaxLines(m_style.subtitleLines);
        // Right under the title, before any line added since.
        int at = 1;
        if (m_style.subtitleGap > 0)
            m_texts->insertSpacing(at++, m_style.subtitleGap);
        insertLine(at, m_subtitle, m_style.subtitleDirection);
    }
    applyDirection(m_subtitle, m_style.subtitleDirection);
    textsChanged();
}

QString IconTitleBody::title() const
{
    return m_title->text();
}

QString IconTitleBody::subtitle() const
{
    return m_subtitle ? m_subtitle->text() : QString();
}

void IconTitleBody::setTitleBadge(QWidget *badge)
{
    if (!m_run) {
        // The run takes the title's place first, then the title itself.
        m_run = new TitleRun(m_style.badgeGap, m_style.badgeRunGap, m_column);
        delete m_texts->replaceWidget(m_title, m_run);
        m_run->setTitle(m_title);
    }
    m_run->setBadge(badge);
}

void IconTitleBody::addLine(QWidget *line, int gapAbove)
{
    if (gapAbove > 0)
        m_texts->addSpacing(gapAbove);
    m_texts->addWidget(line);
}

void IconTitleBody::addTrailing(QWidget *widget, int gapBefore)
{
    if (gapBefore > 0)
        m_row->addSpacing(gapBefore);
    m_row->addWidget(widget, 0, Qt::AlignVCenter);
}

void IconTitleBody::changeEvent(QEvent *event)
{
    // A left-to-right line keeps to the body's start, which has just moved.
    if (event->type() == QEvent::LayoutDirectionChange) {
        applyDirection(m_title, m_style.titleDirection);
        if (m_subtitle)
            applyDirection(m_subtitle, m_style.subtitleDirection);
    }
    QWidget::changeEvent(event);
}

void IconTitleBody::textsChanged()
{
    // A label's own change reaches the layout it sits in; the cached sizes of
    // the widgets between it and the row are dropped here, even while hidden.
    if (m_run)
        m_run->updateGeometry();
    m_column->updateGeometry();
}

void IconTitleBody::insertLine(int index, KitLabel *label, LineDirection direction)
{
    if (direction != LineDirection::leftToRight) {
        m_texts->insertWidget(index, label);
        return;
    }
    // A short line hugs its text at the start of the column; a longer one
    // takes the whole width and wraps. (An alignment flag on the label would
    // follow its own left-to-right direction.)
    auto *line = new QHBoxLayout;
    line->setSpacing(0);
    line->addWidget(label);
    line->addStretch(1);
    m_texts->insertLayout(index, line);
}

void IconTitleBody::applyDirection(KitLabel *label, LineDirection direction)
{
    const bool leftToRight = direction == LineDirection::leftToRight
                             || (direction == LineDirection::byText && !label->text().isRightToLeft());
    if (!leftToRight) {
        label->unsetLayoutDirection();
        label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
        return;
    }
    label->setLayoutDirection(Qt::LeftToRight);
    // Flush left, unless only its letters make it left to right: then it keeps
    // to the body's start like the lines around it.
    Qt::Alignment side = Qt::AlignLeft;
    if (direction == LineDirection::byText && isRightToLeft())
        side = Qt::AlignRight;
    label->setAlignment(side | Qt::AlignAbsolute | Qt::AlignTop);
}

} // namespace tarovel
