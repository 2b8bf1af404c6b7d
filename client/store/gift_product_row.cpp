/*
 * Lays out a logo, a title and a detail line in one horizontal row, and supplies the helpers that
 * isolate names and numbers in mixed-direction text. Callers pass finished strings: the row does
 * not isolate or shorten them itself. A trailing widget, if wanted, is appended after
 * construction.
 */
#include "gift_product_row.h"

#include "client/core/persian_format.h"
#include "client/ui/app_palette.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/service_logo.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tarovel {

namespace {

namespace st = tokens::gifts::productRow;

} // namespace

QString isolatedName(const QString &name)
{
    // U+2068 opens an isolate whose direction comes from the first strong character of the name,
    // and U+2069 closes it; both marks are needed to keep the effect off the surrounding text.
    return QChar(0x2068) + name + QChar(0x2069);
}

QString isolatedNumber(const QString &number)
{
    return isolateLeftToRight(number);
}

GiftProductRow::GiftProductRow(QWidget *parent)
    : QWidget(parent)
    , m_logo(new ServiceLogo(QString(), QString(), st::logoSize))
    , m_title(makeKitLabel(QString(), st::title, nullptr))
    , m_detail(makeKitLabel(QString(), st::detail, nullptr, &AppPalette::textFaint))
    , m_row(new QHBoxLayout(this))
{
    m_logo->setObjectName(QStringLiteral("giftLogo"));
    m_title->setObjectName(QStringLiteral("giftTitle"));
    m_title->setLineHeight(st::titleLineHeight);
    m_detail->setObjectName(QStringLiteral("giftDetail"));
    m_detail->setLineHeight(st::detailLineHeight);
    m_detail->setContentsMargins(0, st::detailGap, 0, 0);
    // Starts hidden because its text is empty, the same rule setDetail applies later.
    m_detail->hide();

    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_row->addWidget(m_logo, 0, Qt::AlignVCenter);
    m_row->addSpacing(st::logoGap);
    // A widget rather than a nested layout: an aligned layout item gets its
    // size-hint height, which would cut a wrapped title to one line.
    auto *texts = new QWidget;
    auto *column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_title);
    column->addWidget(m_detail);
    // The stretch factor gives the texts the spare width, which pushes a trailing widget to the
    // end of the row.
    m_row->addWidget(texts, 1, Qt::AlignVCenter);
}

void GiftProductRow::setLogo(const QString &type, const std::optional<QString> &icon, const QString &productName)
{
    m_logo->setServiceKey(type);
    m_logo->setDisplayName(productName);
    m_logo->setSvg(icon);
}

void GiftProductRow::setTitle(const QString &title)
{
    m_title->setText(title);
}

void GiftProductRow::setDetail(const QString &detail)
{
    m_detail->setText(detail);
    // Hiding the label also removes its top gap, leaving the title centred on the logo.
    m_detail->setVisible(!detail.isEmpty());
}

void GiftProductRow::addTrailing(QWidget *trailing)
{
    m_row->addSpacing(st::trailingGap);
    m_row->addWidget(trailing, 0, Qt::AlignVCenter);
}

} // namespace tarovel
