/*
 * Shows six totals of the dial's day beside radio buttons and writes the user's choice back to the
 * dial. presentForDial() gives a new controller its dial and sender before the popover takes it
 * over, so that view() can build the widgets and let showTotals() fill them. From then on a click
 * runs through the handler made in makeRadio() to one of the two radio actions, which update
 * m_task or m_activityTag and push a new RunSliceTotal to the dial.
 */
#include "editors/SummaryPopoverController.h"

#include "editors/RunSliceEditor.h"
#include "kit/ActionTagHolder.h"
#include "kit/LoadedView.h"
#include "kit/Popover.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "store/RunGroup.h"
#include "store/TavrinRun.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRect>

#include <algorithm>

namespace {

const char* const tagProperty = "tag";
// Keeps the exact number beside the formatted text of a time field, so timeValue() need not parse
// the text.
const char* const secondsProperty = "seconds";

// A session's time: the whole session, also across midnight; one being recorded up to now.
double sessionSeconds(const TavrinRun& run)
{
    return run.dateInterval().duration();
}

bool isOfActivity(const TavrinRun& run, RunSliceTotal::Activity activity)
{
    switch (activity) {
    case RunSliceTotal::Activity::All:
        return true;
    case RunSliceTotal::Activity::Work:
        return run.mode() == Mode::Work;
    case RunSliceTotal::Activity::Break:
        return run.mode() == Mode::Break;
    }
    return false;
}

// The icon beside the dial's Totals pop-up opens the summary: a click, or Space or Return
// while it has the keyboard focus.
class TotalsIconOpener : public QObject {
public:
    // The icon owns the filter, so both go together. The dial is only observed and may go first.
    TotalsIconOpener(RunSliceEditor& dial, QWidget* icon)
        : QObject(icon)
        , m_dial(&dial)
        , m_icon(icon)
    {
        icon->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Once the dial has gone, the icon's events pass through untouched.
        if (watched != m_icon || !m_dial)
            return false;
        bool open = false;
        // The release must fall inside the icon, so dragging out before letting go cancels the
        // click.
        if (event->type() == QEvent::MouseButtonRelease)
            open = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
                && m_icon->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            open = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
        }
        if (!open)
            return false;
        SummaryPopoverController::presentForDial(*m_dial, m_icon);
        // Reports the event as handled, which keeps it from the icon itself.
        return true;
    }

private:
    QPointer<RunSliceEditor> m_dial;
    QPointer<QWidget> m_icon;
};

} // namespace

Popover* SummaryPopoverController::presentForDial(RunSliceEditor& dial, QWidget* sender)
{
    auto controller = std::make_unique<SummaryPopoverController>();
    controller->setRepresentedObject(&dial);
    controller->setSender(sender);
    // The plain pointer is taken before ownership moves to the popover, because the view callback
    // and the close handler below still need it.
    SummaryPopoverController* summary = controller.get();
    auto* popover = new Popover(Popover::Behavior::transient);
    popover->setObjectName(QStringLiteral("summaryPopover"));
    popover->setWindowTitle(localized("Summary", "Title of the day dial's summary popover"));
    popover->setReleasedWhenClosed(true);
    popover->setContentViewController(std::move(controller), [summary] { return summary->view(); });
    // With the controller as context object, the connection ends when the controller is destroyed.
    QObject::connect(
        popover, &Popover::didClose, summary, [summary] { summary->popoverDidClose(); });
    if (sender)
        popover->showRelativeTo(sender);
    else
        popover->showRelativeTo(QRect());
    return popover;
}

void SummaryPopoverController::attachToTotalsIcon(RunSliceEditor& dial, QWidget* icon)
{
    icon->setCursor(Qt::PointingHandCursor);
    // Makes the icon reachable with the Tab key, without which the opener would get no key
    // presses; a click does not give it the focus.
    icon->setFocusPolicy(Qt::TabFocus);
    icon->setToolTip(localized("Show the day's totals", "Tooltip of the day dial's totals icon"));
    icon->setAccessibleName(
        localized("Day summary", "Accessible name of the day dial's totals icon"));
    new TotalsIconOpener(dial, icon);
}

SummaryPopoverController::SummaryPopoverController(QObject* parent)
    : QObject(parent)
{
}

SummaryPopoverController::~SummaryPopoverController()
{
    // m_view becomes null by itself if a parent has already destroyed the widget, so it is not
    // deleted twice.
    delete m_view;
}

void SummaryPopoverController::setRepresentedObject(std::any object)
{
    m_representedObject = std::move(object);
    // The cast needs exactly the type RunSliceEditor*; a pointer to const or to a derived class
    // stored in the object fails too.
    auto* const* dial = std::any_cast<RunSliceEditor*>(&m_representedObject);
    if (!dial || !*dial)
        fatal("not the expected RunSliceEditor object");
    // This guarded pointer turns null when the dial is destroyed, which the plain pointer inside
    // m_representedObject does not, so the other methods go through m_dial.
    m_dial = *dial;
}

RunSliceEditor* SummaryPopoverController::runSliceEditor() const
{
    return m_dial;
}

RunSliceEditor& SummaryPopoverController::requireDial() const
{
    // Every choice passed on to the dial comes through here, so changing a radio after the dial
    // has gone is a fatal stop.
    if (!m_dial)
        fatal("not the expected RunSliceEditor object");
    return *m_dial;
}

QWidget* SummaryPopoverController::view()
{
    return loadViewOnce(
        m_view, [this] { return loadView(); },
        [this] {
            // Without a dial the view still loads, with blank time fields and the starting choice.
            if (m_dial)
                showTotals(*m_dial);
        });
}

QRadioButton* SummaryPopoverController::makeRadio(
    const QString& text, int tag, bool isTaskRadio, const QString& name)
{
    auto* radio = new QRadioButton(text);
    radio->setObjectName(name);
    radio->setProperty(tagProperty, tag);
    // Exclusive within its own group of radios, which the clicks below keep.
    radio->setAutoExclusive(false);
    // clicked() comes from a click and not from setChecked(), so selectTask() and showTotals() can
    // change radios without running these actions again.
    connect(radio, &QAbstractButton::clicked, this, [this, radio, isTaskRadio] {
        // Without auto-exclusion, clicking a radio that is already on would switch it off; this
        // puts the mark back.
        radio->setChecked(true);
        if (isTaskRadio) {
            for (QRadioButton* other :
                { m_currentTaskRadioButton.data(), m_allTasksRadioButton.data() })
                if (other && other != radio)
                    other->setChecked(false);
            taskRadioAction(radio);
        } else {
            // Looks for the side that holds the clicked radio and clears only its two neighbours;
            // the other side's marks stay.
            for (Task side : { Task::Current, Task::All }) {
                const auto radios = activityRadios(side);
                if (std::find(radios.begin(), radios.end(), radio) == radios.end())
                    continue;
                for (QRadioButton* other : radios)
                    if (other && other != radio)
                        other->setChecked(false);
            }
            activityRadioAction(radio);
        }
    });
    return radio;
}

QLabel* SummaryPopoverController::makeTimeField(const QString& name)
{
    auto* field = new QLabel;
    field->setObjectName(name);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    field->setMinimumWidth(64);
    return field;
}

QWidget* SummaryPopoverController::loadView()
{
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("summaryPopoverView"));
    auto* grid = new QGridLayout(root);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    // Column 0 is the indent: task radios span all three columns from it, while activity radios
    // start in column 1 and times sit in column 2.
    grid->setColumnMinimumWidth(0, 16);

    const int task0 = int(Task::Current);
    const int task1 = int(Task::All);
    const int all = int(Activity::All);
    const int work = int(Activity::Work);
    const int pause = int(Activity::Break);
    const QString allText
        = localized("summaryAllSessions", "Summary popover: every session of a day");
    const QString workText
        = localized("summaryWork", "Summary popover: the work sessions of a day");
    const QString breakText = localized("summaryBreaks", "Summary popover: the breaks of a day");

    m_currentTaskRadioButton
        = makeRadio(localized("summaryThisTask", "Summary popover: the edited task"), task0, true,
            QStringLiteral("currentTaskRadioButton"));
    m_currentTaskAllActivityRadio
        = makeRadio(allText, all, false, QStringLiteral("currentTaskAllActivityRadio"));
    m_currentTaskAllActivityTime = makeTimeField(QStringLiteral("currentTaskAllActivityTime"));
    m_currentTaskWorkActivityRadio
        = makeRadio(workText, work, false, QStringLiteral("currentTaskWorkActivityRadio"));
    m_currentTaskWorkActivityTime = makeTimeField(QStringLiteral("currentTaskWorkActivityTime"));
    m_currentTaskBreakActivityRadio
        = makeRadio(breakText, pause, false, QStringLiteral("currentTaskBreakActivityRadio"));
    m_currentTaskBreakActivityTime = makeTimeField(QStringLiteral("currentTaskBreakActivityTime"));
    m_allTasksRadioButton = makeRadio(localized("summaryAllTasks", "Summary popover: every task"),
        task1, true, QStringLiteral("allTasksRadioButton"));
    m_allTasksAllActivityRadio
        = makeRadio(allText, all, false, QStringLiteral("allTasksAllActivityRadio"));
    m_allTasksAllActivityTime = makeTimeField(QStringLiteral("allTasksAllActivityTime"));
    m_allTasksWorkActivityRadio
        = makeRadio(workText, work, false, QStringLiteral("allTasksWorkActivityRadio"));
    m_allTasksWorkActivityTime = makeTimeField(QStringLiteral("allTasksWorkActivityTime"));
    m_allTasksBreakActivityRadio
        = makeRadio(breakText, pause, false, QStringLiteral("allTasksBreakActivityRadio"));
    m_allTasksBreakActivityTime = makeTimeField(QStringLiteral("allTasksBreakActivityTime"));

    // The current task's side starts chosen, the other one's radios disabled.
    m_currentTaskRadioButton->setChecked(true);
    // This has to match the starting value of m_task, because selectTask() returns early for an
    // unchanged task and would not correct it.
    for (QRadioButton* radio : activityRadios(Task::All))
        radio->setEnabled(false);

    // The task radios land in rows 0 and 4, their activities in rows 1 to 3 and 5 to 7. The row
    // moves on only with the time field, which keeps each time beside its radio.
    int row = 0;
    for (Task side : { Task::Current, Task::All }) {
        grid->addWidget(
            side == Task::Current ? m_currentTaskRadioButton.data() : m_allTasksRadioButton.data(),
            row++, 0, 1, 3);
        const auto radios = activityRadios(side);
        for (int i = 0; i < 3; ++i) {
            // Relies on activityRadios() listing the radios in the order of the raw values 0, 1
            // and 2.
            const Activity activity = Activity(i);
            grid->addWidget(radios[i], row, 1);
            grid->addWidget(side == Task::Current
                    ? currentTaskField(activity)
                    : (activity == Activity::All         ? m_allTasksAllActivityTime.data()
                            : activity == Activity::Work ? m_allTasksWorkActivityTime.data()
                                                         : m_allTasksBreakActivityTime.data()),
                row++, 2);
        }
    }
    return root;
}

// The order must follow the raw values of Activity, since activityRadio() uses them as indexes:
// Work is 1 and so picks the second radio.
std::array<QRadioButton*, 3> SummaryPopoverController::activityRadios(Task task) const
{
    if (task == Task::Current)
        return { m_currentTaskAllActivityRadio, m_currentTaskWorkActivityRadio,
            m_currentTaskBreakActivityRadio };
    return { m_allTasksAllActivityRadio, m_allTasksWorkActivityRadio,
        m_allTasksBreakActivityRadio };
}

QRadioButton* SummaryPopoverController::activityRadio(Task task, Activity activity) const
{
    return activityRadios(task)[std::size_t(activity)];
}

QLabel* SummaryPopoverController::currentTaskField(Activity activity) const
{
    switch (activity) {
    case Activity::All:
        return m_currentTaskAllActivityTime;
    case Activity::Work:
        return m_currentTaskWorkActivityTime;
    case Activity::Break:
        return m_currentTaskBreakActivityTime;
    }
    return nullptr;
}

std::optional<SummaryPopoverController::Activity> SummaryPopoverController::activityTag(
    Task task) const
{
    // find() adds no entry for a missing side, as the map's index operator would.
    const auto found = m_activityTag.find(task);
    if (found == m_activityTag.end())
        return std::nullopt;
    return found->second;
}

// Hands the enabled radios from the side in m_task to the side of `task` and tells the dial. Going
// from Current to All disables and clears the three radios of the edited task, enables the other
// three and checks the one stored for All. m_task itself is left to the caller.
void SummaryPopoverController::selectTask(Task task)
{
    if (task == m_task)
        return;
    for (QRadioButton* radio : activityRadios(m_task)) {
        if (!radio)
            fatal("missing activity radio button");
        // A radio without a tag counts as 0 here and passes; only a tag above 2 stops the program.
        if (senderTag(radio).value_or(0) > 2)
            fatal("incorrect tag in activity radio button");
        radio->setEnabled(false);
        radio->setChecked(false);
    }
    // Clearing a side's marks does not touch m_activityTag, so returning to a side brings back its
    // earlier choice.
    const std::optional<Activity> stored = activityTag(task);
    for (QRadioButton* radio : activityRadios(task)) {
        if (!radio)
            fatal("missing activity radio button");
        const int tag = senderTag(radio).value_or(0);
        if (tag > 2)
            fatal("incorrect tag in activity radio button");
        radio->setEnabled(true);
        radio->setChecked(stored && int(*stored) == tag);
    }
    // Passes `task` because m_task still names the old side here. Both activities go along, so the
    // dial also keeps the choice of the side not shown.
    requireDial().setRunSliceTotal(
        RunSliceTotal(task, activityTag(Task::Current).value_or(Activity::Work),
            activityTag(Task::All).value_or(Activity::Work)));
}

// Sends the stored choice as it stands, so m_task and m_activityTag must be updated before the
// call.
void SummaryPopoverController::applyTotal()
{
    requireDial().setRunSliceTotal(
        RunSliceTotal(m_task, activityTag(Task::Current).value_or(Activity::Work),
            activityTag(Task::All).value_or(Activity::Work)));
}

void SummaryPopoverController::taskRadioAction(QObject* sender)
{
    // A missing tag becomes -1, which is no raw value of a task, and so ends in the fatal stop.
    const std::optional<Task> task
        = RunSliceTotal::taskFromRawValue(senderTag(sender).value_or(-1));
    if (!task)
        fatal("incorrect tag in task radio button");
    // selectTask() compares with the old m_task; storing the new one first would make it return
    // without doing anything.
    selectTask(*task);
    m_task = *task;
}

void SummaryPopoverController::activityRadioAction(QObject* sender)
{
    const std::optional<Activity> activity
        = RunSliceTotal::activityFromRawValue(senderTag(sender).value_or(-1));
    if (!activity)
        fatal("incorrect tag in activity radio button");
    // The choice is filed under m_task, not under the side the radio belongs to. That fits clicks
    // because only the radios of the chosen side are enabled.
    m_activityTag[m_task] = *activity;
    applyTotal();
}

void SummaryPopoverController::popoverDidClose()
{
    // A sender that is gone or is no button, such as a plain icon widget, is left alone.
    if (auto* button = qobject_cast<QAbstractButton*>(m_sender.data()))
        button->setChecked(false);
}

void SummaryPopoverController::setTime(QLabel* field, double seconds)
{
    if (!field)
        fatal("missing total field");
    field->setProperty(secondsProperty, seconds);
    DurationFormatter formatter = makeTotalsFormatter();
    // When the formatter gives nothing the field is blank, yet timeValue() still returns the
    // seconds.
    field->setText(formatter.stringFromTimeInterval(seconds).value_or(QString()));
}

std::optional<double> SummaryPopoverController::timeValue(const QLabel* field)
{
    const QVariant value = field ? field->property(secondsProperty) : QVariant();
    // A field that was never filled gives none, which keeps it apart from a total of 0 seconds.
    if (!value.isValid())
        return std::nullopt;
    return value.toDouble();
}

void SummaryPopoverController::showTotals(RunSliceEditor& dial)
{
    // Works on a copy, because the calls below overwrite the dial's total in steps. With (All,
    // Break, All) on the dial and the starting choices stored, selectTask() sends (All, Work,
    // Work), the first applyTotal() sends (All, Break, Work) and the second restores (All, Break,
    // All).
    const RunSliceTotal total = dial.runSliceTotal();
    selectTask(total.task());
    m_task = total.task();
    // loadView() leaves the edited task's radio checked, so only a total of every task needs the
    // two swapped.
    if (m_task == Task::All) {
        m_allTasksRadioButton->setChecked(true);
        m_currentTaskRadioButton->setChecked(false);
    }
    m_activityTag[Task::Current] = total.currentActivity();
    applyTotal();
    m_activityTag[Task::All] = total.allActivity();
    applyTotal();
    activityRadio(Task::Current, total.currentActivity())->setChecked(true);
    activityRadio(Task::All, total.allActivity())->setChecked(true);

    const std::shared_ptr<RunGroup> fat = dial.fatGroup();
    // Each session adds to All and to its own kind: an hour of work and a half-hour break give
    // 5400, 3600 and 1800 seconds.
    double fatSums[3] = { 0, 0, 0 };
    for (const auto& run : fat->runList())
        for (Activity activity : { Activity::All, Activity::Work, Activity::Break })
            if (isOfActivity(*run, activity))
                fatSums[int(activity)] += sessionSeconds(*run);
    setTime(m_allTasksAllActivityTime, fatSums[int(Activity::All)]);
    setTime(m_allTasksWorkActivityTime, fatSums[int(Activity::Work)]);
    setTime(m_allTasksBreakActivityTime, fatSums[int(Activity::Break)]);

    const std::shared_ptr<RunGroup> selected = dial.selectedGroup();
    // The selected group's own sessions fill a single field: that of its kind, or All for a group
    // of both kinds.
    const Activity ownField = !selected->mode()
        ? Activity::All
        : (*selected->mode() == Mode::Break ? Activity::Break : Activity::Work);
    double own = 0;
    for (const auto& run : selected->runList())
        own += sessionSeconds(*run);
    setTime(currentTaskField(ownField), own);
    // Without a task there is nothing to match in the whole day, so the two other fields of this
    // side stay blank.
    if (!selected->task())
        return;
    // The remaining two fields come from the whole day's sessions of the same task object. For a
    // work group of 7200 seconds whose task also has a break of 1800 that day, Break shows 1800
    // and All shows 9000, provided the day's list holds the same work.
    for (Activity activity : { Activity::All, Activity::Work, Activity::Break }) {
        // Keeps the sum already taken from the group itself.
        if (activity == ownField)
            continue;
        double sum = 0;
        for (const auto& run : fat->runList())
            if (run->task() == selected->task() && isOfActivity(*run, activity))
                sum += sessionSeconds(*run);
        setTime(currentTaskField(activity), sum);
    }
}
