#pragma once

#include "icons.h"
#include "panel_card.h"

#include <QString>

#include <functional>
#include <optional>

namespace tarovel {

class IconBox;
class KitLabel;

// The brand card of gift offers and organisation invitations: an icon tile
// beside an eyebrow, a title, an optional quote and an optional footnote,
// over a run of one or two buttons that wraps when the row is too narrow.
class OfferCard : public PanelCard
{
    Q_OBJECT
public:
    struct Content
    {
        Icon icon = Icon::none;
        QString eyebrow;
        QString title;
        // Empty = left out.
        QString quote;
        std::optional<QString> footnote;
        QString primaryLabel;
        // An empty action disables its button (both are, while a request runs).
        std::function<void()> primaryAction;
        // No label = primary button alone.
        std::optional<QString> secondaryLabel;
        std::function<void()> secondaryAction;
    };

    explicit OfferCard(QWidget *parent = nullptr);
    explicit OfferCard(Content content, QWidget *parent = nullptr);
    ~OfferCard() override;

    // Updates the existing widgets in place, so focus survives a refresh.
    void setContent(Content content);
    const Content &content() const { return m_content; }

    IconBox *iconBox() const { return m_icon; }
    KitLabel *eyebrowLabel() const { return m_eyebrow; }
    KitLabel *titleLabel() const { return m_title; }
    KitLabel *quoteLabel() const { return m_quote; }
    KitLabel *footnoteLabel() const { return m_footnote; }
    QWidget *primaryButton() const { return m_primary; }
    QWidget *secondaryButton() const { return m_secondary; }

    bool showsQuote() const;
    bool showsFootnote() const;
    bool showsSecondary() const;

private:
    Content m_content;
    IconBox *m_icon;
    KitLabel *m_eyebrow;
    KitLabel *m_title;
    KitLabel *m_quote;
    KitLabel *m_footnote;
    QWidget *m_primary;
    QWidget *m_secondary;
};

} // namespace tarovel
