#pragma once

#include "kit/SliceGradient.h"

#include <QColor>

// The colours of sessions wherever they are drawn: the day dial's slices and legend and the
// activity log's running label. Work is blue, breaks are violet, other tasks' sessions pink;
// disabled (not editable) sessions are drawn at a quarter of their opacity.
namespace SessionColors {
// A new gradient of the session's kind at each call.
SliceGradient sessionGradient(bool disabled, bool isBreak);
// The pink of other tasks' sessions, made once: faded (alpha 0.25) or at full opacity.
const SliceGradient& otherTaskGradient(bool faded);
// The tint of the dial's background picture while a session of that kind is selected.
QColor selectedSessionTint(bool isBreak);
} // namespace SessionColors
