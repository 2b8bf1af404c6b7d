/*
 * Switches one leading button between a menu form and a back form, with m_back as the only record
 * of which is shown. The constructor builds the menu form, showSecondary() takes its glyph away
 * and showMain() makes a new one. So m_menuGlyph points to a glyph only while m_back is false, and
 * both the dot and the tap depend on that pairing.
 */
#include "shell_app_bar.h"

#include "client/ui/app_palette.h"
#include "client/ui/app_tokens.h"
#include "client/ui/icon_action.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_kit_label.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tarovel {

namespace {

namespace st = tokens::shellAppBar;

// The menu glyph in the text colour, with the danger dot at its top corner
// while gifts, invitations or announcements wait.
class MenuGlyph : public QWidget
{
public:
    explicit MenuGlyph(QWidget *parent = nullptr) : QWidget(parent)
    {
        // The padding on all four sides leaves room for the dot at the corner, beside the icon's
        // own box.
        const int side = int(st::menuIconPx) + 2 * st::menuIconPad;
        setFixedSize(side, side);
    }

    void setDot(bool dot)
    {
        m_dot = dot;
        update();
    }
    bool dot() const { return m_dot; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &p = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF glyph(st::menuIconPad, st::menuIconPad, st::menuIconPx, st::menuIconPx);
        Icons::paint(painter, Icon::menu, glyph, st::menuIconPx, p.text);
        if (!m_dot)
            return;
        // The dot sits at the trailing corner: the left edge in right to left, the right edge
        // otherwise.
        const qreal x = isRightToLeft() ? 0 : width() - st::dotPx;
        painter.setPen(QPen(p.surface, st::dotRing));
        painter.setBrush(p.danger);
        painter.drawEllipse(QRectF(x, 0, st::dotPx, st::dotPx));
    }

private:
    bool m_dot = false;
};

} // namespace

ShellAppBar::ShellAppBar(QWidget *parent)
    : AppBar(parent)
{
    setObjectName(QStringLiteral("shellAppBar"));
    setRowMargins(st::leadingInset, st::trailingSpace);
    QHBoxLayout *row = this->row();

    m_leading = new IconAction(Icon::menu, QStringLiteral("منو"));
    m_leading->setObjectName(QStringLiteral("appBarLeading"));
    // The phone layout's only way to the menu and back from a secondary section: the keyboard needs it too.
    m_leading->setTabStop(true);
    m_menuGlyph = new MenuGlyph;
    m_leading->setIconWidget(m_menuGlyph);
    // The action reads m_back at the moment of the tap, so it is set once and serves both forms.
    m_leading->setAction([this] {
        if (m_back)
            emit backTapped();
        else
            emit menuTapped();
    });
    row->addWidget(m_leading, 0, Qt::AlignVCenter);
    row->addSpacing(st::titleGap);

    m_title = makeKitLabel(QString(), st::title, nullptr);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    m_title->setMaxLines(2);
    m_title->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    row->addWidget(m_title, 1, Qt::AlignVCenter);
}

void ShellAppBar::showMain(const QString &title, bool menuDot)
{
    m_title->setText(title);
    // Only a return from the back form needs a new glyph; on a repeated call just the title and
    // the dot change.
    if (m_back) {
        m_back = false;
        m_menuGlyph = new MenuGlyph;
        m_leading->setIconWidget(m_menuGlyph);
        m_leading->setTooltipText(QStringLiteral("منو"));
    }
    // The member is a plain QWidget because MenuGlyph is local to this source. The cast holds
    // since m_back is false from here on.
    static_cast<MenuGlyph *>(m_menuGlyph)->setDot(menuDot);
}

void ShellAppBar::showSecondary(const QString &title)
{
    m_title->setText(title);
    // The title is set before this return, so going from one secondary section to another still
    // renames the bar.
    if (m_back)
        return;
    m_back = true;
    // The arrow points to the reading start: right in right to left.
    m_leading->setIconWidget(nullptr);
    // Cleared along with the icon widget, so that nothing reaches for a glyph the button no longer
    // shows.
    m_menuGlyph = nullptr;
    m_leading->setIcon(isRightToLeft() ? Icon::arrowForward : Icon::arrowBack);
    m_leading->setTooltipText(QStringLiteral("بازگشت"));
}

QString ShellAppBar::title() const
{
    return m_title->text();
}

bool ShellAppBar::showsMenuDot() const
{
    return !m_back && m_menuGlyph && static_cast<MenuGlyph *>(m_menuGlyph)->dot();
}

} // namespace tarovel
