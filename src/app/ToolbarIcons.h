#pragma once

#include <QIcon>

// The pictures of the main window's toolbar buttons, drawn at whatever size and scale they are
// asked for, in the text colour of the palette they are shown in (dimmed when disabled).
namespace ToolbarIcons {

enum class Kind {
    NewTask, // a plus
    SessionSettings, // three sliders
};

QIcon icon(Kind kind);

} // namespace ToolbarIcons
