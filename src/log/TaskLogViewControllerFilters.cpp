// The activity log's filters (kind, description, date range, duration range) and the totals of
// its footer: the controls, their binders and the popovers they open.
#include "log/TaskLogViewController.h"

#include "kit/DurationLabel.h"
#include "kit/ImageAssets.h"
#include "log/DateRangePickerViewController.h"
#include "log/DateRangeText.h"
#include "log/DateRangeView.h"
#include "log/DurationRangeController.h"
#include "log/LogFilters.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// The kind pop-up's items carry these as their data. modeFilterAction() compares only with workTag
// and breakTag, so allKindsTag, like a missing tag, ends up as no kind at all, which lists both.
constexpr int allKindsTag = 0;
constexpr int workTag = 1;
constexpr int breakTag = 2;

// The tag an item of a pop-up carries.
int itemTag(const QComboBox& popUp, int index)
{
    // An item without data gives -1 instead of the 0 that toInt() would return, because 0 is
    // itself a tag: the one for all kinds.
    const QVariant tag = popUp.itemData(index);
    return tag.isValid() ? tag.toInt() : -1;
}

// The popovers are placed in screen coordinates, so the widget's own origin is mapped to the
// screen and its size kept. A null widget gives a null rectangle.
QRect globalRect(const QWidget* widget)
{
    return widget ? QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()) : QRect();
}

} // namespace

const QString& TaskLogViewController::dateRangePickerSegue()
{
    static const QString identifier = QStringLiteral("DateRangePickerSegue");
    return identifier;
}

const QString& TaskLogViewController::durationRangeSegue()
{
    static const QString identifier = QStringLiteral("DurationRangeSegue");
    return identifier;
}

// ---- Controls ---------------------------------------------------------------------------------

QWidget* TaskLogViewController::makeFilterControls()
{
    // The bar is made without a parent, so it belongs to whoever receives it. The four controls
    // are its children and go with it, which empties the QPointer members that refer to them.
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("logFilters"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(8);

    m_modeFilterPopUp = new QComboBox(bar);
    m_modeFilterPopUp->setObjectName(QStringLiteral("modeFilterPopUp"));
    m_modeFilterPopUp->addItem(localized("All", "All"), allKindsTag);
    m_modeFilterPopUp->addItem(localizedName(Mode::Work), workTag);
    m_modeFilterPopUp->addItem(localizedName(Mode::Break), breakTag);
    m_modeFilterPopUp->setAccessibleName(
        localized("Session kind", "Accessible name of the activity log's kind filter"));
    // activated fires for a choice made by the user and not for setCurrentIndex(), so code that
    // moves the index does not set off a filter change.
    connect(m_modeFilterPopUp, &QComboBox::activated, this, [this] { modeFilterAction(); });
    row->addWidget(m_modeFilterPopUp);

    m_descriptionFilterField = new QLineEdit(bar);
    m_descriptionFilterField->setObjectName(QStringLiteral("descriptionFilterField"));
    m_descriptionFilterField->setClearButtonEnabled(true);
    const QString search
        = localized("Search descriptions", "Placeholder of the activity log's description filter");
    m_descriptionFilterField->setPlaceholderText(search);
    m_descriptionFilterField->setAccessibleName(search);
    m_descriptionFilterField->setMinimumWidth(180);
    // Every keystroke filters; the reloads they ask for coalesce into one.
    connect(m_descriptionFilterField, &QLineEdit::textChanged, this,
        [this] { descriptionFilterAction(); });
    row->addWidget(m_descriptionFilterField, 1);

    m_dateRangeToolbarButton = new QToolButton(bar);
    m_dateRangeToolbarButton->setObjectName(QStringLiteral("dateRangeToolbarButton"));
    m_dateRangeToolbarButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_dateRangeToolbarButton->setAccessibleName(
        localized("Date range", "Accessible name of the date-range picker"));
    m_dateRangeToolbarButton->setMinimumWidth(110);
    connect(m_dateRangeToolbarButton, &QToolButton::clicked, this,
        [this] { performSegue(dateRangePickerSegue(), m_dateRangeToolbarButton.data()); });
    row->addWidget(m_dateRangeToolbarButton);

    m_durationRangeToolbarPopUpButton = new QComboBox(bar);
    QComboBox& durations = *m_durationRangeToolbarPopUpButton;
    durations.setObjectName(QStringLiteral("durationRangeToolbarPopUpButton"));
    durations.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    durations.setAccessibleName(
        localized("Session length", "Accessible name of the duration popover's slider"));
    using Case = DurationRange::Case;
    const QIcon icon = ImageAssets::iconNamed(QStringLiteral("TodayDial"));
    for (const Case plain : { Case::anyDuration, Case::lessThanOneMinute, Case::lessThanFiveMinutes,
             Case::lessThanHalfAnHour, Case::lessThanOneHour, Case::moreThanOneHour }) {
        const DurationRange range(plain);
        durations.addItem(range.title(), range.tag());
    }
    // The custom item follows the six fixed ranges, so it sits at index 6. Other code finds it by
    // its tag and not by that position.
    durations.addItem(DurationRange::customItemTitle(), DurationRange::customTag);
    durations.setItemIcon(0, icon);
    // The icon is read back from the item and kept, because updateDurationPopUp() takes it off
    // every item but the current one and needs a copy to put it on the next choice.
    m_durationRangePopUpIcon = durations.itemIcon(0);
    // activated also fires when the current item is chosen again, so picking the custom item a
    // second time can reopen its popover. The setCurrentIndex() in updateDurationPopUp() does not
    // come back here.
    connect(&durations, &QComboBox::activated, this, [this] { durationFilterAction(); });
    row->addWidget(&durations);
    // This has to follow the storing of the icon, which it hands to the current item. With false
    // the index stays on the first item added.
    updateDurationPopUp(false);
    return bar;
}

QWidget* TaskLogViewController::makeTotals(QWidget* footer)
{
    auto* totals = new QWidget(footer);
    totals->setObjectName(QStringLiteral("totals"));
    auto* row = new QHBoxLayout(totals);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The field comes in as a reference to the member's QPointer, so each call fills the member
    // that showTotals() writes to later. The caption serves both as the visible label and as the
    // accessible name of the number beside it.
    auto add = [&](QPointer<DurationLabel>& field, const char* name, const QString& caption) {
        auto* label = new QLabel(caption, totals);
        label->setForegroundRole(QPalette::PlaceholderText);
        field = new DurationLabel(totals);
        field->setObjectName(QString::fromLatin1(name));
        field->setAccessibleName(caption);
        QFont bold = field->font();
        bold.setBold(true);
        field->setFont(bold);
        label->setBuddy(field);
        row->addWidget(label);
        row->addWidget(field);
        row->addSpacing(8);
    };
    add(m_totalField, "totalField",
        localized("logTotal", "Activity log footer: the length of every listed session"));
    add(m_averageField, "averageField",
        localized("logAverage", "Activity log footer: the average length of a listed session"));
    add(m_minField, "minField",
        localized("logShortest", "Activity log footer: the shortest listed session"));
    add(m_maxField, "maxField",
        localized("logLongest", "Activity log footer: the longest listed session"));
    return totals;
}

QLabel* TaskLogViewController::dateRangeField() const
{
    // Null until the date-range view exists and again once it is gone, so callers test the result.
    return m_dateRangeView ? m_dateRangeView->dateRangeField() : nullptr;
}

// ---- Binders ----------------------------------------------------------------------------------

std::optional<Binder<DateInterval>> TaskLogViewController::dateRangeBinder()
{
    if (!m_dateRangeBinder && !m_bindersDropped) {
        // The binders hold the log without owning it: it drops them at its close.
        m_dateRangeBinder.emplace([this] { return m_dateRange; },
            [this](const std::optional<DateInterval>& value) {
                // The value is stored before the test is rebuilt, because updateFilterPredicate()
                // reads the members and takes no argument. The reload comes last and lists the
                // sessions through the new test. The third function only rewrites the text and
                // leaves the filter alone.
                m_dateRange = value;
                updateFilterPredicate();
                updateTaskHeader();
                reloadRuns();
            },
            [this](const std::optional<DateInterval>& value) { updateDateRangeField(value); });
    }
    return m_dateRangeBinder;
}

// The binder gets the same function for both ways of writing, so a preset that arrives by either
// one passes through applyPresetRange() and reaches the date range too. Once the binders are
// dropped the result is empty, and presentDateRangePicker() then opens nothing.
std::optional<RequiredBinder<PresetRange>> TaskLogViewController::presetRangeBinder()
{
    if (!m_presetRangeBinder && !m_bindersDropped) {
        auto apply = [this](const PresetRange& preset) { applyPresetRange(preset); };
        m_presetRangeBinder.emplace([this] { return m_presetRange; }, apply, apply);
    }
    return m_presetRangeBinder;
}

std::optional<RequiredBinder<DurationRange>> TaskLogViewController::durationRangeBinder()
{
    if (!m_durationRangeBinder && !m_bindersDropped) {
        // This one function is shared by both ways of writing. The plain one leaves the pop-up
        // alone, while the other also moves it to the item of the new range, after the store,
        // since updateDurationPopUp() reads m_durationRange.
        auto set = [this](const DurationRange& value) {
            m_durationRange = value;
            updateFilterPredicate();
            updateTaskHeader();
            reloadRuns();
        };
        m_durationRangeBinder.emplace([this] { return m_durationRange; }, set,
            [this, set](const DurationRange& value) {
                set(value);
                updateDurationPopUp(true);
            });
    }
    return m_durationRangeBinder;
}

void TaskLogViewController::dropBinders()
{
    // The flag keeps a late call to one of the getters from making a binder anew, whose functions
    // would hold a bare pointer to a log that is closing.
    m_bindersDropped = true;
    m_dateRangeBinder.reset();
    m_presetRangeBinder.reset();
    m_durationRangeBinder.reset();
}

// A preset is turned into an interval here and passed on through the date-range binder, which
// filters and reloads. An empty interval lifts the date filter. With the binders dropped, the
// preset is still remembered but the listed sessions do not change.
void TaskLogViewController::applyPresetRange(const PresetRange& preset)
{
    m_presetRange = preset;
    const std::optional<DateInterval> interval = preset.interval();
    if (const auto binder = dateRangeBinder()) {
        binder->update(interval);
        binder->set(interval);
    }
    // While the picker is open its button shows no title.
    if (!dateRangePickerController())
        updateDateRangeButton(preset);
}

// ---- Actions ----------------------------------------------------------------------------------

void TaskLogViewController::modeFilterAction()
{
    // A missing pop-up or an empty choice gives -1, which matches neither kind and so lists both.
    // For example, index 2 carries tag 2, which is breakTag, and the filter becomes Mode::Break.
    const int index = m_modeFilterPopUp ? m_modeFilterPopUp->currentIndex() : -1;
    const int tag = index < 0 ? -1 : itemTag(*m_modeFilterPopUp, index);
    m_filteredMode = tag == workTag ? std::optional(Mode::Work)
        : tag == breakTag           ? std::optional(Mode::Break)
                                    : std::nullopt;
    updateFilterPredicate();
    updateTaskHeader();
    reloadRuns();
    // Choosing from the pop-up leaves the keyboard focus on it; this hands it to the table so the
    // keys work on the sessions again.
    focusRunsTableLater();
}

// The text is taken as typed, spaces included. Unlike the kind filter, this does not send the
// focus to the table, which would interrupt the typing after the first letter.
void TaskLogViewController::descriptionFilterAction()
{
    if (!m_descriptionFilterField)
        return;
    m_descriptionFilter = m_descriptionFilterField->text();
    updateFilterPredicate();
    updateTaskHeader();
    reloadRuns();
}

void TaskLogViewController::focusFilter()
{
    if (!m_descriptionFilterField || !m_descriptionFilterField->window())
        return;
    // The window is activated first, since a field receives keys only in the active window.
    // Selecting the whole text lets the next keystroke replace the old filter.
    m_descriptionFilterField->window()->activateWindow();
    m_descriptionFilterField->setFocus(Qt::ShortcutFocusReason);
    m_descriptionFilterField->selectAll();
}

void TaskLogViewController::clearDateRangeAction()
{
    // The write goes through the date-range binder and not the preset's, which is why
    // m_presetRange and the button's title survive the clearing.
    if (const auto binder = dateRangeBinder()) {
        binder->update(std::nullopt);
        binder->set(std::nullopt);
    }
    focusRunsTableLater();
}

void TaskLogViewController::durationFilterAction()
{
    if (!m_durationRangeToolbarPopUpButton)
        return;
    // The pop-up shows the icon and the custom title again once its menu has gone.
    const QPointer<TaskLogViewController> self(this);
    // This is queued ahead of the early returns, so it follows every choice, the custom one
    // included. It runs after the code below and therefore sees the range set there. The guarded
    // pointer covers a log deleted in the meantime.
    RunLoop::main().after(0.01, [self] {
        if (self)
            self->updateDurationPopUp(false);
    });
    const int index = m_durationRangeToolbarPopUpButton->currentIndex();
    // No current item, or a tag that stands for no range, leaves the duration filter as it was.
    const std::optional<DurationRange> range = index < 0
        ? std::nullopt
        : DurationRange::durationRangeForTag(itemTag(*m_durationRangeToolbarPopUpButton, index));
    if (!range)
        return;
    // Choosing the custom item does not change the filter by itself: m_durationRange keeps its old
    // value until the popover writes through its binder.
    if (range->isCustom()) {
        performSegue(durationRangeSegue(), m_durationRangeToolbarPopUpButton.data());
        return;
    }
    if (const auto binder = durationRangeBinder())
        binder->set(*range);
}

// ---- Predicate, totals, titles ----------------------------------------------------------------

void TaskLogViewController::updateFilterPredicate()
{
    // The test is built from the four members as they stand, so each setter stores its value first
    // and calls this next. The list itself is not rebuilt here; callers follow with reloadRuns().
    LogFilters filters;
    filters.filteredMode = m_filteredMode;
    filters.descriptionFilter = m_descriptionFilter;
    filters.dateRange = m_dateRange;
    filters.durationRange = m_durationRange.closedRange();
    setRunFilter(filters.runPassesFilters());
    // The same bounds go into the test and to handleChangedRun(), so the decision how to refresh
    // after an edit agrees with what the log lists.
    setDurationBounds(filters.durationRange);
}

double TaskLogViewController::aggregateDuration(LogTotals::Aggregate aggregate) const
{
    // The leading :: picks the free function. Without it the name would find this one-argument
    // member, and the call would not compile.
    return ::aggregateDuration(runs(), aggregate);
}

void TaskLogViewController::showTotals()
{
    // Without the footer there is nothing to fill. The numbers come from runs(), the list of the
    // last rebuild, so a filter just changed shows in them only after the pending reload.
    if (!m_totalField)
        return;
    // One pass for the four.
    const LogTotals totals = LogTotals::of(runs());
    m_totalField->setSeconds(totals.value(LogTotals::Aggregate::sum));
    m_averageField->setSeconds(totals.value(LogTotals::Aggregate::average));
    m_minField->setSeconds(totals.value(LogTotals::Aggregate::min));
    m_maxField->setSeconds(totals.value(LogTotals::Aggregate::max));
}

void TaskLogViewController::updateDateRangeButton(const std::optional<PresetRange>& preset)
{
    if (!m_dateRangeToolbarButton)
        return;
    // An empty preset blanks the button, which is how it looks while the picker is open.
    m_dateRangeToolbarButton->setText(preset ? preset->title() : QString());
    m_dateRangeToolbarButton->adjustSize();
}

void TaskLogViewController::updateDateRangeField(const std::optional<DateInterval>& interval)
{
    // With no interval given, the text falls back in two steps: to m_dateRange when that is set,
    // then to the days of the groups. The fallback is worked out even when an interval is given,
    // as value_or() evaluates its argument first.
    if (QLabel* field = dateRangeField())
        field->setText(dateRangeFieldText(interval.value_or(intervalOfGroups())));
}

DateInterval TaskLogViewController::intervalOfGroups() const
{
    if (m_dateRange)
        return *m_dateRange;
    // The groups of the listed sessions: without a date range they are made of the same runs
    // and days as groups made afresh would be, so they are not made a second time.
    return intervalOfRunGroups(m_groups, RunLoop::main().now());
}

void TaskLogViewController::updateDurationPopUp(bool selecting)
{
    QComboBox* popUp = m_durationRangeToolbarPopUpButton;
    if (!popUp)
        return;
    // Selecting is for a range that was set elsewhere, such as in the popover. After a choice in
    // the pop-up itself the index is already right. A tag without an item leaves the index alone.
    if (selecting) {
        const int index = popUp->findData(m_durationRange.tag());
        if (index >= 0)
            popUp->setCurrentIndex(index);
    }
    // The custom item shows its actual range only while it is both chosen and in force. If it is
    // picked at index 6 while a fixed range still filters, it keeps the general title; once the
    // popover sets a custom range, it takes that range's title; moving to index 2 brings the
    // general title back.
    const int custom = popUp->findData(DurationRange::customTag);
    if (custom >= 0)
        popUp->setItemText(custom,
            m_durationRange.isCustom() && popUp->currentIndex() == custom
                ? m_durationRange.title()
                : DurationRange::customItemTitle());
    // The icon is seen on the closed pop-up only: on the chosen item.
    for (int i = 0; i < popUp->count(); ++i)
        popUp->setItemIcon(i, i == popUp->currentIndex() ? m_durationRangePopUpIcon : QIcon());
    popUp->adjustSize();
}

// ---- Popovers ---------------------------------------------------------------------------------

DateRangePickerViewController* TaskLogViewController::dateRangePickerController() const
{
    // A result other than null also tells applyPresetRange() that the picker is open and the
    // button must stay blank.
    return m_dateRangePopover
        ? qobject_cast<DateRangePickerViewController*>(m_dateRangePopover->contentViewController())
        : nullptr;
}

void TaskLogViewController::presentDateRangePicker()
{
    const auto binder = presetRangeBinder();
    // A second click while the picker is open does nothing, and neither does one after the binders
    // were dropped.
    if (!binder || m_dateRangePopover)
        return;
    auto picker = std::make_unique<DateRangePickerViewController>();
    picker->setRepresentedObject(*binder);
    m_dateRangePopover = DateRangePickerViewController::presentInPopover(
        std::move(picker), globalRect(m_dateRangeToolbarButton));
    updateDateRangeButton(std::nullopt);
    const QPointer<TaskLogViewController> self(this);
    connect(m_dateRangePopover, &Popover::willClose, this, [self] {
        if (!self)
            return;
        // The pointer is cleared already at willClose, while the popover object may still exist.
        // Otherwise dateRangePickerController() would still find the picker, and a new click on
        // the button would be refused. The button then gets back the title of the preset now in
        // force.
        self->m_dateRangePopover.clear();
        self->updateDateRangeButton(self->m_presetRange);
    });
}

void TaskLogViewController::presentDurationRange()
{
    const auto binder = durationRangeBinder();
    // No handler clears this pointer at closing; it empties when the popover object is destroyed,
    // and until then a second request opens nothing.
    if (!binder || m_durationRangePopover)
        return;
    auto controller = std::make_unique<DurationRangeController>();
    controller->setRepresentedObject(*binder);
    m_durationRangePopover = DurationRangeController::presentInPopover(
        std::move(controller), globalRect(m_durationRangeToolbarPopUpButton));
}

bool TaskLogViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The date-range popover goes when the log stops being the active window; once torn off
    // into a window of its own it stays.
    if (watched == m_window && event->type() == QEvent::WindowDeactivate && m_dateRangePopover
        && m_dateRangePopover->isVisible() && !m_dateRangePopover->isDetached()) {
        // The popover is held weakly because it may be gone by the next turn. The wait lets the
        // change of window finish, so that activeWindow() names the one that took over, and the
        // detached state is tested again as it may have changed meanwhile.
        const QPointer<Popover> popover = m_dateRangePopover;
        RunLoop::main().post([popover] {
            // The popover taking the keys itself is no leaving.
            if (!popover || popover->isDetached() || QApplication::activeWindow() == popover)
                return;
            popover->close();
        });
    }
    // The event is passed on in every case; this filter only watches and does not swallow it.
    return QObject::eventFilter(watched, event);
}
