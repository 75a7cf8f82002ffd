#pragma once

#include "editors/RunSliceTotal.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QRadioButton>
#include <QWidget>

#include <any>
#include <array>
#include <map>
#include <optional>

class Popover;
class RunSliceEditor;

// The content of the day dial's summary popover: the six totals of the shown day (of the
// edited task and of every task; all sessions, work, breaks) beside radio buttons that choose
// which of them the dial's Totals pop-up shows. The radios carry their choice in the "tag"
// property: the task radios the raw values of RunSliceTotal::Task, the activity radios those
// of RunSliceTotal::Activity.
//
// Its represented object is the dial (a RunSliceEditor*), set before the view loads; the
// totals are read once, when the view loads. A session being recorded counts with its time so
// far, as the dial's own totals count it.
//
// Opened from the dial's totals icon (attachToTotalsIcon()).
class SummaryPopoverController : public QObject {
    Q_OBJECT

public:
    using Task = RunSliceTotal::Task;
    using Activity = RunSliceTotal::Activity;

    // Shows the summary of `dial` in a transient popover beside `sender`, which is switched off
    // when the popover closes if it is a button. The popover deletes itself once closed.
    static Popover* presentForDial(RunSliceEditor& dial, QWidget* sender);
    // A click on `icon` (or Space or Return while it has the focus) presents the summary of
    // `dial` beside it.
    static void attachToTotalsIcon(RunSliceEditor& dial, QWidget* icon);

    explicit SummaryPopoverController(QObject* parent = nullptr);
    ~SummaryPopoverController() override;

    // Anything but a non-null RunSliceEditor* is the fatal stop "not the expected
    // RunSliceEditor object". The view is not updated.
    void setRepresentedObject(std::any object);
    const std::any& representedObject() const { return m_representedObject; }
    // The represented dial, or null once it has gone.
    RunSliceEditor* runSliceEditor() const;

    // The control switched off when the popover closes (only a button is).
    QObject* sender() const { return m_sender; }
    void setSender(QObject* sender) { m_sender = sender; }

    QWidget* view();
    bool isViewLoaded() const { return m_view != nullptr; }

    // ---- Outlets (valid once the view is loaded) ----
    QRadioButton* currentTaskRadioButton() const { return m_currentTaskRadioButton; }
    QRadioButton* currentTaskAllActivityRadio() const { return m_currentTaskAllActivityRadio; }
    QLabel* currentTaskAllActivityTime() const { return m_currentTaskAllActivityTime; }
    QRadioButton* currentTaskWorkActivityRadio() const { return m_currentTaskWorkActivityRadio; }
    QLabel* currentTaskWorkActivityTime() const { return m_currentTaskWorkActivityTime; }
    QRadioButton* currentTaskBreakActivityRadio() const { return m_currentTaskBreakActivityRadio; }
    QLabel* currentTaskBreakActivityTime() const { return m_currentTaskBreakActivityTime; }
    QRadioButton* allTasksRadioButton() const { return m_allTasksRadioButton; }
    QRadioButton* allTasksAllActivityRadio() const { return m_allTasksAllActivityRadio; }
    QLabel* allTasksAllActivityTime() const { return m_allTasksAllActivityTime; }
    QRadioButton* allTasksWorkActivityRadio() const { return m_allTasksWorkActivityRadio; }
    QLabel* allTasksWorkActivityTime() const { return m_allTasksWorkActivityTime; }
    QRadioButton* allTasksBreakActivityRadio() const { return m_allTasksBreakActivityRadio; }
    QLabel* allTasksBreakActivityTime() const { return m_allTasksBreakActivityTime; }

    // The seconds a time field was given, none while it has none.
    static std::optional<double> timeValue(const QLabel* field);

    // ---- The choice ----
    Task task() const { return m_task; }
    std::optional<Activity> activityTag(Task task) const;

    // ---- Actions ----
    // A task radio (tag 0 or 1, else the fatal stop "incorrect tag in task radio button").
    void taskRadioAction(QObject* sender);
    // An activity radio (tag at most 2, else "incorrect tag in activity radio button").
    void activityRadioAction(QObject* sender);
    // The popover closed.
    void popoverDidClose();

    // The choice of the dial's total, the radios and the six fields (on view loading).
    void showTotals(RunSliceEditor& dial);

private:
    QWidget* loadView();
    RunSliceEditor& requireDial() const;
    void selectTask(Task task);
    void applyTotal();
    // all, work, break of the side.
    std::array<QRadioButton*, 3> activityRadios(Task task) const;
    QRadioButton* activityRadio(Task task, Activity activity) const;
    QLabel* currentTaskField(Activity activity) const;
    void setTime(QLabel* field, double seconds);
    QRadioButton* makeRadio(const QString& text, int tag, bool isTaskRadio, const QString& name);
    QLabel* makeTimeField(const QString& name);

    std::any m_representedObject;
    QPointer<RunSliceEditor> m_dial;
    QPointer<QObject> m_sender;
    QPointer<QWidget> m_view;

    QPointer<QRadioButton> m_currentTaskRadioButton;
    QPointer<QRadioButton> m_currentTaskAllActivityRadio;
    QPointer<QLabel> m_currentTaskAllActivityTime;
    QPointer<QRadioButton> m_currentTaskWorkActivityRadio;
    QPointer<QLabel> m_currentTaskWorkActivityTime;
    QPointer<QRadioButton> m_currentTaskBreakActivityRadio;
    QPointer<QLabel> m_currentTaskBreakActivityTime;
    QPointer<QRadioButton> m_allTasksRadioButton;
    QPointer<QRadioButton> m_allTasksAllActivityRadio;
    QPointer<QLabel> m_allTasksAllActivityTime;
    QPointer<QRadioButton> m_allTasksWorkActivityRadio;
    QPointer<QLabel> m_allTasksWorkActivityTime;
    QPointer<QRadioButton> m_allTasksBreakActivityRadio;
    QPointer<QLabel> m_allTasksBreakActivityTime;

    Task m_task = Task::Current;
    std::map<Task, Activity> m_activityTag { { Task::Current, Activity::Work },
        { Task::All, Activity::Work } };
};
