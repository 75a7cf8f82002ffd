/*
 * Builds and runs a date-range chooser that works on the value behind a type-erased binder. Preset
 * clicks and calendar picks both go through write, and then the other control is refreshed from
 * the bound value: a preset click updates the calendar, a pick updates the switch. A binder must
 * be set before either control is used, since both paths stop fatally without one. The value bound
 * when the binder was set is kept aside, and Cancel writes it back by the same route.
 */
#include "log/DateRangePickerViewController.h"

#include "kit/DateRangePicker.h"
#include "kit/KitHelpers.h"
#include "kit/LoadedView.h"
#include "kit/Popover.h"
#include "kit/SwitchStackView.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

DateRangePickerViewController::DateRangePickerViewController(QObject* parent)
    : QObject(parent)
{
}

// The lambda given to the switch captures this, and disconnect does not reach it, so it is
// replaced by an empty action. The controls are held in QPointers, which are null if the view went
// first.
DateRangePickerViewController::~DateRangePickerViewController()
{
    // The view may outlive the controller inside its popover for a moment: it must not call
    // back.
    if (m_presetRangeSwitch)
        m_presetRangeSwitch->setAction({});
    if (m_dateRangePicker)
        disconnect(m_dateRangePicker, nullptr, this, nullptr);
}

void DateRangePickerViewController::setRepresentedObject(std::any object)
{
    // The test comes before anything is stored, and the type must match exactly, since any_cast
    // does no conversions.
    if (!std::any_cast<PresetRangeBinder>(&object))
        fatal(QStringLiteral("not the expected Preset Range binder for DateRangePicker"));
    m_representedObject = std::move(object);
    // requireBinder reads the member, so the new object has to be stored first. Setting another
    // binder later also moves the value that Cancel goes back to.
    m_previousRange = requireBinder().get();
    if (isViewLoaded())
        updatePicker();
}

std::optional<DateRangePickerViewController::PresetRangeBinder>
DateRangePickerViewController::presetRangeBinder() const
{
    // Unlike requireBinder, this may be called with no binder set; the caller gets a copy or
    // nothing.
    if (const auto* binder = std::any_cast<PresetRangeBinder>(&m_representedObject))
        return *binder;
    return std::nullopt;
}

const DateRangePickerViewController::PresetRangeBinder&
DateRangePickerViewController::requireBinder() const
{
    // The pointer form of any_cast gives null instead of throwing, both for an empty object and
    // for one of another type.
    const auto* binder = std::any_cast<PresetRangeBinder>(&m_representedObject);
    if (!binder)
        fatal(QStringLiteral("not the expected Preset Range binder for DateRangePicker"));
    return *binder;
}

QWidget* DateRangePickerViewController::view()
{
    return loadViewOnce(
        m_view, [this] { return loadView(); }, [this] { viewDidLoad(); });
}

QWidget* DateRangePickerViewController::loadView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("dateRangePickerView"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(12, 12, 12, 12);
    auto* row = new QHBoxLayout;
    column->addLayout(row);

    m_presetRangeSwitch = new SwitchStackView(Qt::Vertical, view);
    m_presetRangeSwitch->setObjectName(QStringLiteral("presetRangeSwitch"));
    m_presetRangeSwitch->stackLayout()->setSpacing(4);
    // The custom entry's default interval is never used: only its tag is read, and its title is
    // given here. A click on it takes the interval from the bound value instead.
    const struct {
        PresetRange range;
        QString title;
    } presets[] = {
        { PresetRange::clear(), PresetRange::clear().title() },
        { PresetRange::today(), PresetRange::today().title() },
        { PresetRange::lastWeek(), PresetRange::lastWeek().title() },
        { PresetRange::lastMonth(), PresetRange::lastMonth().title() },
        { PresetRange::lastYear(), PresetRange::lastYear().title() },
        { PresetRange::custom(DateInterval()),
            localized("dateRangeCustom", "Date-range preset: the days picked on the calendar") },
    };
    for (const auto& preset : presets) {
        auto* button = new QPushButton(preset.title);
        button->setObjectName(QStringLiteral("preset%1").arg(preset.range.tag()));
        // The tag is the link between button and value: applyPresetTag turns it back into a range
        // and selectPresetTag finds the button by it, so the order of the buttons can change
        // freely.
        SwitchStackView::setTag(button, preset.range.tag());
        // In a dialog, a focused auto-default button takes over the Return key, which is meant for
        // OK.
        button->setAutoDefault(false);
        m_presetRangeSwitch->addArrangedSubview(button);
    }
    m_presetRangeSwitch->stackLayout()->addStretch();
    m_presetRangeSwitch->setAction([this](SwitchStackView& sender) { presetRangeAction(&sender); });
    row->addWidget(m_presetRangeSwitch);

    m_dateRangePicker = new DateRangePicker(view);
    m_dateRangePicker->setObjectName(QStringLiteral("dateRangePicker"));
    m_dateRangePicker->setAccessibleName(
        localized("Date range", "Accessible name of the date-range picker"));
    m_dateRangePicker->setMinimumSize(300, 220);
    connect(m_dateRangePicker, &DateRangePicker::rangePicked, this,
        &DateRangePickerViewController::dateRangePickerAction);
    row->addWidget(m_dateRangePicker, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancelButton = new QPushButton(localized("Cancel", "Cancel button title"), view);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setAutoDefault(false);
    connect(
        m_cancelButton, &QPushButton::clicked, this, &DateRangePickerViewController::cancelAction);
    m_okButton = new QPushButton(localized("OK", "OK"), view);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &DateRangePickerViewController::okAction);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_okButton);
    column->addLayout(buttons);
    return view;
}

void DateRangePickerViewController::viewDidLoad()
{
    // A binder set before the view was loaded is shown now; one set later reaches the calendar
    // through setRepresentedObject.
    if (m_representedObject.has_value()) {
        updatePicker();
        selectPresetTag();
    }
}

void DateRangePickerViewController::write(const PresetRange& value)
{
    // Preset clicks, calendar picks and Cancel all pass through here, so the binder sees the same
    // order each time, update before set.
    const PresetRangeBinder& binder = requireBinder();
    binder.update(value);
    binder.set(value);
}

void DateRangePickerViewController::applyPresetTag(const SelectionTagProvider* sender)
{
    if (!sender)
        fatal(QStringLiteral("wrong preset range tag"));
    // The interval is read before write replaces the bound value, so Custom starts from the span
    // that was in force until the click.
    const std::optional<PresetRange> value
        = PresetRange::fromRawValue({ sender->selectedTag(), requireBinder().get().interval() });
    if (!value)
        fatal(QStringLiteral("wrong preset range tag"));
    write(*value);
    updatePicker();
}

void DateRangePickerViewController::dateRangePickerAction()
{
    if (!m_dateRangePicker)
        return;
    const Date start = m_dateRangePicker->dateValue();
    const double toNextDay = startOfNextDay(start) - start;
    // A pick with length 0 at midnight becomes the whole day, and one of 259200 s, three days,
    // keeps its length. The minimum is measured to the next midnight rather than fixed at 86400 s,
    // as a day with a clock change is shorter or longer.
    write(PresetRange::custom(
        DateInterval(start, start + std::max(m_dateRangePicker->timeInterval(), toNextDay))));
    // The value is now a custom one, so the switch has to leave the preset it showed, even if the
    // picked days equal that preset's.
    selectPresetTag();
}

void DateRangePickerViewController::selectPresetTag()
{
    if (m_presetRangeSwitch)
        m_presetRangeSwitch->selectItemWithTag(requireBinder().get().tag());
}

void DateRangePickerViewController::updatePicker()
{
    if (!m_dateRangePicker)
        return;
    // Today is only what the calendar displays for a value without an interval; nothing is
    // written, so the bound value stays without one.
    const DateInterval interval
        = requireBinder().get().interval().value_or(PresetRange::todayInterval(now()));
    m_dateRangePicker->setRange(interval.start, interval.duration());
}

void DateRangePickerViewController::okAction()
{
    // Nothing is left to write, since each change has already gone through the binder.
    dismiss();
}

void DateRangePickerViewController::cancelAction()
{
    // The write must come before dismiss: closing the popover can destroy this controller, which
    // the popover owns. In this class only Cancel puts the old value back, so closing in another
    // way keeps the last change.
    write(m_previousRange);
    dismiss();
}

void DateRangePickerViewController::dismiss()
{
    // Without a popover the window that holds the view is hidden, not closed.
    if (m_popover)
        m_popover->close();
    else if (m_view && m_view->window())
        m_view->window()->hide();
}

Popover* DateRangePickerViewController::presentInPopover(
    std::unique_ptr<DateRangePickerViewController> controller, const QRect& anchor)
{
    auto* popover = new Popover(Popover::Behavior::transient);
    popover->setObjectName(QStringLiteral("dateRangePickerPopover"));
    // The popover goes away once closed, so a caller must not use the returned pointer after that
    // without a guard.
    popover->setReleasedWhenClosed(true);
    popover->setDetachable(controller->popoverShouldDetach());
    // Taken before the move below empties the unique_ptr. The popover then owns the controller,
    // and the lambda uses this pointer to fetch the view.
    DateRangePickerViewController* shown = controller.get();
    shown->m_popover = popover;
    popover->setContentViewController(std::move(controller), [shown] { return shown->view(); });
    popover->showRelativeTo(anchor);
    return popover;
}
