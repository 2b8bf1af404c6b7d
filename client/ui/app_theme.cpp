/*
 * Turns one brightness into the look of the stock Qt widgets. buildAppTheme looks up the
 * AppPalette table once and hands it to buildPalette, which fills QPalette roles, and to
 * buildStyleSheet, which fills a QSS template with colours from the table and lengths from the
 * tokens. Both use the same selection alpha and inverted tooltip colours, so palette and sheet
 * have to be changed together. Nothing is applied here: the caller receives a finished AppTheme by
 * value.
 */
#include "app_theme.h"

#include "app_fonts.h"
#include "app_tokens.h"

#include <utility>

namespace tarovel {

namespace {

// On QColor's 0 to 255 scale: 56 / 255 is about 0.22. The palette's Highlight and the sheet's
// @selection@ both use it.
constexpr int kSelectionAlpha = 56; // 22 %

// Takes the colour by value, so the table's own entry keeps its alpha.
QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

// Maps the table onto QPalette roles. Every role is first set for all colour groups, then the
// disabled text roles are overridden.
QPalette buildPalette(const AppPalette &p)
{
    // fromRgb ignores the alpha byte and gives an opaque colour; fromRgba would read 0xFFFFFF as
    // fully transparent.
    const QColor white = QColor::fromRgb(0xFFFFFF);
    // Tooltips invert the theme: a white box with dark text on dark, a dark box with white text on
    // light.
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
    // The highlight is only a tint over the surface, so selected text keeps the normal text
    // colour.
    palette.setColor(QPalette::All, QPalette::Highlight, withAlpha(p.accent, kSelectionAlpha));
    palette.setColor(QPalette::All, QPalette::HighlightedText, p.text);
    palette.setColor(QPalette::All, QPalette::Link, p.accent);
    palette.setColor(QPalette::All, QPalette::LinkVisited, p.accentDeep);
    palette.setColor(QPalette::All, QPalette::Light, p.surface);
    palette.setColor(QPalette::All, QPalette::Midlight, p.divider);
    palette.setColor(QPalette::All, QPalette::Mid, p.outline);
    palette.setColor(QPalette::All, QPalette::Dark, p.outline);
    palette.setColor(QPalette::All, QPalette::Shadow, QColor(Qt::black));

    // Has to follow the assignments above: QPalette::All includes the Disabled group and would
    // overwrite these. PlaceholderText is not in the list and stays textMuted when disabled.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, p.textFaint);
    return palette;
}

// A length as style sheet text: 16 gives "16px", 1.5 gives "1.5px".
QString qssPx(qreal value)
{
    // QString::number ignores the locale, so the decimal separator is a point, as QSS needs. Its
    // six significant digits suit these small lengths; 1000000 would come out as "1e+06".
    return QString::number(value) + QLatin1String("px");
}

// Replaces each @name@ token in the template in two passes, colours and then lengths. A token
// missing from both tables would stay in the sheet as literal text, without an error, so a new one
// needs an entry below.
QString buildStyleSheet(const AppPalette &p)
{
    const QColor white = QColor::fromRgb(0xFFFFFF);
    // The same pair as in buildPalette; a change to one belongs in the other.
    const QColor tooltipBox = p.isDark ? white : QColor::fromRgb(0x1C1726);
    const QColor tooltipText = p.isDark ? QColor::fromRgb(0x1C1726) : white;

    // Named tokens rather than %n: QString::arg renumbers unused placeholders.
    QString sheet = QStringLiteral(R"(
QLineEdit {
    background-color: @surfaceMuted@;
    color: @text@;
    border: @fieldBorder@ solid @divider@; /* QSS rounds to whole pixels (2 px here) */
    border-radius: @fieldRadius@;
    padding: @fieldPadV@ @fieldPadH@;
}
QLineEdit[error="true"] { border-color: @danger@; }
QLineEdit:focus { border-color: @accent@; } /* after the error: the focus must show, the message says the rest */
QLineEdit:disabled { color: @textFaint@; border-color: @divider@; }
QLineEdit, QTextEdit, QPlainTextEdit { selection-background-color: @selection@; selection-color: @text@; }
QMenu {
    background-color: @surface@;
    color: @text@;
    border: @menuBorder@ solid @divider@;
    padding: @menuPadV@ 0px;
}
QMenu::item { padding: @menuItemPadV@ @menuItemPadH@; background-color: transparent; }
QMenu::item:selected { background-color: @accentSoft@; color: @accentDeep@; }
QMenu::item:disabled { color: @textFaint@; }
QMenu::separator { height: @menuSeparator@; background-color: @divider@; margin: @menuSeparatorMargin@ 0px; }
QToolTip {
    background-color: @tooltipBox@;
    color: @tooltipText@;
    border: none;
    border-radius: @tipRadius@;
    padding: @tipPadV@ @tipPadH@;
    font-size: @tipPx@;
}
QScrollBar:vertical { background-color: transparent; width: @barThickness@; margin: 0px; }
QScrollBar:horizontal { background-color: transparent; height: @barThickness@; margin: 0px; }
QScrollBar::handle:vertical {
    background-color: @outline@; border-radius: @handleRadius@; min-height: @handleMin@; margin: @handleMargin@;
}
QScrollBar::handle:horizontal {
    background-color: @outline@; border-radius: @handleRadius@; min-width: @handleMin@; margin: @handleMargin@;
}
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }
QScrollBar::add-page, QScrollBar::sub-page { background-color: transparent; }
)");

    const std::pair<const char *, QColor> colours[] = {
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
    // The closing @ makes the order of entries irrelevant: @accent@ cannot match inside
    // @accentSoft@.
    for (const auto &[token, colour] : colours)
        sheet.replace(QLatin1String(token), qssColor(colour));

    namespace field = tokens::textField;
    namespace menu = tokens::menu;
    namespace tip = tokens::toolTip;
    namespace bar = tokens::scrollBar;
    const std::pair<const char *, qreal> lengths[] = {
        {"@fieldBorder@", field::borderWidth},
        {"@fieldRadius@", field::cornerRadius},
        {"@fieldPadV@", field::padV},
        {"@fieldPadH@", field::padH},
        {"@menuBorder@", menu::borderWidth},
        {"@menuPadV@", menu::padV},
        {"@menuItemPadV@", menu::itemPadV},
        {"@menuItemPadH@", menu::itemPadH},
        {"@menuSeparator@", menu::separatorHeight},
        {"@menuSeparatorMargin@", menu::separatorMargin},
        {"@tipRadius@", tip::cornerRadius},
        {"@tipPadV@", tip::padV},
        {"@tipPadH@", tip::padH},
        {"@tipPx@", tip::textPx},
        {"@barThickness@", bar::thickness},
        {"@handleRadius@", bar::handleRadius},
        {"@handleMin@", bar::handleMinLength},
        {"@handleMargin@", bar::handleMargin},
    };
    // For example, @fieldPadV@ @fieldPadH@ becomes "14px 16px".
    for (const auto &[token, length] : lengths)
        sheet.replace(QLatin1String(token), qssPx(length));
    return sheet;
}

} // namespace

QString qssColor(const QColor &colour)
{
    // Converts colours held in another model, such as HSV, before the channels are read.
    const QColor rgb = colour.toRgb();
    // Alpha is written as 0 to 255, not as the CSS fraction: opaque white gives "rgba(255, 255,
    // 255, 255)", and the selection tint ends in 56.
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(rgb.red()).arg(rgb.green()).arg(rgb.blue()).arg(rgb.alpha());
}

AppTheme buildAppTheme(Brightness brightness)
{
    const AppPalette &table = AppPalette::table(brightness);
    AppTheme theme;
    theme.brightness = brightness;
    theme.palette = buildPalette(table);
    theme.styleSheet = buildStyleSheet(table);
    // Sets only the family; size and weight are left to Qt's defaults.
    theme.font = QFont(QString::fromLatin1(kAppFontFamily));
    return theme;
}

} // namespace tarovel
