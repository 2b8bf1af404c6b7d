#pragma once

class QAbstractButton;

namespace tarovel {

// Qt announces a checkable button as a check box. Buttons that show a
// selection (a chooser's options, a switch's halves) are buttons carrying a
// checked state instead. Call it first in the button's constructor: Qt builds
// and caches the interface as soon as anything notifies about the button
// (setAccessibleName, setCheckable), and the first one stays.
void announceAsSelectableButton(QAbstractButton *button);

} // namespace tarovel
