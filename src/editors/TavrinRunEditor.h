#pragma once

#include "app/DescriptionComboSource.h"
#include "app/DescriptionFieldDelegate.h"
#include "editors/RunEditorWindow.h"
#include "kit/RangeSliderDelegate.h"
#include "platform/Time.h"

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <any>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class Popover;
class QLabel;
class RangeSlider;
class SpanStackView;
class TaskDescriptionComboBox;
class TaskLogView;
class TavrinRun;
class TavrinRunEditorDelegate;
class ZoomSliderCell;

// Edits one session: its start and end with the two knobs of a range slider that spans a
// time window around it, and its description in a combo box of recent descriptions.
//
// Embedded under the day dial, the dial is its delegate: every change of the knobs goes to
// the dial at once, which writes it to the run. Alone in a popover opened from an activity log
// (presentingLog set) it has no delegate and writes the session back when the popover closes,
// and only what the user changed: a session opened and closed untouched stays as it was to
// the millisecond, and a session deleted meanwhile is not written.
//
// A session that may not be edited (being recorded, or refused by the delegate) shows with
// its slider and description disabled, and nothing writes its start or end.
class TavrinRunEditor : public QWidget,
                        public RangeSliderDelegate,
                        public DescriptionComboSource,
                        public DescriptionFieldDelegate {
    Q_OBJECT

public:
    // The colour of dates outside the day the dial shows.
    static QColor offDayColor();

    // One piece of the date line, in its colour.
    struct ColoredText {
        QString text;
        QColor color;
        bool operator==(const ColoredText&) const = default;
    };
    // The date line: empty, the session's date, or both dates of a session that crosses
    // midnight joined by " | ".
    using DateLine = std::vector<ColoredText>;

    explicit TavrinRunEditor(QWidget* parent = nullptr);
    ~TavrinRunEditor() override;

    // ---- Configuration ----

    // The run shown, or none (an empty value or a null run); any other value is a broken
    // contract and stops the program. Setting it shows the new session.
    const std::any& representedObject() const { return m_representedObject; }
    void setRepresentedObject(std::any object);
    std::shared_ptr<TavrinRun> run() const;

    // Not owned; whoever sets it clears it before it goes away.
    TavrinRunEditorDelegate* delegate() const { return m_delegate; }
    void setDelegate(TavrinRunEditorDelegate* delegate) { m_delegate = delegate; }
    // The log whose popover shows the editor alone; not owned. Only then is the session
    // written back when the popover closes.
    TaskLogView* presentingLog() const { return m_presentingLog; }
    void setPresentingLog(TaskLogView* log);

    // A date of the day shown; dates outside that day are coloured. None in a log's popover.
    const std::optional<Date>& referenceDate() const { return m_referenceDate; }
    void setReferenceDate(std::optional<Date> date) { m_referenceDate = date; }
    // When true the date line stays empty for a session within one day.
    bool omitDateDisplay() const { return m_omitDateDisplay; }
    void setOmitDateDisplay(bool omit) { m_omitDateDisplay = omit; }
    // Longest window outside zoom mode.
    double maxZoom() const { return m_window.maxZoom; }
    void setMaxZoom(double seconds) { m_window.maxZoom = seconds; }

    // ---- State ----

    const std::optional<DateInterval>& range() const { return m_window.range; }
    const DateInterval& availableRange() const { return m_window.availableRange; }
    double maxDuration() const { return m_window.maxDuration; }
    Date referenceTimeOffset() const { return m_window.referenceTimeOffset; }
    bool useZoom() const { return m_window.useZoom; }
    bool autoZoom() const { return m_window.autoZoom; }
    double euristicToleranceRatio() const { return m_window.euristicToleranceRatio; }
    bool updating() const { return m_updating; }
    double timeBefore() const { return m_window.timeBefore(); }
    double timeAfter() const { return m_window.timeAfter(); }
    // Whether the shown run may be edited here: not recording, and accepted by the delegate.
    bool isRunEditable() const;
    // Whether the user moved a knob since the session was shown or last written back.
    bool rangeEdited() const { return m_rangeEdited; }
    QRectF startHandleRect() const { return m_startHandleRect; }
    QRectF endHandleRect() const { return m_endHandleRect; }

    // ---- Operations ----

    // Shows the run afresh: newRun for another session (window and knobs follow it), else
    // the same session after a change. Nothing of it reaches the delegate.
    void refresh(bool newRun, bool animated);
    // Releases the closures that refer to the editor: the knobs no longer change the range and
    // the span rows no longer toggle the zoom.
    void teardown();
    void reset();
    void updateZoom(bool useHeuristic);
    void updateZoomSlider();
    void updateAvailableSpanLabels();
    void layoutSlider(bool animated);
    void updateSpanViews();
    void toggleZoom();
    void updateLabels();
    QColor dateColor(bool isEnd) const;
    DateLine dateFieldValue() const;
    QString spanText(const QString& label) const;
    QString availableSpanText(const QString& label) const;
    // The partial-word completions offered while typing a description: the task's own
    // descriptions for [location, location + length) of `text`, else `proposed`.
    QStringList completions(
        const QString& text, int location, int length, const QStringList& proposed) const;

    // Actions of the controls.
    void runDescriptionAction(QObject* sender);
    void zoomSliderAction(QObject* sender);
    void autoZoomAction(QObject* sender);
    // The popover that shows the editor alone is closing: writes back what the user changed
    // and announces it (runModified with the editor as sender, then runsEdited for the log's
    // task). Safe to call more than once.
    void popoverWillClose();
    // Writes back the edits of every editor shown alone that is still open (before the final
    // save when the program quits).
    static void commitStandaloneEdits();
    // What an activity log calls to edit one of its sessions: a new editor of `run`, alone in
    // a transient popover beside `anchor` (global coordinates), with `log` presenting it. The
    // edit is written back as the popover closes, and the popover then goes by itself.
    // `log` must outlive the popover.
    static Popover* presentInPopover(
        std::shared_ptr<TavrinRun> run, TaskLogView& log, const QRect& anchor);

    // ---- Controls ----

    QLabel* runDateField() const { return m_runDateField; }
    QWidget* startStackView() const { return m_startStackView; }
    QLabel* startDateLabel() const { return m_startDateLabel; }
    double startLeadingConstraint() const { return m_startLeading; }
    QWidget* endStackView() const { return m_endStackView; }
    QLabel* endDateLabel() const { return m_endDateLabel; }
    double endLeadingConstraint() const { return m_endLeading; }
    QLabel* durationLabel() const { return m_durationLabel; }
    RangeSlider* durationSlider() const { return m_durationSlider; }
    SpanStackView* spanStackView() const { return m_spanStackView; }
    QWidget* zoomSpanView() const { return m_zoomSpanView; }
    QLabel* zoomLabel() const { return m_zoomLabel; }
    ZoomSliderCell* zoomSlider() const { return m_zoomSlider; }
    QCheckBox* autoZoomButton() const { return m_autoZoomButton; }
    QWidget* availableSpanView() const { return m_availableSpanView; }
    QLabel* availableTimeSpanLabel() const { return m_availableTimeSpanLabel; }
    QLabel* minimumStartDateLabel() const { return m_minimumStartDateLabel; }
    QLabel* maximumEndDateLabel() const { return m_maximumEndDateLabel; }
    TaskDescriptionComboBox* runDescriptionField() const { return m_runDescriptionField; }

    // RangeSliderDelegate
    void rangeSliderDidBeginTracking(RangeSlider& slider) override;
    void rangeSliderDidEndTracking(RangeSlider& slider) override;
    void startHandleRectChanged(RangeSlider& slider, const QRectF& rect) override;
    void endHandleRectChanged(RangeSlider& slider, const QRectF& rect) override;

    // DescriptionFieldDelegate: the combo box's action does the work.
    void controlTextDidEndEditing(QObject* field) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeControls();
    void wireSlider();
    void wireSpanStackView();
    void sliderChanged(RangeSlider& slider);
    // The available range for the run and the range; none when it cannot be formed.
    std::optional<DateInterval> computeAvailableRange(const TavrinRun& run) const;
    void setSliderEnabled(bool enabled);
    void placeStartLabel();
    void placeEndLabel();
    // Moves both knob labels to their places, kept inside the editor and apart.
    void showKnobLabels();

    std::any m_representedObject;
    TavrinRunEditorDelegate* m_delegate = nullptr;
    TaskLogView* m_presentingLog = nullptr;
    RunEditorWindow m_window;
    QRectF m_startHandleRect;
    QRectF m_endHandleRect;
    bool m_omitDateDisplay = false;
    std::optional<Date> m_referenceDate;
    bool m_updating = false;
    bool m_tracking = false;
    bool m_rangeEdited = false;
    bool m_tornDown = false;
    // The text of the last commit, until the user types again: the focus leaving the field
    // after a commit ends the same edit once more.
    std::optional<QString> m_committedDescription;
    double m_startLeading = 0;
    double m_endLeading = 0;

    QLabel* m_runDateField = nullptr;
    QLabel* m_durationLabel = nullptr;
    QWidget* m_knobLabelRow = nullptr;
    QWidget* m_startStackView = nullptr;
    QLabel* m_startDateLabel = nullptr;
    QWidget* m_endStackView = nullptr;
    QLabel* m_endDateLabel = nullptr;
    RangeSlider* m_durationSlider = nullptr;
    SpanStackView* m_spanStackView = nullptr;
    QWidget* m_zoomSpanView = nullptr;
    QLabel* m_zoomLabel = nullptr;
    ZoomSliderCell* m_zoomSlider = nullptr;
    QCheckBox* m_autoZoomButton = nullptr;
    QWidget* m_availableSpanView = nullptr;
    QLabel* m_availableTimeSpanLabel = nullptr;
    QLabel* m_minimumStartDateLabel = nullptr;
    QLabel* m_maximumEndDateLabel = nullptr;
    TaskDescriptionComboBox* m_runDescriptionField = nullptr;
};
