/*
 * Builds a two-knob slider view and carries values between it and a binder: bound seconds become
 * knob fractions, and moved knobs become a custom range written back at once. A binder must be set
 * before the view is first asked for, because filling the view reads it. The value held when the
 * view loads, or when a later binder is set, is kept for Cancel. OK, Cancel and a plain dismissal
 * each make one binder update, and a shared closed flag keeps the slider and popover callbacks
 * from writing after that.
 */
#include "log/DurationRangeController.h"

#include "kit/DurationLabel.h"
#include "kit/LoadedView.h"
#include "kit/Popover.h"
#include "kit/RangeSlider.h"
#include "platform/Localization.h"
#include "platform/Log.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr char notTheBinder[] = "not the expected Range binder for DurationRangeController";

double clampedFraction(double fraction)
{
    return std::clamp(fraction, 0.0, 1.0);
}
} // namespace

DurationRangeController::DurationRangeController(QObject* parent)
    : QObject(parent)
{
}

DurationRangeController::~DurationRangeController()
{
    // The slider's callback holds a bare `this`, so it must go before the controller does. The
    // pointer is null when the view was destroyed first.
    if (m_rangeSlider)
        m_rangeSlider->setOnControlChanged({});
}

void DurationRangeController::setRepresentedObject(std::any object)
{
    // The pointer form of any_cast gives null on a mismatch instead of throwing, so a wrong object
    // is caught before it replaces the stored one.
    if (!std::any_cast<RangeBinder>(&object))
        fatal(notTheBinder);
    m_representedObject = std::move(object);
    if (isViewLoaded()) {
        // Taken afresh for each new object, so Cancel goes back to the value of the latest binder.
        // Before the view is loaded, viewDidLoad() does this instead.
        m_previousRange = requireBinder().get();
        updateSlider();
    }
}

std::optional<DurationRangeController::RangeBinder> DurationRangeController::rangeBinder() const
{
    if (const auto* binder = std::any_cast<RangeBinder>(&m_representedObject))
        return *binder;
    return std::nullopt;
}

const DurationRangeController::RangeBinder& DurationRangeController::requireBinder() const
{
    const auto* binder = std::any_cast<RangeBinder>(&m_representedObject);
    if (!binder)
        fatal(notTheBinder);
    return *binder;
}

DurationRange::ClosedRange DurationRangeController::boundRange() const
{
    // `anyDuration` has no range, so it reads as 0 to 28800 seconds, the slider's full span.
    return requireBinder().get().closedRange().value_or(DurationRange::customStart);
}

QWidget* DurationRangeController::view()
{
    return loadViewOnce(
        m_view, [this] { return loadView(); }, [this] { viewDidLoad(); });
}

QWidget* DurationRangeController::loadView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("durationRangeView"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(12, 12, 12, 12);

    auto* bounds = new QGridLayout;
    bounds->setColumnStretch(2, 1);
    // Kept as a member because it is hidden together with the lower bound; the label of the upper
    // bound always stays and needs no pointer.
    m_minValueLabel = new QLabel(
        localized("durationRangeMoreThan", "Duration popover: before the shortest length"), view);
    m_minValue = new DurationLabel(view);
    m_minValue->setObjectName(QStringLiteral("minValue"));
    auto* maxValueLabel = new QLabel(
        localized("durationRangeLessThan", "Duration popover: before the longest length"), view);
    m_maxValue = new DurationLabel(view);
    m_maxValue->setObjectName(QStringLiteral("maxValue"));
    for (DurationLabel* field : { m_minValue.data(), m_maxValue.data() }) {
        QFont bold = field->font();
        bold.setBold(true);
        field->setFont(bold);
    }
    bounds->addWidget(m_minValueLabel, 0, 0);
    bounds->addWidget(m_minValue, 0, 1);
    bounds->addWidget(maxValueLabel, 1, 0);
    bounds->addWidget(m_maxValue, 1, 1);
    column->addLayout(bounds);

    m_rangeSlider = new RangeSlider(view);
    m_rangeSlider->setObjectName(QStringLiteral("rangeSlider"));
    m_rangeSlider->setAccessibleName(
        localized("Session length", "Accessible name of the duration popover's slider"));
    // The slider counts minutes while ranges are in seconds: 480 minutes are the 28800 seconds of
    // `customStart`. Each crossing between the two multiplies or divides by 60.
    m_rangeSlider->setMinValue(sliderMinimum);
    m_rangeSlider->setMaxValue(sliderMaximum);
    m_rangeSlider->setSnapsToIntegers(true);
    m_rangeSlider->setMinimumWidth(320);
    // Captures `this` unguarded; the destructor, close() and popoverWillClose() take the callback
    // away again.
    m_rangeSlider->setOnControlChanged([this](RangeSlider&) { sliderChanged(); });
    column->addWidget(m_rangeSlider);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancelButton = new QPushButton(localized("Cancel", "Cancel button title"), view);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, &DurationRangeController::cancelAction);
    m_okButton = new QPushButton(localized("OK", "OK"), view);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &DurationRangeController::okAction);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_okButton);
    column->addLayout(buttons);
    return view;
}

void DurationRangeController::viewDidLoad()
{
    // Zero reads as nothing in the bound fields.
    m_minValue->formatter().setHideZeroValue(true);
    m_maxValue->formatter().setHideZeroValue(true);
    if (m_representedObject.has_value()) {
        // Covers a binder that was set before there was a view, when setRepresentedObject() only
        // stored it.
        m_previousRange = requireBinder().get();
        updateSlider();
    }
    // Before any knob moves, the fields show the bound value.
    const DurationRange::ClosedRange range = boundRange();
    m_minValue->setSeconds(range.first);
    m_maxValue->setSeconds(range.second);
    updateFieldVisibility();
}

void DurationRangeController::updateSlider()
{
    // Null until loadView() has run, and again once the view is destroyed.
    if (!m_rangeSlider)
        return;
    // Seconds become minutes, then a fraction of the span. For 3600...86400 the lower knob sits at
    // 60 / 480 = 0.125; the upper comes to 1440 / 480 = 3 and is clamped to 1.
    const DurationRange::ClosedRange range = boundRange();
    const double span = m_rangeSlider->maxValue() - m_rangeSlider->minValue();
    // The slider reaches 8 hours; a longer bound (more than one hour: up to a day) sits at its
    // end rather than beyond the bar.
    m_rangeSlider->core().setSelection(
        { clampedFraction((range.first / 60 - m_rangeSlider->minValue()) / span),
            clampedFraction((range.second / 60 - m_rangeSlider->minValue()) / span) });
    // The selection was set on the core, not through the widget, so a repaint is asked for here.
    m_rangeSlider->update();
}

void DurationRangeController::sliderChanged()
{
    // A knob move arriving after closing must not overwrite the value that OK or Cancel left.
    if (!m_rangeSlider || m_closed)
        return;
    const SelectionRange& selection = m_rangeSlider->selection();
    const double minimum = m_rangeSlider->minValue();
    const double span = m_rangeSlider->maxValue() - minimum;
    // The way back from updateSlider(): fractions 0.25 and 0.5 of 480 minutes are 120 and 240
    // minutes, so 7200 and 14400 seconds.
    const double lower = (minimum + selection.start * span) * 60;
    const double upper = (minimum + selection.end * span) * 60;
    requireBinder().set(DurationRange::custom(lower, upper));
    // Read back from the binder, so the fields show what is bound rather than what was computed
    // here.
    const DurationRange::ClosedRange range = boundRange();
    m_minValue->setSeconds(range.first);
    m_maxValue->setSeconds(range.second);
    updateFieldVisibility();
}

void DurationRangeController::updateFieldVisibility()
{
    if (!m_minValue || !m_minValueLabel)
        return;
    const std::optional<DurationRange::ClosedRange> range = requireBinder().get().closedRange();
    // With the lower knob at the very start, the computed bound is exactly 0, so a plain
    // comparison is enough. No range at all hides the line as well.
    const bool hidden = !range || range->first == 0;
    m_minValueLabel->setHidden(hidden);
    m_minValue->setHidden(hidden);
}

void DurationRangeController::commitRange()
{
    // The result is custom even if no knob moved: a bound `lessThanOneHour` becomes the custom
    // range 0...3600, and `anyDuration` becomes 0...28800.
    requireBinder().update(DurationRange::custom(boundRange()));
    close();
}

void DurationRangeController::cancelAction()
{
    // The whole earlier choice goes back, not just its bounds, so a fixed case returns as that
    // case and not as a custom range.
    requireBinder().update(m_previousRange);
    close();
}

void DurationRangeController::close()
{
    // Set before the popover is closed, so that popoverWillClose() finds the choice settled and
    // does not update the binder a second time.
    m_closed = true;
    if (m_rangeSlider)
        m_rangeSlider->setOnControlChanged({});
    // Without a popover the view stands in some window, possibly its own, and that window is
    // hidden instead.
    if (m_popover)
        m_popover->close();
    else if (m_view && m_view->window())
        m_view->window()->hide();
}

void DurationRangeController::popoverWillClose()
{
    if (m_closed || !m_representedObject.has_value())
        return;
    m_closed = true;
    if (m_rangeSlider)
        m_rangeSlider->setOnControlChanged({});
    // The knobs wrote with set only. Sending the same value through update changes nothing in the
    // range but lets the log's pop-up follow.
    const RangeBinder& binder = requireBinder();
    binder.update(binder.get());
}

Popover* DurationRangeController::presentInPopover(
    std::unique_ptr<DurationRangeController> controller, const QRect& anchor)
{
    auto* popover = new Popover(Popover::Behavior::transient);
    popover->setObjectName(QStringLiteral("durationRangePopover"));
    popover->setReleasedWhenClosed(true);
    // Taken before the move below empties `controller`; the callbacks reach the controller through
    // this pointer while the popover holds it.
    DurationRangeController* shown = controller.get();
    shown->m_popover = popover;
    popover->setContentViewController(std::move(controller), [shown] { return shown->view(); });
    // Installed before the popover is shown, so that even an immediate dismissal is handled.
    popover->setWillClose([shown] { shown->popoverWillClose(); });
    popover->showRelativeTo(anchor);
    return popover;
}
