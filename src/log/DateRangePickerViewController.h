#pragma once

#include "kit/DateRangePicker.h"
#include "kit/Popover.h"
#include "kit/SwitchStackView.h"
#include "log/PresetRange.h"
#include "platform/Binder.h"

#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QWidget>

#include <any>
#include <memory>
#include <optional>

// The date-range popover of a log: a row of preset buttons (Lifetime, Today, Last Week, Last
// Month, Last Year, Custom) beside a calendar that picks a span of days, with OK and Cancel.
// It edits the log's choice through the binder it is given as represented object, at once:
// every preset click and every pick on the calendar reaches the log while the popover is open
// (through the binder's update, then its set). OK keeps the last value, Cancel puts back the
// one the popover was opened with. The popover can be dragged off into a window of its own.
class DateRangePickerViewController : public QObject {
    Q_OBJECT

public:
    using PresetRangeBinder = RequiredBinder<PresetRange>;

    explicit DateRangePickerViewController(QObject* parent = nullptr);
    ~DateRangePickerViewController() override;

    // A PresetRangeBinder; anything else is the fatal stop "not the expected Preset Range binder
    // for DateRangePicker". Remembers the bound value for Cancel and, once the view is loaded,
    // shows it.
    void setRepresentedObject(std::any object);
    const std::any& representedObject() const { return m_representedObject; }
    std::optional<PresetRangeBinder> presetRangeBinder() const;
    const PresetRange& previousRange() const { return m_previousRange; }

    QWidget* view();
    bool isViewLoaded() const { return m_view != nullptr; }
    DateRangePicker* dateRangePicker() const { return m_dateRangePicker; }
    SwitchStackView* presetRangeSwitch() const { return m_presetRangeSwitch; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

    // A preset button was clicked: the value of its tag (with the bound value's interval for
    // Custom) goes through the binder, and the calendar shows it. A sender that gives no tag,
    // or a tag that names no value, is the fatal stop "wrong preset range tag".
    void applyPresetTag(const SelectionTagProvider* sender);
    void presetRangeAction(const SelectionTagProvider* sender) { applyPresetTag(sender); }
    // The calendar's pick: a custom range from its start lasting the picked length, or to the
    // next midnight when that is longer.
    void dateRangePickerAction();
    void okAction();
    void cancelAction();
    // The switch shows the bound value's button.
    void selectPresetTag();
    // The calendar shows the bound value's interval, today's for Lifetime.
    void updatePicker();
    bool popoverShouldDetach() const { return true; }

    // Closes the popover (or the window) that shows the view.
    void dismiss();
    Popover* popover() const { return m_popover; }

    // Shows the controller in a popover of its own beside `anchor` (global coordinates); the
    // popover owns it and goes once closed.
    static Popover* presentInPopover(
        std::unique_ptr<DateRangePickerViewController> controller, const QRect& anchor);

private:
    QWidget* loadView();
    void viewDidLoad();
    const PresetRangeBinder& requireBinder() const;
    void write(const PresetRange& value);

    std::any m_representedObject;
    PresetRange m_previousRange = PresetRange::clear();

    QPointer<QWidget> m_view;
    QPointer<DateRangePicker> m_dateRangePicker;
    QPointer<SwitchStackView> m_presetRangeSwitch;
    QPointer<QPushButton> m_okButton;
    QPointer<QPushButton> m_cancelButton;
    QPointer<Popover> m_popover;
};
