#pragma once

#include <QMargins>
#include <QString>

class QHBoxLayout;
class QVBoxLayout;
class QWidget;

// The frame of a content view with a header bar on top, as the task list and the activity log
// have: a root widget named `rootName` whose vertical layout has neither margins nor spacing,
// and a widget named "header" in it whose horizontal layout has `headerMargins` and a spacing
// of 12. The header is not in the root's layout yet: its owner adds it once it is filled, so
// that whatever comes before it in the root can go in first.
struct HeaderedView {
    QWidget* root = nullptr;
    QVBoxLayout* layout = nullptr;
    QWidget* header = nullptr;
    QHBoxLayout* headerLayout = nullptr;

    static HeaderedView make(const QString& rootName, const QMargins& headerMargins);
};

// The widget's font in bold at `scale` times its size: the look of a title.
void setTitleFont(QWidget* widget, double scale);
