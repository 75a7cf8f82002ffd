#pragma once

#include "kit/DurationLabel.h"
#include "kit/Popover.h"
#include "kit/RangeSlider.h"
#include "log/DurationRange.h"
#include "platform/Binder.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QWidget>

#include <any>
#include <memory>
#include <optional>

// The duration popover of a log: a two-knob slider over 0 to 8 hours in whole minutes, the two
// bounds it stands for ("more than 5m", "less than 1h 30m"; the first line hidden while the
// lower bound is 0), OK and Cancel. It edits the log's choice through the binder it is given as
// represented object: every move of a knob sets a custom range and the log filters at once; OK
// writes the range once more, Cancel the value the popover was opened with. Both go through
// the binder's update, so that the log's pop-up shows the value that stays.
class DurationRangeController : public QObject {
    Q_OBJECT

public:
    using RangeBinder = RequiredBinder<DurationRange>;
    // The slider's span, in minutes.
    static constexpr double sliderMinimum = 0;
    static constexpr double sliderMaximum = 480;

    explicit DurationRangeController(QObject* parent = nullptr);
    ~DurationRangeController() override;

    // A RangeBinder; an empty value or anything else is the fatal stop "not the expected Range
    // binder for DurationRangeController". Once the view is loaded, remembers the bound value
    // for Cancel and shows it on the slider.
    void setRepresentedObject(std::any object);
    const std::any& representedObject() const { return m_representedObject; }
    std::optional<RangeBinder> rangeBinder() const;
    const DurationRange& previousRange() const { return m_previousRange; }

    QWidget* view();
    bool isViewLoaded() const { return m_view != nullptr; }
    RangeSlider* rangeSlider() const { return m_rangeSlider; }
    // The bounds, as numbers of seconds shown by their duration formatters.
    DurationLabel* minValue() const { return m_minValue; }
    DurationLabel* maxValue() const { return m_maxValue; }
    // The words before the lower bound, hidden with it.
    QLabel* minValueLabel() const { return m_minValueLabel; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

    // The slider shows the bound value's range (0 to 8 hours for any duration); a change of
    // the knobs' places follows as sliderChanged().
    void updateSlider();
    // The knobs moved: a custom range of their places goes through the binder's set.
    void sliderChanged();
    void updateFieldVisibility();
    // OK: the bound range once more, as a custom range, then closed.
    void commitRange();
    void okAction() { commitRange(); }
    void cancelAction();
    // Stops listening to the slider and closes the popover (or the window).
    void close();
    // The popover went away without OK or Cancel: the value the knobs left is shown by the
    // log's pop-up too.
    void popoverWillClose();
    Popover* popover() const { return m_popover; }

    static Popover* presentInPopover(
        std::unique_ptr<DurationRangeController> controller, const QRect& anchor);

private:
    QWidget* loadView();
    void viewDidLoad();
    const RangeBinder& requireBinder() const;
    DurationRange::ClosedRange boundRange() const;

    std::any m_representedObject;
    DurationRange m_previousRange;
    bool m_closed = false;

    QPointer<QWidget> m_view;
    QPointer<RangeSlider> m_rangeSlider;
    QPointer<DurationLabel> m_minValue;
    QPointer<DurationLabel> m_maxValue;
    QPointer<QLabel> m_minValueLabel;
    QPointer<QPushButton> m_okButton;
    QPointer<QPushButton> m_cancelButton;
    QPointer<Popover> m_popover;
};
