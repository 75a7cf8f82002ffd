#pragma once

class QComboBox;
class QMenu;
class QWidget;

// The option menus of the session settings. Items carry their value in data(): a rest
// frequency as its int raw value, a sound as its raw value text; "No Sound" carries none.

// Replaces the items by the session lengths ("1 min" ... "180 min"); item i is
// sessionDurationMinutes[i].
void fillDurationPopup(QComboBox* popup);
// Replaces the actions by "1" ... "8", a separator and "No Rest". The actions do nothing.
void fillRestFrequencyMenu(QMenu* menu);
// A new menu of the sounds in case order, a separator and "No Sound"; owned by `parent`
// (the caller's when null).
QMenu* makeSoundMenu(QWidget* parent = nullptr);

// The same two lists for a combo box, separator included.
void fillRestFrequencyPopup(QComboBox* popup);
void fillSoundPopup(QComboBox* popup);
