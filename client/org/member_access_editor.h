#pragma once

#include "org_view.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace tarovel {

class PanelButton;
class PanelSwitch;

// Which sections of the organisation's accounts one member may use.
class MemberAccessEditor : public QWidget
{
    Q_OBJECT
public:
    using Save = std::function<void(QStringList denied, bool applyToAll)>;

    // Denied keys that name no current feature are kept and passed back.
    MemberAccessEditor(QList<OrgFeature> features, QStringList denied, Save onSave, QWidget *parent = nullptr);

    // Switching a feature off adds its key at the end; on removes it.
    void setFeatureOn(int index, bool on);
    bool isFeatureOn(int index) const;
    void setApplyToAll(bool all);
    QStringList denied() const;
    bool applyToAll() const;
    PanelButton *saveButton() const;
    void save();
    // The switch of the feature at index, or with index -1 the apply-to-all one.
    PanelSwitch *featureSwitch(int index) const;

private:
    QList<OrgFeature> m_features;
    Save m_onSave;
    // An insertion-ordered set.
    QStringList m_denied;
    bool m_applyToAll = false;
    QList<PanelSwitch *> m_switches;
    PanelSwitch *m_allSwitch;
    PanelButton *m_save;
};

} // namespace tarovel
