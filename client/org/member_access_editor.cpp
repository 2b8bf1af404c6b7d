/*
 * Shows one switch row per feature, an apply-to-all row and a save button, and edits the set of
 * denied keys behind them. A tap on a switch or on its row ends in setFeatureOn or setApplyToAll,
 * which change the stored value first and then set the switch to match. The editor sends nothing
 * itself: save() hands the denied keys and the apply-to-all flag to the callback given at
 * construction. Rows, switches and features share one index, so the three must stay in the same
 * order.
 */
#include "member_access_editor.h"

#include "client/ui/divider_line.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/panel_button.h"
#include "client/ui/panel_switch.h"
#include "client/ui/shown_text.h"
#include "client/ui/tappable_widget.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tarovel {

namespace {

namespace st = tokens::orgForms::accessEditor;

const QString kApplyToAll = QStringLiteral("همین تنظیم برای همهٔ اعضا اعمال شود");
const QString kSave = QStringLiteral("ذخیره");

// A label over an optional hint, with its switch at the end; a tap anywhere on
// the row toggles. The switch is the row's Tab stop.
class SwitchRow : public TappableWidget
{
public:
    // The caller creates the toggle and keeps its pointer. Adding it to this row's layout makes it
    // a child of the row, so it is deleted with the row.
    SwitchRow(const QString &label, const QString &hint, PanelSwitch *toggle)
    {
        KitLabel *title = makeKitLabel(label, st::label, nullptr);
        auto *texts = new QVBoxLayout;
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(st::hintGap);
        texts->addWidget(title);
        if (!hint.isEmpty()) {
            KitLabel *hintLine = makeKitLabel(hint, st::hint, nullptr, &AppPalette::textMuted);
            hintLine->setLineHeight(st::hintLineHeight);
            texts->addWidget(hintLine);
        }
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(st::rowPadH, st::rowPadV, st::rowPadH, st::rowPadV);
        row->setSpacing(st::switchGap);
        row->addLayout(texts, 1);
        row->addWidget(toggle, 0, Qt::AlignVCenter);
        // The switch is built without text and is what takes the keyboard focus, so it needs the
        // row's label as its accessible name.
        toggle->setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), st::rowRadius, st::rowRadius);
        paintInk(p, shape, withAlpha(AppPalette::current().accent, tokens::pressInk::alpha));
    }
};

} // namespace

MemberAccessEditor::MemberAccessEditor(QList<OrgFeature> features, QStringList denied, Save onSave, QWidget *parent)
    : QWidget(parent)
    , m_features(std::move(features))
    , m_onSave(std::move(onSave))
    , m_allSwitch(new PanelSwitch)
    , m_save(new PanelButton(kSave, PanelButtonVariant::primary, PanelButtonSize::md))
{
    // Keeps the first of equal keys, so a, b, a is stored as a, b. The set rule of m_denied starts
    // here and setFeatureOn relies on it.
    for (const QString &key : denied) {
        if (!m_denied.contains(key))
            m_denied << key;
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    for (int i = 0; i < m_features.size(); ++i) {
        const OrgFeature &feature = m_features.at(i);
        auto *toggle = new PanelSwitch;
        toggle->setObjectName(QStringLiteral("featureSwitch"));
        toggle->setProperty("focusKey", QStringLiteral("access:%1").arg(feature.key));
        toggle->setOn(!m_denied.contains(feature.key));
        // The lambdas hold the index, not the feature, so m_features must not be reordered or
        // shortened once the rows exist.
        connect(toggle, &PanelSwitch::switchRequested, this, [this, i](bool on) { setFeatureOn(i, on); });
        auto *row = new SwitchRow(shownLine(feature.label), shownLine(feature.hint), toggle);
        // The state is read from m_denied at the moment of the tap, so the row flips the current
        // value and not the one it was built with.
        row->setAction([this, i] { setFeatureOn(i, !isFeatureOn(i)); });
        column->addWidget(row);
        m_switches << toggle;
    }

    column->addSpacing(st::dividerGap);
    column->addWidget(new DividerLine);
    column->addSpacing(st::dividerGap);

    m_allSwitch->setObjectName(QStringLiteral("applyToAllSwitch"));
    m_allSwitch->setProperty("focusKey", QStringLiteral("access:all"));
    connect(m_allSwitch, &PanelSwitch::switchRequested, this, &MemberAccessEditor::setApplyToAll);
    auto *allRow = new SwitchRow(kApplyToAll, {}, m_allSwitch);
    allRow->setAction([this] { setApplyToAll(!m_applyToAll); });
    column->addWidget(allRow);

    m_save->setObjectName(QStringLiteral("accessSave"));
    m_save->setExpand(true);
    m_save->setAction([this] { save(); });
    column->addSpacing(st::saveGap);
    column->addWidget(m_save);
}

// With a, b denied, switching a on and off again gives b, a: the key comes back at the end.
// Switching off a feature that is already off leaves the list as it is.
void MemberAccessEditor::setFeatureOn(int index, bool on)
{
    if (index < 0 || index >= m_features.size())
        return;
    const QString &key = m_features.at(index).key;
    if (on)
        m_denied.removeAll(key);
    else if (!m_denied.contains(key))
        m_denied << key;
    // A tap on the row has not touched the switch, so it is set here for both ways in.
    m_switches.at(index)->setOn(on);
}

// An index out of range reads as off, so the caller gets no hint that the feature does not exist.
bool MemberAccessEditor::isFeatureOn(int index) const
{
    return index >= 0 && index < m_features.size() && !m_denied.contains(m_features.at(index).key);
}

void MemberAccessEditor::setApplyToAll(bool all)
{
    m_applyToAll = all;
    m_allSwitch->setOn(all);
}

QStringList MemberAccessEditor::denied() const
{
    return m_denied;
}

bool MemberAccessEditor::applyToAll() const
{
    return m_applyToAll;
}

PanelButton *MemberAccessEditor::saveButton() const
{
    return m_save;
}

PanelSwitch *MemberAccessEditor::featureSwitch(int index) const
{
    if (index == -1)
        return m_allSwitch;
    return index >= 0 && index < m_switches.size() ? m_switches.at(index) : nullptr;
}

void MemberAccessEditor::save()
{
    // Calling an empty std::function throws, hence the test.
    if (m_onSave)
        m_onSave(m_denied, m_applyToAll);
}

} // namespace tarovel
