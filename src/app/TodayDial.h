#pragma once

#include "platform/NotificationCenter.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class RunSliceEditor;
class SceneRegistry;
class TavrinRun;
struct Segue;

// The day dial of today that the main window opens for the active task (segue
// "TodayRunSliceEditorSegue"): it prepares the dial with every day group of the task, keeps
// it in step when one of the task's sessions changes, closes it when the task stops being the
// active one, and once its popover closes has every list redraw the task (runsEdited).
class TodayDial {
public:
    // "TodayRunSliceEditorSegue".
    static const QString& segueIdentifier();
    // The segue to the dial's scene, shown in a popover beside the control that performed it
    // (a QWidget* as sender), or at the pointer without one.
    static void registerSegue(SceneRegistry& registry);

    TodayDial();
    ~TodayDial();

    // The dial while its popover is open (todayRunSliceEditorController), else null.
    RunSliceEditor* controller() const;

    // The segue's preparation: the manager must have an active task ("No active task for run
    // slice editor segue" otherwise); the destination, when it is a dial, gets the task's day
    // groups with today's date and becomes controller().
    void prepare(Segue& segue);
    // After a change of `run` (or of no run): the dial gets a new list of groups unless the
    // groups holding the run already cover its start and its end.
    void refresh(const std::shared_ptr<TavrinRun>& run);
    // Closes the dial's popover.
    void dismiss();
    // Runs `action` when the dial's popover closes, then forgets the dial.
    void observeClosing(std::function<void()> action);
    bool isObservingClosing() const { return bool(m_popoverWillCloseObserver); }

private:
    QPointer<RunSliceEditor> m_controller;
    Observation m_popoverWillCloseObserver;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
