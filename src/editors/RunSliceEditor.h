#pragma once

#include "desktop/SceneRegistry.h"
#include "editors/DayDialAngles.h"
#include "editors/DayDialTexts.h"
#include "editors/LegendaColorView.h"
#include "editors/RunGroupEditorDelegate.h"
#include "editors/RunGroupsController.h"
#include "editors/RunSliceToolTip.h"
#include "editors/RunSliceTotal.h"
#include "editors/TavrinRunEditorDelegate.h"
#include "kit/PopUpButton.h"
#include "kit/SegmentedControl.h"
#include "kit/SliceEditorDelegate.h"
#include "kit/SliceEditorView.h"
#include "kit/TintImageView.h"
#include "platform/Binder.h"
#include "platform/NotificationCenter.h"
#include "store/RunGroup.h"
#include "store/TavrinManagerEvents.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QString>

#include <any>
#include <functional>
#include <memory>
#include <optional>

class Popover;
class QEvent;
class SceneRegistry;
class SliceEditor;
class TavrinRun;
class TavrinRunEditor;
class TavrinTask;

// The day dial: one calendar day's sessions of every task as slices of a SliceEditor, one turn
// a day, midnight at the top. It is given a list of day groups of one task (its represented
// object); the selected group is the day shown and the task whose sessions may be edited. The
// edited task's sessions are drawn in the session colours, the others faded (other tasks' in
// pink). Around the dial: the header with the day and the groups navigator, the label of a
// running session, the legend, the Totals pop-up, and under it the place of the session editor
// with the message shown while no session is selected.
//
// Two openers: the main window, for today, with every day group of the active task and no
// delegate; an activity log, for one day group of its task, with itself as the delegate. Both
// instantiate the scene sceneIdentifier(), set the represented object (and the log the
// delegate) and present it with presentInPopover().
//
// The sessions of the edited task are edited on the dial: added in a free gap from the context
// menu, resized and moved with their handles or with the embedded session editor, deleted from
// the menu or with the Delete key; each edit is one step of the Edit menu's undo, which works
// after the dial has closed (the steps hold the sessions, never the dial). With a delegate
// (a log) the log inserts and deletes; without one the manager does. While it is open the
// dial follows the store (its own edits excepted) and the manager's events; when its popover
// closes it ends whatever edit is under way and lets go of every observer.
//
// The pure parts live beside it: DayDialAngles (times and degrees), RunSlices (the editable
// rule and the slices), RunGroupsController (the list and its selection), RunSliceTotal
// (totals), LegendVisibility, DayDialTexts, NewSessionGap (where a new session goes) and
// RunSliceToolTip (why a session cannot be edited).
class RunSliceEditor : public QObject,
                       public SliceEditorDelegate,
                       public TavrinRunEditorDelegate,
                       public SegueSource {
    Q_OBJECT

public:
    using RunBinder = RequiredBinder<std::shared_ptr<TavrinRun>>;
    // The action of a menu item of the dial, carried as its represented object.
    using MenuBlock = std::function<void()>;

    static QString sceneIdentifier() { return QStringLiteral("RunSliceEditor"); }
    // "TavrinRunSliceEditorSegue": the embedding of the session editor under the dial.
    static const QString& tavrinRunSliceEditorSegue();
    // Registers the scene of the dial.
    static void registerScene(SceneRegistry& registry);
    // Shows `dial` in a transient popover beside `anchor` (global coordinates); the popover owns
    // the dial and deletes itself once closed, after the dial's teardown.
    static Popover* presentInPopover(std::unique_ptr<RunSliceEditor> dial, const QRect& anchor);

    explicit RunSliceEditor(QObject* parent = nullptr);
    ~RunSliceEditor() override;

    QWidget* view();
    bool isViewLoaded() const { return m_view != nullptr; }

    // ---- The opener's side ----
    const std::any& representedObject() const { return m_representedObject; }
    // A RunGroupList with at least one group; anything else is the fatal stop "RunSliceEditor
    // represented object is expected to be a RunGroup array with at least one object". A
    // new list keeps the selection as far from the end as before; the first selects the last
    // (most recent) group.
    void setRepresentedObject(const std::any& object);
    void setRepresentedObject(RunGroupList groups) { setRepresentedObject(std::any(groups)); }
    RunGroupEditorDelegate* delegate() const;
    void setDelegate(RunGroupEditorDelegate* delegate);
    // "%@ - Edit sessions" with the day of the first group of the list.
    const QString& title() const { return m_title; }
    // Closes the window that shows the dial (its popover).
    void dismiss();

    // ---- Outlets (valid once the view is loaded) ----
    QLabel* dateLabel() const { return m_dateLabel; }
    SliceEditorView* sliceEditorView() const { return m_sliceEditorView; }
    SliceEditor& sliceEditor() const;
    PopUpButton* totalsPopup() const { return m_totalsPopup; }
    // Made on first use; refreshDayHeader() puts them in the view.
    QPushButton* closeButton();
    TintImageView* totalsIcon();
    QLabel* oneRunningLabel() const { return m_oneRunningLabel; }
    SegmentedControl* groupsNavigator() const { return m_groupsNavigator; }
    QMenu* navigationMenu(NavigationDirection direction) const;
    QWidget* legendaStackView() const { return m_legendaStackView; }
    QWidget* workLegendaStackView() const { return m_workLegendaStackView; }
    QWidget* breakLegendaStackView() const { return m_breakLegendaStackView; }
    QWidget* otherWorkLegendaStackView() const { return m_otherWorkLegendaStackView; }
    LegendaColorView* workLegenda() const { return m_workLegenda; }
    LegendaColorView* breakLegenda() const { return m_breakLegenda; }
    LegendaColorView* otherWorkLegenda() const { return m_otherWorkLegenda; }
    // The place of the embedded session editor, and the message shown instead while no
    // session is selected.
    QWidget* tavrinRunEditorContainer() const { return m_tavrinRunEditorContainer; }
    QWidget* tavrinRunEditorMessageView() const { return m_tavrinRunEditorMessageView; }

    // ---- The shown day ----
    RunGroupsController& groupsController() { return m_groupsController; }
    // The selected group; none or anything else is the fatal stop "invalid selection in groups
    // controller".
    std::shared_ptr<RunGroup> selectedGroup() const;
    // Every task's sessions of the shown day, read again at each rebuild (made on first use).
    const std::shared_ptr<RunGroup>& fatGroup() const;
    // The times and degrees of the shown day.
    DayDialAngles angles() const;
    AngleRange intervalAngles(const DateInterval& interval) const;
    AngleRange runAngles(const TavrinRun& run) const;
    bool isRunEditable(const TavrinRun& run) const override;
    SlicePtr sliceForRun(const std::shared_ptr<TavrinRun>& run, bool selected) const;
    // Moves the slice of a changed run to its angles and gives it its colours.
    void refreshSlice(const SlicePtr& slice, const TavrinRun& run, bool animated);
    // The first slice that shows `run`, or null.
    SlicePtr sliceOfRun(const TavrinRun& run) const;

    // The day read again and everything redrawn: fat group, legend, totals, running label,
    // slices, then the selection (the delegate's, or the selected session while it exists).
    void rebuildDayView();
    // The header's day, the icon and the close button (the first time), then rebuildDayView().
    void refreshDayHeader();
    // A new Totals menu with the default total, then the running-session label.
    void updateTotalsAndRunningLabel();
    void updateLegend();
    // The session editor's place or the message, and the dial's background picture.
    void updateSelectedRunUI();
    // How many times rebuildDayView() ran (tests read it).
    int rebuildCount() const { return m_rebuilds; }

    // ---- The selected session ----
    const std::shared_ptr<TavrinRun>& selectedRun() const { return m_selectedRun; }
    // get: the selected session; set: the user chose it on the dial (the delegate hears of it);
    // update: the model chose it (the dial's slice follows without reporting back).
    const RunBinder& selectedRunBinder();

    // ---- Totals ----
    const RunSliceTotal& runSliceTotal() const { return m_runSliceTotal; }
    // Stores the value and retitles the pop-up's selected item with it.
    void setRunSliceTotal(const RunSliceTotal& total);
    // The "Totals" menu's items, in order (nullopt for the separator).
    std::vector<std::optional<RunSliceTotal>> totalsMenu();

    // ---- Actions ----
    void closeButtonClicked();
    void totalsPopupAction();
    void groupsNavigatorAction(SegmentedControl& sender);
    // Runs the closure that a menu item of the dial carries.
    Q_INVOKABLE void runMenuBlock(QObject* sender);
    // Fills a menu of the dial right before it opens (the navigation menus); any other menu
    // is emptied.
    void menuNeedsUpdate(QMenu* menu);
    // The Totals pop-up is about to open: each item's value is computed again.
    void totalsMenuNeedsUpdate();

    // ---- The embedded session editor ----
    // "TavrinRunSliceEditorSegue" embeds it when the view loads; any other identifier is the
    // fatal stop "unknown segue identifier", a destination that is no session editor "invalid
    // TavrinRunEditor".
    void prepareForSegue(Segue& segue, const std::any& sender) override;
    TavrinRunEditor* tavrinRunEditor() const;
    // Configures the editor: no session yet, the dial as its delegate, the shown day, no date
    // line for a session of one day, then the selection (the delegate's, else none).
    void setTavrinRunEditor(TavrinRunEditor* editor);

    // ---- Adding and deleting sessions ----
    // A session of that kind at that angle of the shown day: into the free gap there, for the
    // group's task (else the first task among the group's sessions; none: nothing), added to
    // the dial animated and created once the slice has its full extent.
    void addSession(bool isBreak, double degrees);
    // The new session's slice (no session yet), or null when the gap holds none.
    SlicePtr newSessionSlice(bool isBreak, double degrees);
    // Creates the session of an added slice, through the delegate or the manager.
    void createRunForSlice(
        const SlicePtr& slice, bool isBreak, const std::shared_ptr<TavrinTask>& task);
    // The new session joins the group, the day, the slice and the selection.
    void didAddRun(const std::shared_ptr<TavrinRun>& run, const SlicePtr& slice);
    // Deletes the session of a slice the dial removed (one listed by the selected group).
    void removeRunOfSlice(const SlicePtr& slice);

    // ---- Moving and resizing ----
    // A drag of a handle on the dial begins: the store observer is suspended and the
    // session's interval kept for the undo.
    void beginRangeEdit();
    // The same for a drag in the session editor.
    void beginRunEditorRangeEdit();
    // The end of either drag: runModified (this dial as sender), then one "Modify Session"
    // step that puts the session back where the drag found it. Nothing when no edit is open.
    void endRangeEdit();
    bool isEditingRange() const { return m_editingRange; }
    // The "Modify Session" undo: the run's start and end become the interval's, then
    // runModified without a sender.
    static void restoreRange(const std::shared_ptr<TavrinRun>& run, const DateInterval& interval);
    // The session editor's range moves the selected session and its slice.
    void runEditorRangeChanged(TavrinRunEditor& editor);
    // The handles a slice shows and may drag: none for a session that cannot be edited, the
    // start alone for one that ends on the following day, the end alone for one that began the
    // day before, else both.
    Slice::HandleSet editableHandles(const SlicePtr& slice) const;
    // The angle of now on today's dial; none on another day.
    std::optional<double> nowAngle() const;
    // The selected session's start and end as angles, written through these binders.
    const RequiredBinder<double>& startDegreesBinder();
    const RequiredBinder<double>& endDegreesBinder();
    double startDegrees() const { return m_startDegrees; }
    double endDegrees() const { return m_endDegrees; }
    const std::optional<DateInterval>& undoableRange() const { return m_undoableRange; }
    // A handle of the selected slice moved: the session follows, except for a handle that
    // stands for a time outside the shown day.
    void sliceDidChange(const SlicePtr& slice);

    // ---- Tooltips and menus ----
    // A click on a session that cannot be edited, at `point` in the dial's view: tip() says
    // why, for 15 seconds, over a small area around the point.
    void showClickTip(const SlicePtr& slice, const QPoint& point);
    const std::optional<RunSliceToolTip>& tip() const { return m_tip; }
    QString clickTipText() const;
    // The areas (in view() coordinates) that show the click tooltip.
    std::vector<QRect> clickTipRects() const;
    // The hover texts, set as the dial's tooltip.
    void emptyDialToolTip(SliceEditor& editor, double degrees);
    void sliceToolTip(SliceEditor& editor, const SlicePtr& slice);
    // The context menu at a slice ("Delete Session" for a session that may be edited) or at an
    // empty moment before now ("Add Work Session", "Add Break Session", enabled by the group's
    // kind); null where there is none.
    std::unique_ptr<QMenu> sliceContextMenu(
        const SlicePtr& slice, const QPointF& point, double degrees);
    // The context menu on screen, if any.
    QMenu* contextMenu() const { return m_contextMenu; }

    // ---- Observation and teardown ----
    void addManagerObserver();
    void removeManagerObserver();
    void managerEventReceived(const TavrinManagerEvent& event);
    // The view context's objects-did-change notification, while not suspended by the dial's own
    // edits ("Invalid app delegate" without the application's delegate).
    void addCoreDataNotificationObserver();
    void removeCoreDataNotificationObserver();
    bool isObservingStore() const { return bool(m_coreDataNotificationObserver); }
    bool isObservingManager() const { return bool(m_tavrinManagerNotificationObserver); }
    // Brings groups, day and slices up to date with a change of the store: updated, then
    // deleted, then inserted sessions; rebuilds when the day's sessions changed.
    void storeDidChange(const Notification& notification);
    // How many rebuilds a store change caused (tests read it).
    int storeRebuildCount() const { return m_storeRebuilds; }
    // The popover showing the dial is closing: the session editor's teardown, then tearDown().
    void popoverWillClose();
    // Ends the running animations and the open range edit, then drops the observers, the
    // selection's observation, the binders and the click callbacks.
    void tearDown();
    bool isTornDown() const { return m_tornDown; }
    void clearClickHandlers();

    // ---- SliceEditorDelegate ----
    bool canSelectSlice(SliceEditor& editor, const SlicePtr& slice) override;
    void selectedSliceChanged(SliceEditor& editor) override;
    void focusedSliceChanged(SliceEditor& editor, const SlicePtr& slice) override;
    void frameFocusChanged(SliceEditor& editor, std::optional<double> degrees) override;
    Slice::HandleSet handlesForSlice(SliceEditor& editor, const SlicePtr& slice) override;
    std::optional<double> endLimit(SliceEditor& editor) override;
    void sliceDragBegan(SliceEditor& editor, const SlicePtr& slice) override;
    void sliceDragEnded(SliceEditor& editor, const SlicePtr& slice) override;
    void sliceRemoved(SliceEditor& editor, const SlicePtr& slice) override;

    // ---- TavrinRunEditorDelegate ----
    // Every session of the shown day, of every task.
    RunList runs() const override;
    void beginRangeEdit(TavrinRunEditor& editor) override;
    void rangeChanged(TavrinRunEditor& editor) override;
    void endRangeEdit(TavrinRunEditor& editor) override;
    void descriptionChanged(TavrinRunEditor& editor, const QString& description) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The store observer stays off while one of these lives (they nest); the last one to go
    // puts it back, unless the dial was torn down meanwhile.
    class StoreObserverSuspension {
    public:
        explicit StoreObserverSuspension(RunSliceEditor& dial);
        ~StoreObserverSuspension();
        StoreObserverSuspension(const StoreObserverSuspension&) = delete;
        StoreObserverSuspension& operator=(const StoreObserverSuspension&) = delete;

    private:
        QPointer<RunSliceEditor> m_dial;
    };
    struct ClickTipArea {
        int tag = 0;
        QRect rect;
    };

    QWidget* loadView();
    void embedRunEditor();
    void suspendStoreObserver();
    void resumeStoreObserver();
    void openRangeEdit();
    void writeDegreesToRun(bool start);
    // The binder of the start's (`start`) or the end's angle, made on first use in `binder`.
    const RequiredBinder<double>& degreesBinder(
        std::optional<RequiredBinder<double>>& binder, bool start);
    void moveSelectedSliceToRun();
    // The day's sessions changed by the dial itself: the day read again, the legend and the
    // totals (keeping the chosen one).
    void daySessionsChangedHere();
    void showContextMenu(const SlicePtr& slice, const QPointF& point, double degrees);
    bool showClickTipAt(const QPoint& viewPoint, const QPoint& globalPoint);
    void removeClickTip(int tag);
    // The task of a new session: the group's, else the first among its sessions.
    std::shared_ptr<TavrinTask> taskForNewSession() const;
    void viewDidLoad();
    void setUpSliceEditor();
    void setUpNavigator(QWidget* root);
    void setUpLegend();
    void groupsSelectionChanged();
    void enableNavigatorSegments();
    void showNavigatorForGroups();
    void requireViewOutlets() const;

    std::any m_representedObject;
    std::weak_ptr<RunGroupEditorDelegate*> m_delegate;
    QString m_title;

    QPointer<QWidget> m_view;
    QPointer<QLabel> m_dateLabel;
    QPointer<SliceEditorView> m_sliceEditorView;
    QPointer<PopUpButton> m_totalsPopup;
    QPointer<QPushButton> m_closeButton;
    QPointer<TintImageView> m_totalsIcon;
    QPointer<QLabel> m_oneRunningLabel;
    QPointer<SegmentedControl> m_groupsNavigator;
    QPointer<QMenu> m_backNavigationMenu;
    QPointer<QMenu> m_forwardNavigationMenu;
    QPointer<QWidget> m_legendaStackView;
    QPointer<QWidget> m_workLegendaStackView;
    QPointer<LegendaColorView> m_workLegenda;
    QPointer<QWidget> m_breakLegendaStackView;
    QPointer<LegendaColorView> m_breakLegenda;
    QPointer<QWidget> m_otherWorkLegendaStackView;
    QPointer<LegendaColorView> m_otherWorkLegenda;
    QPointer<QWidget> m_tavrinRunEditorContainer;
    QPointer<QWidget> m_tavrinRunEditorMessageView;
    QPointer<QHBoxLayout> m_totalsRow;
    QPointer<QHBoxLayout> m_bottomRow;

    bool m_refreshingObject = false;
    bool m_refreshingGroupsController = false;
    bool m_observingSelection = false;
    RunGroupsController m_groupsController;
    std::optional<RunBinder> m_selectedRunBinder;
    std::shared_ptr<TavrinRun> m_selectedRun;
    mutable std::shared_ptr<RunGroup> m_fatGroup;
    RunSliceTotal m_runSliceTotal;
    Observation m_tavrinManagerNotificationObserver;
    Observation m_coreDataNotificationObserver;
    int m_storeObserverSuspensions = 0;
    int m_rebuilds = 0;
    int m_storeRebuilds = 0;
    bool m_tornDown = false;

    QPointer<TavrinRunEditor> m_tavrinRunEditor;
    std::optional<RequiredBinder<double>> m_startDegreesBinder;
    std::optional<RequiredBinder<double>> m_endDegreesBinder;
    double m_startDegrees = 0;
    double m_endDegrees = 0;
    std::optional<DateInterval> m_undoableRange;
    bool m_editingRange = false;
    std::shared_ptr<TavrinRun> m_rangeEditRun;
    // From the start of a drag to its end.
    std::optional<StoreObserverSuspension> m_rangeEditSuspension;

    std::optional<RunSliceToolTip> m_tip;
    std::vector<ClickTipArea> m_clickTipAreas;
    int m_nextClickTipTag = 1;
    QPointer<QMenu> m_contextMenu;
};

Q_DECLARE_METATYPE(RunSliceEditor::MenuBlock)
