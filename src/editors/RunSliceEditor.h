#pragma once

#include "editors/DayDialAngles.h"
#include "editors/DayDialTexts.h"
#include "editors/LegendaColorView.h"
#include "editors/RunGroupEditorDelegate.h"
#include "editors/RunGroupsController.h"
#include "editors/RunSliceTotal.h"
#include "platform/Binder.h"
#include "kit/PopUpButton.h"
#include "kit/SegmentedControl.h"
#include "kit/SliceEditorDelegate.h"
#include "kit/SliceEditorView.h"
#include "kit/TintImageView.h"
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
// The pure parts live beside it: DayDialAngles (times and degrees), RunSlices (the editable
// rule and the slices), RunGroupsController (the list and its selection), RunSliceTotal
// (totals), LegendVisibility and DayDialTexts.
class RunSliceEditor : public QObject, public SliceEditorDelegate {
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
    const std::shared_ptr<RunGroup>& fatGroup();
    // The times and degrees of the shown day.
    DayDialAngles angles() const;
    AngleRange intervalAngles(const DateInterval& interval) const;
    AngleRange runAngles(const TavrinRun& run) const;
    bool isRunEditable(const TavrinRun& run) const;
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

    // ---- Observation and teardown ----
    void addManagerObserver();
    void removeManagerObserver();
    void managerEventReceived(const TavrinManagerEvent& event);
    // The popover showing the dial is closing.
    void popoverWillClose();
    void tearDown();
    void clearClickHandlers();

    // ---- SliceEditorDelegate ----
    bool canSelectSlice(SliceEditor& editor, const SlicePtr& slice) override;
    void selectedSliceChanged(SliceEditor& editor) override;
    Slice::HandleSet handlesForSlice(SliceEditor& editor, const SlicePtr& slice) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* loadView();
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
    std::shared_ptr<RunGroup> m_fatGroup;
    RunSliceTotal m_runSliceTotal;
    Observation m_tavrinManagerNotificationObserver;
    int m_rebuilds = 0;
};

Q_DECLARE_METATYPE(RunSliceEditor::MenuBlock)
