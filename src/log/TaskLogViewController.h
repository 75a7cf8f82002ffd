#pragma once

#include "app/DescriptionComboSource.h"
#include "app/DescriptionFieldDelegate.h"
#include "desktop/CommandHandlers.h"
#include "desktop/SceneRegistry.h"
#include "editors/RunGroupEditorDelegate.h"
#include "kit/DurationLabel.h"
#include "kit/Popover.h"
#include "log/DateRangeView.h"
#include "log/DeleteTableView.h"
#include "log/DeleteTableViewDelegate.h"
#include "log/DoubleClickableText.h"
#include "log/DurationRange.h"
#include "log/LogTotals.h"
#include "log/PresetRange.h"
#include "log/RunGroupRowIndex.h"
#include "platform/Binder.h"
#include "platform/NotificationCenter.h"
#include "store/RunGroup.h"
#include "store/RunsManager.h"
#include "store/TaskLogView.h"
#include "store/TavrinManager.h"
#include "timer/Mode.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class DateRangePickerViewController;
class MenuBarModel;
class RunGroupRow;
class RunSliceEditor;
class TaskLogItemDelegate;
class TaskLogTableModel;
class TaskLogWindow;
class TavrinRun;
class TavrinTask;

// The activity log of one task (its represented object, set before the view loads): a header
// with the task's name, its completed box and, while one of its sessions is recorded, the
// running label; a toolbar; the table of its sessions by day; a footer. It follows the
// manager's events for its task, opens the day dial over a day row (with itself as the dial's
// delegate) and the session editor over a session row, and deletes the selected sessions with
// the keys, the Edit menu's Delete and the row's context menu, each in one undoable step of the
// view context's undo manager, which every window shares.
//
// Shown in a TaskLogWindow, which owns it: the window's close tears it down (observers,
// popovers, the running label's action). The store reaches it as a TaskLogView.
//
// Reloads coalesce: reloadRuns() rebuilds on the next turn of the main loop, once however many
// times it was asked. The day groups come from makeRunGroups() over the sessions that pass the
// log's filters (kind, description, date range, duration range: the toolbar's controls, each
// change of them live); the table's rows are indexed once per list of groups. The footer shows
// the total, average, shortest and longest of the finished listed sessions.
class TaskLogViewController : public QObject,
                              public CommandHandlers,
                              public TaskLogView,
                              public RunsManager,
                              public RunGroupEditorDelegate,
                              public DeleteTableViewDelegate,
                              public DescriptionComboSource,
                              public DescriptionFieldDelegate,
                              public SegueSource {
    Q_OBJECT

public:
    using RunFilter = std::function<bool(const TavrinRun&)>;
    // A closed range of seconds a session's duration must lie in.
    using DurationBounds = std::pair<double, double>;
    struct RowAction {
        QString title;
        bool destructive = false;
        std::function<void()> handler;
    };

    static QString sceneIdentifier() { return QStringLiteral("TaskLogViewController"); }
    // "TaskLogSegue": the main window's list opens a task's log.
    static const QString& segueIdentifier();
    static const QString& runSliceEditorSegue();
    static const QString& tavrinRunEditorSegue();
    static const QString& runGroupRowIdentifier();
    static const QString& dateRangePickerSegue();
    static const QString& durationRangeSegue();
    // The scene of the log, and the segue that shows a prepared log in a window of its own
    // (with the program's menus when the application delegate has them).
    static void registerScene(SceneRegistry& registry);
    // The running label's colour for a session of that kind.
    static QColor runningLabelColor(Mode mode);

    explicit TaskLogViewController(QObject* parent = nullptr);
    ~TaskLogViewController() override;

    // ---- The task ----
    const std::any& representedObject() const { return m_representedObject; }
    void setRepresentedObject(std::any object);
    // The represented object when it is a task, else null.
    std::shared_ptr<TavrinTask> task() const override;

    // ---- View ----
    QWidget* view();
    bool isViewLoaded() const { return m_view != nullptr; }
    // The window that shows the view (the window puts in the toolbar and the frame), its first
    // showing, and after it.
    void viewWillAppear(QWidget* window);
    void viewDidAppear();
    QWidget* window() const { return m_window; }
    // The toolbar the window shows (the place of the filters), made with the view.
    QToolBar* toolbar() const { return m_toolbar; }
    // "%@ Sessions" with the task's name, as the window is titled.
    QString windowTitleText() const;

    // ---- Outlets (valid once the view is loaded) ----
    QLineEdit* taskNameLabel() const { return m_taskNameLabel; }
    QWidget* taskStateStackView() const { return m_taskStateStackView; }
    QCheckBox* completedCheckBox() const { return m_completedCheckBox; }
    DoubleClickableText* runningLabel() const { return m_runningLabel; }
    DeleteTableView* runsTable() const { return m_runsTable; }
    TaskLogTableModel* tableModel() const { return m_model; }
    // Under the table: the place of the totals.
    QWidget* footerView() const { return m_footerView; }

    // ---- Header ----
    void updateWindowTitle();
    // Title, name, completed box, and the running label in the colour of the session's kind
    // while a session of the task is recorded (the box hidden then).
    void updateTaskHeader() override;
    // The name field's edit ended: renames the task when the text differs.
    void taskNameAction();
    // The completed box: its state other than unchecked counts as completed.
    void completedCheckBoxAction();
    // The running label's double click: shows or hides the main window.
    void showMainWindowFromRunningLabel();

    // ---- Manager events ----
    void addManagerObserver();
    void removeManagerObserver();
    bool isObservingManager() const { return bool(m_tavrinManagerNotificationObserver); }
    void handleManagerEvent(const TavrinManager::Event& event);
    // After an editor changed `run`: nothing when the log already shows it where it belongs, the
    // table and totals alone when it stays within the days that list it, everything otherwise.
    void handleChangedRun(const std::shared_ptr<TavrinRun>& run);

    // ---- Sessions and groups ----
    // A rebuild of everything under the header on the next turn (coalesced).
    void reloadRuns() override;
    bool isReloadPending() const { return m_reloadPending; }
    // The rebuild itself: the task's sessions through the filter, the day groups, the table,
    // then the pending reload completion.
    void performReloadRuns();
    // The table with the groups it has: the selected sessions stay selected where they are now
    // listed.
    void reloadTableAndTotals();
    // The sessions that pass the filter, earliest start first (the log's RunsManager list).
    RunList runs() const override { return m_arrangedRuns; }
    // The same by end, earliest first: the day groups' provider.
    RunList sortedRuns() const;
    const RunGroupList& groups() const { return m_groups; }
    // Which sessions the log lists: installed by updateFilterPredicate() (null lists every
    // one).
    void setRunFilter(RunFilter filter) { m_runFilter = std::move(filter); }
    // The kind the groups are made for (none: both).
    std::optional<Mode> filteredMode() const { return m_filteredMode; }
    // The duration range of the filters, which decides how handleChangedRun() refreshes.
    std::optional<DurationBounds> durationBounds() const { return m_durationBounds; }
    void setDurationBounds(std::optional<DurationBounds> bounds) { m_durationBounds = bounds; }

    // ---- Filters and totals ----
    const QString& descriptionFilter() const { return m_descriptionFilter; }
    const std::optional<DateInterval>& dateRange() const { return m_dateRange; }
    const PresetRange& presetRange() const { return m_presetRange; }
    const DurationRange& durationRange() const { return m_durationRange; }
    // The controls (valid once the view is loaded).
    QComboBox* modeFilterPopUp() const { return m_modeFilterPopUp; }
    QLineEdit* descriptionFilterField() const { return m_descriptionFilterField; }
    QToolButton* dateRangeToolbarButton() const { return m_dateRangeToolbarButton; }
    QComboBox* durationRangeToolbarPopUpButton() const { return m_durationRangeToolbarPopUpButton; }
    DateRangeView* dateRangeView() const { return m_dateRangeView; }
    QLabel* dateRangeField() const;
    DurationLabel* totalField() const { return m_totalField; }
    DurationLabel* averageField() const { return m_averageField; }
    DurationLabel* minField() const { return m_minField; }
    DurationLabel* maxField() const { return m_maxField; }
    // The popovers' binders, made on first use and none once dropped at the window's close.
    std::optional<Binder<DateInterval>> dateRangeBinder();
    std::optional<RequiredBinder<PresetRange>> presetRangeBinder();
    std::optional<RequiredBinder<DurationRange>> durationRangeBinder();
    void dropBinders();
    // The kind pop-up's choice: tag 1 work, 2 break, anything else both.
    void modeFilterAction();
    // The search field's text.
    void descriptionFilterAction();
    // "focusFilter:": the search field takes the keyboard focus.
    void focusFilter();
    // The date-range view's clear button: no date range; the preset's title stays.
    void clearDateRangeAction();
    // The duration pop-up's choice: a fixed range at once, the custom item opens its popover.
    void durationFilterAction();
    // The filters as they are now become the test of the listed sessions.
    void updateFilterPredicate();
    // One of the footer's totals of the listed sessions, running ones left out.
    double aggregateDuration(LogTotals::Aggregate aggregate) const;
    // The date-range button's title: the preset's, empty for none.
    void updateDateRangeButton(const std::optional<PresetRange>& preset);
    // The date-range text: of `interval`, or of the listed days for none.
    void updateDateRangeField(const std::optional<DateInterval>& interval);
    // The duration pop-up shows the chosen range, its icon on the chosen item.
    void updateDurationPopUp(bool selecting);
    // The date range, else the listed days (today when none).
    DateInterval intervalOfGroups() const;
    DateRangePickerViewController* dateRangePickerController() const;
    Popover* dateRangePopover() const { return m_dateRangePopover; }
    Popover* durationRangePopover() const { return m_durationRangePopover; }
    // Run once after the next rebuild, then dropped by itself.
    void setReloadDataCompletion(std::function<void()> completion)
    {
        m_reloadDataCompletion = std::move(completion);
    }
    bool hasReloadDataCompletion() const { return bool(m_reloadDataCompletion); }

    // ---- The rows ----
    const RunGroupRowIndex& rowIndex() const;
    int numberOfRows() const;
    // By group, the row of its day.
    const std::vector<int>& groupRowIndexes() const;
    bool isGroupRow(int row) const;
    std::optional<RunIndexPath> indexPath(int row) const;
    std::optional<RunIndexPath> indexPath(const TavrinRun& run) const;
    std::optional<int> row(const TavrinRun& run) const;
    int sectionIndex(int row) const;
    std::shared_ptr<TavrinRun> runForRow(int row) const;
    std::shared_ptr<TavrinRun> run(RunIndexPath path) const;
    // What a cell shows: without a column the group of a day row; for "kind" a map with
    // "image" (the picture's name) and "kind" (the localized kind); else the session. Empty for
    // a row without a place.
    std::any objectValue(const std::optional<QString>& column, int row) const;
    // The row view of a day row, set up for that row (group and its open-day action); null for
    // a session row.
    RunGroupRow* rowView(int row);
    QString rowToolTip(int row) const;
    int heightOfRow(int row) const;
    // The proposed rows without the day rows.
    QList<int> allowedSelection(const QList<int>& proposed) const;
    // Selects exactly these rows (the day rows among them are left out), as the program does,
    // not as a click: the dial is not told.
    void selectRows(const QList<int>& rows);
    QList<int> selectedRows() const;
    // The sessions of the selected rows, each once (a session listed under two days and
    // selected in both counts once), in the order first met.
    RunList selectedSessions() const;

    // ---- Double click, dial and session editor ----
    // A day row opens the day's dial, a session row the session editor.
    void doubleClickAction(int row);
    // The dial of the row's day beside the row; a day row clears the selection first.
    void openDayEditor(int row);
    // The session editor of the row's session beside the row.
    void openSessionEditor(int row);
    // The dial chose `run` (or none): the table selects its row, or the day of the selected
    // session; the popover points at it.
    void dayEditorDidSelectRun(const std::shared_ptr<TavrinRun>& run);
    // "RunSliceEditorSegue" with a RunGroup, "TavrinRunEditorSegue" with a TavrinRun; any other
    // sender is a fatal stop naming the segue. "DateRangePickerSegue" and "DurationRangeSegue"
    // open the filters' popovers under their controls. Any other identifier is the fatal stop
    // "Unknown segue identifier".
    void performSegue(const QString& identifier, const std::any& sender);
    void prepareForSegue(Segue& segue, const std::any& sender) override;
    Popover* runSliceEditorPopover() const { return m_runSliceEditorPopover; }
    RunSliceEditor* dayEditor() const;
    Popover* runEditorPopover() const { return m_runEditorPopover; }
    std::optional<int> popoverRow() const { return m_popoverRow; }
    // The row's rectangle on screen (global coordinates).
    QRect rowRect(int row) const;
    // The table takes the keyboard focus two turns later, when the window is still the active
    // one.
    void focusRunsTableLater();

    // ---- Deleting ----
    // The trailing actions of a session row ("Delete"); none for a day row.
    std::vector<RowAction> rowActions(int row);
    // The row's session, undoably, with the selection cleared.
    void deleteRun(int row);
    // DeleteTableViewDelegate
    void deleteSelectedRuns(QObject* sender) override;
    bool canDeleteSelection(DeleteTableView& table) override;

    // ---- RunGroupEditorDelegate (the dial opened from this log) ----
    std::shared_ptr<TavrinRun> selectedRun() const override;
    void setSelectedRun(const std::shared_ptr<TavrinRun>& run) override;
    void addSessions(bool isBreak, Date start, Date end, const std::shared_ptr<TavrinTask>& task,
        EventSender sender,
        std::function<void(const std::shared_ptr<TavrinRun>&)> completion) override;
    // Clears the selection, then deletes through the manager.
    void deleteRuns(RunList runs, EventSender sender, std::function<void()> completion) override;

    // ---- Descriptions ----
    // The task's own descriptions for the partial word [location, location + length) of `text`;
    // none when the range does not fit.
    QStringList completions(const QString& text, int location, int length) const;
    // A session's description was edited in its row: an open dial over that row redraws.
    void runDescriptionAction(int row);
    void controlTextDidEndEditing(QObject* field) override;

    // ---- Closing ----
    // The window closes: popovers closed (their edits written), observers and actions gone.
    void windowWillClose();
    void close() override;
    // Brings the window forward as the key window.
    void showWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* loadView();
    QWidget* makeFilterControls();
    QWidget* makeTotals(QWidget* footer);
    void showTotals();
    void applyPresetRange(const PresetRange& preset);
    void presentDateRangePicker();
    void presentDurationRange();
    void viewDidLoad();
    void configureRunsTable();
    void applyRowHeightsAndSpans();
    void tableSelectionDidChange();
    void showContextMenu(const QPoint& position);
    const std::shared_ptr<TavrinTask>& requireTask() const;
    // Posts runsEdited for the task on a later turn, for the other windows.
    void announceRunsEdited();
    void presentDayEditor(std::unique_ptr<RunSliceEditor> dial);
    QRect takePopoverRect(const QRect& fallback);
    void popoverWillClose(const Popover* popover);
    void movePopover(int row);
    void setSelectionQuietly(const QList<int>& rows);

    std::any m_representedObject;
    std::shared_ptr<TavrinTask> m_task;

    QPointer<QWidget> m_view;
    QPointer<QWidget> m_window;
    QPointer<QToolBar> m_toolbar;
    QPointer<QLineEdit> m_taskNameLabel;
    QPointer<QWidget> m_taskStateStackView;
    QPointer<QCheckBox> m_completedCheckBox;
    QPointer<DoubleClickableText> m_runningLabel;
    QPointer<DeleteTableView> m_runsTable;
    QPointer<QWidget> m_footerView;
    TaskLogTableModel* m_model = nullptr;
    TaskLogItemDelegate* m_itemDelegate = nullptr;
    std::unique_ptr<RunGroupRow> m_groupRowView;

    Observation m_tavrinManagerNotificationObserver;
    std::function<void()> m_reloadDataCompletion;
    bool m_reloadPending = false;
    bool m_groupsChanged = true;
    RunList m_arrangedRuns;
    RunGroupList m_groups;
    RunFilter m_runFilter;
    std::optional<Mode> m_filteredMode;
    std::optional<DurationBounds> m_durationBounds;
    bool m_selectingQuietly = false;

    QString m_descriptionFilter;
    std::optional<DateInterval> m_dateRange;
    PresetRange m_presetRange = PresetRange::clear();
    DurationRange m_durationRange;
    // Each binder is made on first use; once dropped, never again.
    bool m_bindersDropped = false;
    std::optional<Binder<DateInterval>> m_dateRangeBinder;
    std::optional<RequiredBinder<PresetRange>> m_presetRangeBinder;
    std::optional<RequiredBinder<DurationRange>> m_durationRangeBinder;
    QPointer<QComboBox> m_modeFilterPopUp;
    QPointer<QLineEdit> m_descriptionFilterField;
    QPointer<QToolButton> m_dateRangeToolbarButton;
    QPointer<QComboBox> m_durationRangeToolbarPopUpButton;
    QIcon m_durationRangePopUpIcon;
    QPointer<DateRangeView> m_dateRangeView;
    QPointer<DurationLabel> m_totalField;
    QPointer<DurationLabel> m_averageField;
    QPointer<DurationLabel> m_minField;
    QPointer<DurationLabel> m_maxField;
    QPointer<Popover> m_dateRangePopover;
    QPointer<Popover> m_durationRangePopover;

    QPointer<Popover> m_runSliceEditorPopover;
    QPointer<Popover> m_runEditorPopover;
    std::optional<int> m_popoverRow;
    std::optional<QRect> m_popoverPositioningRect;
    Observation m_popoverWillCloseObserver;

    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
