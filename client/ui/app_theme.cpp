#include "app_theme.h"

#include "app_fonts.h"

#include <utility>

namespace tarovel {

namespace {

constexpr int kSelectionAlpha = 56; // 22 %

QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

QPalette buildPalette(const AppPalette &p)
{
    const QColor white = QColor::fromRgb(0xFFFFFF);
    const QColor tooltipBox = p.isDark ? white : QColor::fromRgb(0x1C1726);
    const QColor tooltipText = p.isDark ? QColor::fromRgb(0x1C1726) : white;

    QPalette palette;
    palette.setColor(QPalette::All, QPalette::Window, p.background);
    palette.setColor(QPalette::All, QPalette::WindowText, p.text);
    palette.setColor(QPalette::All, QPalette::Base, p.surface);
    palette.setColor(QPalette::All, QPalette::AlternateBase, p.surfaceMuted);
    palette.setColor(QPalette::All, QPalette::Text, p.text);
    palette.setColor(QPalette::All, QPalette::PlaceholderText, p.textMuted);
    palette.setColor(QPalette::All, QPalette::Button, p.surface);
    palette.setColor(QPalette::All, QPalette::ButtonText, p.text);
    palette.setColor(QPalette::All, QPalette::BrightText, white);
    palette.setColor(QPalette::All, QPalette::ToolTipBase, tooltipBox);
    palette.setColor(QPalette::All, QPalette::ToolTipText, tooltipText);
    palette.setColor(QPalette::All, QPalette::Highlight, withAlpha(p.accent, kSelectionAlpha));
    palette.setColor(QPalette::All, QPalette::HighlightedText, p.text);
    palette.setColor(QPalette::All, QPalette::Link, p.accent);
    palette.setColor(QPalette::All, QPalette::LinkVisited, p.accentDeep);
    palette.setColor(QPalette::All, QPalette::Light, p.surface);
    palette.setColor(QPalette::All, QPalette::Midlight, p.divider);
    palette.setColor(QPalette::All, QPalette::Mid, p.outline);
    palette.setColor(QPalette::All, QPalette::Dark, p.outline);
    palette.setColor(QPalette::All, QPalette::Shadow, QColor(Qt::black));

    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, p.textFaint);
    return palette;
}

QString buildStyleSheet(const AppPalette &p)
{
    const QColor white = QColor::fromRgb(0xFFFFFF);
    const QColor tooltipBox = p.isDark ? white : QColor::fromRgb(0x1C1726);
    const QColor tooltipText = p.isDark ? QColor::fromRgb(0x1C1726) : white;

    // Named tokens rather than %n: QString::arg renumbers unused placeholders.
    QString sheet = QStringLiteral(R"(
QLineEdit {
    background-color: @surfaceMuted@;
    color: @text@;
    border: 1.5px solid @divider@; /* QSS rounds to whole pixels (2 px here) */
    border-radius: 16px;
    padding: 14px 16px;
}
QLineEdit:focus { border-color: @accent@; }
QLineEdit[error="true"] { border-color: @danger@; }
QLineEdit:disabled { color: @textFaint@; border-color: @divider@; }
QLineEdit, QTextEdit, QPlainTextEdit { selection-background-color: @selection@; selection-color: @text@; }
QMenu {
    background-color: @surface@;
    color: @text@;
    border: 1px solid @divider@;
    padding: 6px 0px;
}
QMenu::item { padding: 8px 16px; background-color: transparent; }
QMenu::item:selected { background-color: @accentSoft@; color: @accentDeep@; }
QMenu::item:disabled { color: @textFaint@; }
QMenu::separator { height: 1px; background-color: @divider@; margin: 4px 0px; }
QToolTip {
    background-color: @tooltipBox@;
    color: @tooltipText@;
    border: none;
    border-radius: 10px;
    padding: 6px 10px;
    font-size: 12px;
}
QScrollBar:vertical { background-color: transparent; width: 10px; margin: 0px; }
QScrollBar:horizontal { background-color: transparent; height: 10px; margin: 0px; }
QScrollBar::handle:vertical { background-color: @outline@; border-radius: 3px; min-height: 32px; margin: 2px; }
QScrollBar::handle:horizontal { background-color: @outline@; border-radius: 3px; min-width: 32px; margin: 2px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }
QScrollBar::add-page, QScrollBar::sub-page { background-color: transparent; }
)");

    const std::pair<const char *, QColor> tokens[] = {
        {"@surface@", p.surface},
        {"@surfaceMuted@", p.surfaceMuted},
        {"@text@", p.text},
        {"@textFaint@", p.textFaint},
        {"@divider@", p.divider},
        {"@outline@", p.outline},
        {"@accent@", p.accent},
        {"@accentSoft@", p.accentSoft},
        {"@accentDeep@", p.accentDeep},
        {"@danger@", p.danger},
        {"@selection@", withAlpha(p.accent, kSelectionAlpha)},
        {"@tooltipBox@", tooltipBox},
        {"@tooltipText@", tooltipText},
    };
    for (const auto &[token, colour] : tokens)
        sheet.replace(QLatin1String(token), qssColor(colour));
    return sheet;
}

} // namespace

QString qssColor(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(rgb.red()).arg(rgb.green()).arg(rgb.blue()).arg(rgb.alpha());
}

AppTheme buildAppTheme(Brightness brightness)
{
    const AppPalette &table = AppPalette::table(brightness);
    AppTheme theme;
    theme.brightness = brightness;
    theme.palette = buildPalette(table);
    theme.styleSheet = buildStyleSheet(table);
    theme.font = QFont(QString::fromLatin1(kAppFontFamily));
    return theme;
}

} // namespace tarovel
