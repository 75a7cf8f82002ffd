/*
 * Turns a session's start and end into knob positions on a range slider and turns knob moves back
 * into dates, with m_window holding the range and the visible time window in between. Showing a
 * run goes from setRepresentedObject through refresh, which loads the range, works out its limits,
 * picks the window length and has layoutSlider place the knobs. A drag comes back through
 * sliderChanged, which updates the range and labels first and then tells the delegate. m_updating
 * marks changes made by the editor itself, and m_tracking marks those made while the user holds a
 * knob. With no delegate, edits stay in the editor until popoverWillClose compares them with the
 * run.
 */
#include "editors/TavrinRunEditor.h"

#include "app/TaskDescriptionComboBox.h"
#include "editors/SpanStackView.h"
#include "editors/TavrinRunEditorDelegate.h"
#include "editors/ZoomSliderCell.h"
#include "kit/KitHelpers.h"
#include "kit/Popover.h"
#include "kit/RangeSlider.h"
#include "kit/SliceColors.h"
#include "kit/WordCompletionMenu.h"
#include "platform/DistantDateFormatter.h"
#include "platform/DurationFormatter.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "store/RecentTaskDescriptions.h"
#include "store/TaskLogView.h"
#include "store/TavrinManager.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using Style = DistantDateFormatter::Style;

QString timeText(Date date)
{
    return DistantDateFormatter::plainStringFromDate(date, Style::None, Style::Short);
}

QString dateText(Date date)
{
    return DistantDateFormatter::plainStringFromDate(date, Style::Long, Style::None);
}

QString durationText(double seconds)
{
    DurationFormatter formatter(DurationFormatter::UnitsStyle::Abbreviated);
    // A duration that cannot be formatted becomes an empty string, which spanText and
    // availableSpanText take as a sign to show their label alone.
    return formatter.stringFromTimeInterval(seconds).value_or(QString());
}

void setTextColor(QLabel* label, const QColor& color)
{
    // Working on a copy of the label's own palette changes the text colour and leaves its other
    // colours as they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The editors shown alone in a popover, for the commit before the final save.
std::vector<QPointer<TavrinRunEditor>>& standaloneEditors()
{
    // The entries are QPointers, so an editor that is destroyed turns into a null entry here by
    // itself. setPresentingLog sweeps those out, and commitStandaloneEdits skips them.
    static std::vector<QPointer<TavrinRunEditor>> editors;
    return editors;
}

} // namespace

QColor TavrinRunEditor::offDayColor()
{
    return SliceColors::rgb(185 / 255.0, 122 / 255.0, 25 / 255.0);
}

TavrinRunEditor::TavrinRunEditor(QWidget* parent)
    : QWidget(parent)
{
    // The controls must exist first: both wiring methods and updateSpanViews use the slider and
    // span view pointers without checking them.
    makeControls();
    wireSlider();
    wireSpanStackView();
    // The view is loaded: show what there is (nothing yet).
    updateSpanViews();
    refresh(true, false);
}

TavrinRunEditor::~TavrinRunEditor()
{
    // The children outlive this part of the object; none may call back into it.
    m_durationSlider->setDelegate(nullptr);
    m_durationSlider->setOnControlChanged({});
    m_spanStackView->setOptionDoubleClickAction({});
    m_runDescriptionField->setSource(nullptr);
    m_runDescriptionField->setFieldDelegate(nullptr);
    m_runDescriptionField->disconnect(this);
    if (QLineEdit* edit = m_runDescriptionField->lineEdit()) {
        edit->removeEventFilter(this);
        edit->disconnect(this);
    }
    m_knobLabelRow->removeEventFilter(this);
    m_zoomSlider->disconnect(this);
    m_autoZoomButton->disconnect(this);
}

void TavrinRunEditor::makeControls()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(14, 10, 14, 10);
    root->setSpacing(4);

    auto* top = new QHBoxLayout;
    m_runDateField = new QLabel(this);
    m_runDateField->setObjectName(QStringLiteral("runDateField"));
    // The date line is always read as rich text, which is why updateLabels escapes the text even
    // when it has no colours to add.
    m_runDateField->setTextFormat(Qt::RichText);
    m_durationLabel = new QLabel(this);
    m_durationLabel->setObjectName(QStringLiteral("durationLabel"));
    m_durationLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = m_durationLabel->font();
    bold.setBold(true);
    m_durationLabel->setFont(bold);
    top->addWidget(m_runDateField, 1);
    top->addWidget(m_durationLabel);
    root->addLayout(top);

    // The knob labels are children of the editor, placed over this row by their x positions.
    m_knobLabelRow = new QWidget(this);
    m_knobLabelRow->setObjectName(QStringLiteral("knobLabelRow"));
    m_knobLabelRow->installEventFilter(this);
    root->addWidget(m_knobLabelRow);
    // Builds a one-label container and hands the label back through the reference, so a single
    // call fills both members of a pair. The container is left out of every layout because
    // showKnobLabels moves it by hand.
    auto makeKnobLabel = [this](const QString& name, QLabel*& label) {
        auto* stack = new QWidget(this);
        stack->setObjectName(name + QStringLiteral("StackView"));
        auto* layout = new QHBoxLayout(stack);
        layout->setContentsMargins(0, 0, 0, 0);
        label = new QLabel(stack);
        label->setObjectName(name + QStringLiteral("DateLabel"));
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        return stack;
    };
    m_startStackView = makeKnobLabel(QStringLiteral("start"), m_startDateLabel);
    m_endStackView = makeKnobLabel(QStringLiteral("end"), m_endDateLabel);
    // The row holds no widgets of its own, so it borrows its height from a label container.
    // Without this the layout would have no reason to keep room for the labels drawn over it.
    m_knobLabelRow->setFixedHeight(m_startStackView->sizeHint().height());

    m_durationSlider = new RangeSlider(this);
    m_durationSlider->setObjectName(QStringLiteral("durationSlider"));
    root->addWidget(m_durationSlider);

    m_spanStackView = new SpanStackView(this);
    m_spanStackView->setObjectName(QStringLiteral("spanStackView"));
    m_zoomSpanView = new QWidget(m_spanStackView);
    m_zoomSpanView->setObjectName(QStringLiteral("zoomSpanView"));
    auto* zoomRow = new QHBoxLayout(m_zoomSpanView);
    zoomRow->setContentsMargins(0, 2, 0, 2);
    m_zoomLabel = new QLabel(m_zoomSpanView);
    m_zoomLabel->setObjectName(QStringLiteral("zoomLabel"));
    m_zoomSlider = new ZoomSliderCell(m_zoomSpanView);
    m_zoomSlider->setObjectName(QStringLiteral("zoomSlider"));
    m_autoZoomButton = new QCheckBox(
        localized("Auto zoom", "Check box: re-zoom the session editor after each drag"),
        m_zoomSpanView);
    m_autoZoomButton->setObjectName(QStringLiteral("autoZoomButton"));
    zoomRow->addWidget(m_zoomLabel);
    zoomRow->addWidget(m_zoomSlider, 1);
    zoomRow->addWidget(m_autoZoomButton);
    m_spanStackView->addRow(m_zoomSpanView);

    m_availableSpanView = new QWidget(m_spanStackView);
    m_availableSpanView->setObjectName(QStringLiteral("availableSpanView"));
    auto* availableRow = new QHBoxLayout(m_availableSpanView);
    availableRow->setContentsMargins(0, 2, 0, 2);
    m_minimumStartDateLabel = new QLabel(m_availableSpanView);
    m_minimumStartDateLabel->setObjectName(QStringLiteral("minimumStartDateLabel"));
    m_availableTimeSpanLabel = new QLabel(m_availableSpanView);
    m_availableTimeSpanLabel->setObjectName(QStringLiteral("availableTimeSpanLabel"));
    m_availableTimeSpanLabel->setAlignment(Qt::AlignCenter);
    m_maximumEndDateLabel = new QLabel(m_availableSpanView);
    m_maximumEndDateLabel->setObjectName(QStringLiteral("maximumEndDateLabel"));
    m_maximumEndDateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel* label :
        { m_minimumStartDateLabel, m_availableTimeSpanLabel, m_maximumEndDateLabel })
        setTextColor(label, SliceColors::secondaryLabelColor());
    availableRow->addWidget(m_minimumStartDateLabel);
    availableRow->addWidget(m_availableTimeSpanLabel, 1);
    availableRow->addWidget(m_maximumEndDateLabel);
    m_spanStackView->addRow(m_availableSpanView);
    root->addWidget(m_spanStackView);

    m_runDescriptionField = new TaskDescriptionComboBox(this);
    m_runDescriptionField->setObjectName(QStringLiteral("runDescriptionField"));
    m_runDescriptionField->setSource(this);
    m_runDescriptionField->setFieldDelegate(this);
    m_runDescriptionField->setToolTip(
        localized("Session description", "Tooltip for session description field"));
    if (QLineEdit* edit = m_runDescriptionField->lineEdit()) {
        edit->installEventFilter(this);
        // QLineEdit emits textEdited for the user's typing but not for setText, so text loaded by
        // refresh does not pass for a new edit here.
        connect(edit, &QLineEdit::textEdited, this, [this] { m_committedDescription.reset(); });
    }
    connect(m_runDescriptionField, &TaskDescriptionComboBox::descriptionAction, this,
        &TavrinRunEditor::runDescriptionAction);
    root->addWidget(m_runDescriptionField);

    connect(m_zoomSlider, &QSlider::valueChanged, this, [this] { zoomSliderAction(m_zoomSlider); });
    connect(
        m_autoZoomButton, &QCheckBox::toggled, this, [this] { autoZoomAction(m_autoZoomButton); });
}

void TavrinRunEditor::wireSlider()
{
    m_durationSlider->setDelegate(this);
    m_durationSlider->setMinimumLength(1);
    // The slider counts whole units, and its length is the distance between the knobs.
    m_durationSlider->setSnapsToIntegers(true);
    // Knobs at 3 and 8 make a length of 5, not 6.
    m_durationSlider->setInclusiveLengthForSnapTo(false);
    m_durationSlider->setOnControlChanged([this](RangeSlider& slider) { sliderChanged(slider); });
}

void TavrinRunEditor::wireSpanStackView()
{
    m_spanStackView->setOptionDoubleClickAction([this] { toggleZoom(); });
}

void TavrinRunEditor::setRepresentedObject(std::any object)
{
    // The type test below is exact: a raw pointer or a shared_ptr to a const run counts as a wrong
    // type. An empty value and a null shared_ptr both pass, and run() gives null for either.
    m_representedObject = std::move(object);
    if (m_representedObject.has_value()
        && m_representedObject.type() != typeid(std::shared_ptr<TavrinRun>))
        fatal("TavrinRunEditor represented object is expected to be a TavrinRun object");
    // The old value is saved and put back, rather than set to false, so that a call made inside
    // another update does not end the outer one early. refresh nests in this way just below.
    const bool wasUpdating = m_updating;
    m_updating = true;
    const auto restore = qScopeGuard([&] { m_updating = wasUpdating; });
    updateSpanViews();
    refresh(true, false);
}

std::shared_ptr<TavrinRun> TavrinRunEditor::run() const
{
    // The pointer form of any_cast gives null for an empty value, where the reference form would
    // throw.
    const auto* run = std::any_cast<std::shared_ptr<TavrinRun>>(&m_representedObject);
    return run ? *run : nullptr;
}

void TavrinRunEditor::setPresentingLog(TaskLogView* log)
{
    m_presentingLog = log;
    auto& editors = standaloneEditors();
    // The editor's own entry is removed along with the dead ones before it is added again. Setting
    // a log twice therefore leaves one entry, and setting null leaves none.
    editors.erase(std::remove_if(editors.begin(), editors.end(),
                      [this](const QPointer<TavrinRunEditor>& e) { return !e || e == this; }),
        editors.end());
    if (log)
        editors.emplace_back(this);
}

bool TavrinRunEditor::isRunEditable() const
{
    const std::shared_ptr<TavrinRun> run = this->run();
    if (!run || run->isRunning())
        return false;
    // Without a delegate, a run that is not being recorded counts as editable.
    return !m_delegate || m_delegate->isRunEditable(*run);
}

// ---- Refresh ----

void TavrinRunEditor::refresh(bool newRun, bool animated)
{
    const bool wasUpdating = m_updating;
    m_updating = true;
    const auto restore = qScopeGuard([&] { m_updating = wasUpdating; });

    if (newRun) {
        m_window.forgetPlacement();
        // A range edit belongs to the session it was made on. Left set, the flag would let
        // popoverWillClose write times to a session whose knobs the user had not touched.
        m_rangeEdited = false;
    }
    // The field gets new text, so the same words committed for this session must not be taken for
    // a repeat of the previous commit.
    m_committedDescription.reset();
    const std::shared_ptr<TavrinRun> run = this->run();
    if (!run) {
        m_runDescriptionField->setText(QString());
        m_runDescriptionField->setEnabled(false);
        m_runDateField->clear();
        reset();
        updateAvailableSpanLabels();
        return;
    }
    const bool editable = isRunEditable();
    m_runDescriptionField->setText(run->runDescription().value_or(QString()));
    m_runDescriptionField->setEnabled(editable);
    m_durationSlider->setColorStyle(
        run->mode() == Mode::Break ? RangeSliderColorStyle::magenta : RangeSliderColorStyle::blue);

    m_window.range = run->dateInterval();
    updateLabels();
    const std::optional<DateInterval> available = computeAvailableRange(*run);
    // A range that cannot be formed leaves the session where it is, its times not editable.
    m_window.availableRange = available.value_or(*m_window.range);
    setSliderEnabled(editable && available.has_value());

    if (newRun) {
        // updateZoom places the knobs itself when it gets a span, but returns without doing so
        // when it gets none. In that case maxDuration is unchanged, and the layout here still puts
        // the knobs on the new run.
        const double before = m_window.maxDuration;
        updateZoom(false);
        if (m_window.maxDuration == before)
            layoutSlider(animated);
        updateAvailableSpanLabels();
        return;
    }
    if (m_window.autoZoom)
        updateZoom(false);
    layoutSlider(animated);
    const double duration = m_window.range->duration();
    // The window grows when the changed session no longer fits it. With a window of 3600 seconds
    // and a session now lasting 5400, maxDuration becomes 5400 and the knobs are placed a second
    // time against the wider window.
    if (duration > m_window.maxDuration) {
        m_window.maxDuration = duration;
        layoutSlider(true);
        updateZoomSlider();
    }
}

// Needs m_window.range to be set, as it is dereferenced below; refresh loads it before calling.
// The two limits are settled separately, so the delegate may give one and leave the other to the
// manager.
std::optional<DateInterval> TavrinRunEditor::computeAvailableRange(const TavrinRun& run) const
{
    std::optional<Date> start;
    std::optional<Date> end;
    if (m_delegate) {
        start = m_delegate->minimumStartDate(run);
        end = m_delegate->maximumEndDate(run);
    }
    // The limits the delegate leaves open come from every session, read through the indexes.
    if (!start)
        start = TavrinManager::shared().minimumStartDate(run);
    if (!end)
        end = TavrinManager::shared().maximumEndDate(run);
    return RunEditorWindow::formAvailableRange(
        *m_window.range, start, end, m_window.windowLimit(), now());
}

void TavrinRunEditor::setSliderEnabled(bool enabled)
{
    m_durationSlider->setEnabled(enabled);
}

// Clears the range before anything else, so the label and slider methods called next take their
// empty branches. It must not call updateZoom, which comes back here when there is no range and
// would recurse without end.
void TavrinRunEditor::reset()
{
    setSliderEnabled(false);
    m_window.range.reset();
    updateLabels();
    m_window.maxDuration = 0;
    layoutSlider(true);
    {
        // A value change let through here would run zoomSliderAction, which overwrites maxDuration
        // with the slider's value and lays out the knobs again.
        const QSignalBlocker blocker(m_zoomSlider);
        m_zoomSlider->setMinValue(0);
        m_zoomSlider->setMaxValue(0);
    }
    updateZoomSlider();
    updateAvailableSpanLabels();
}

void TavrinRunEditor::teardown()
{
    m_durationSlider->setOnControlChanged({});
    m_spanStackView->setOptionDoubleClickAction({});
    m_tornDown = true;
}

// ---- The window ----

void TavrinRunEditor::layoutSlider(bool animated)
{
    if (!m_window.range) {
        m_window.forgetPlacement();
        m_durationSlider->setStart(0);
        m_durationSlider->setEnd(0);
        m_durationSlider->update();
        return;
    }
    const RunEditorWindow::Placement placement = m_window.layOut(RunEditorWindow::unit());
    // The upper bound is set before the knobs, so that positions in a window that has just grown
    // fall within it.
    m_durationSlider->setMaxValue(placement.maxValue);
    // An animation nobody can see would only hold the caller up.
    m_durationSlider->setStartAndEnd(
        animated && m_durationSlider->isVisible(), placement.start, placement.end);
    // The knob labels follow at once, before the next paint; each placement reads the
    // other's, so the end goes first and last.
    m_durationSlider->endKnobRect();
    m_durationSlider->startKnobRect();
    m_durationSlider->endKnobRect();
}

void TavrinRunEditor::sliderChanged(RangeSlider& slider)
{
    if (!m_window.range)
        return;
    // The range and labels follow the slider even during an update; only the edit flag and the
    // delegate call below are held back.
    m_window.range
        = m_window.rangeFromSlider(slider.start(), slider.end(), RunEditorWindow::unit());
    updateLabels();
    if (m_updating)
        return;
    // Knobs also move when the window is laid out again after zooming. Only moves made while a
    // knob is held count as the user's, and popoverWillClose writes times for no others.
    if (m_tracking)
        m_rangeEdited = true;
    if (m_delegate && isRunEditable())
        m_delegate->rangeChanged(*this);
}

void TavrinRunEditor::updateZoom(bool useHeuristic)
{
    if (!m_window.range) {
        reset();
        return;
    }
    // The knob positions are passed as they stand now, before layoutSlider moves them to suit the
    // new span. No span means the current window is kept, with the zoom slider left alone.
    const std::optional<double> span = m_window.zoomedSpan(
        useHeuristic, m_durationSlider->start(), m_durationSlider->end(), RunEditorWindow::unit());
    if (!span)
        return;
    m_window.maxDuration = *span;
    layoutSlider(true);
    {
        const QSignalBlocker blocker(m_zoomSlider);
        // The bounds come before the value because a QSlider holds its value within its range;
        // under the old bounds a new, longer window could be cut short.
        m_zoomSlider->setMinValue(m_window.zoomMinimum());
        m_zoomSlider->setMaxValue(m_window.zoomMaximum());
        m_zoomSlider->setDoubleValue(m_window.maxDuration);
    }
    updateZoomSlider();
}

void TavrinRunEditor::updateZoomSlider()
{
    {
        const QSignalBlocker blocker(m_zoomSlider);
        m_zoomSlider->setMinValue(m_window.zoomMinimum());
    }
    // The zoom slider is for manual use: it is off while auto zoom chooses the window, and also
    // when its bounds meet and leave nothing to drag.
    m_zoomSlider->setEnabled(
        !m_window.autoZoom && m_zoomSlider->minValue() < m_zoomSlider->maxValue());
    m_zoomLabel->setText(spanText(localized("Allowed time span", "ZoomString")));
}

void TavrinRunEditor::zoomSliderAction(QObject*)
{
    // The window length comes straight from the slider. The editor's own changes to the slider are
    // made under signal blockers, so they do not arrive here.
    m_window.maxDuration = m_zoomSlider->doubleValue();
    layoutSlider(true);
    m_zoomLabel->setText(spanText(localized("Allowed time span", "ZoomString")));
}

void TavrinRunEditor::autoZoomAction(QObject* sender)
{
    auto* button = qobject_cast<QAbstractButton*>(sender);
    // A sender that is missing or is not a button turns auto zoom off. The flag is stored first
    // because updateZoomSlider reads it to enable or disable the slider.
    m_window.autoZoom = button && button->isChecked();
    updateZoomSlider();
    updateZoom(true);
}

void TavrinRunEditor::toggleZoom()
{
    m_window.useZoom = !m_window.useZoom;
    updateSpanViews();
}

void TavrinRunEditor::updateSpanViews()
{
    updateZoom(false);
    const bool zoom = m_window.useZoom;
    // The two rows swap priorities, 1000 for the one wanted and 0 for the other, so the zoom row
    // and the available span row trade places as useZoom flips.
    m_spanStackView->setVisibilityPriority(m_availableSpanView, zoom ? 0 : 1000);
    m_spanStackView->setVisibilityPriority(m_zoomSpanView, zoom ? 1000 : 0);
    m_spanStackView->setZoomModeChecked(zoom);
}

// ---- Labels ----

void TavrinRunEditor::updateLabels()
{
    const DateLine line = dateFieldValue();
    // A single date is set without a colour and takes the label's own. An empty line goes through
    // the other branch, where the loop adds nothing and the field is cleared.
    if (line.size() == 1) {
        m_runDateField->setText(line.front().text.toHtmlEscaped());
    } else {
        QString html;
        for (const ColoredText& part : line) {
            // The two-argument form of arg fills both places in one pass, so a percent sign with a
            // digit inside the date text is not taken for another placeholder.
            html += QStringLiteral("<span style=\"color:%1\">%2</span>")
                        .arg(part.color.name(QColor::HexArgb), part.text.toHtmlEscaped());
        }
        m_runDateField->setText(html);
    }
    const std::optional<DateInterval>& range = m_window.range;
    m_startDateLabel->setText(range ? timeText(range->start) : QString());
    setTextColor(m_startDateLabel, dateColor(false));
    m_endDateLabel->setText(range ? timeText(range->end) : QString());
    setTextColor(m_endDateLabel, dateColor(true));
    // The placing methods centre each label by its width, so the containers must take the size of
    // the new text first.
    m_startStackView->adjustSize();
    m_endStackView->adjustSize();
    placeEndLabel();
    placeStartLabel();
    placeEndLabel();
    m_durationLabel->setText(durationText(range ? range->duration() : 0));
    updateZoomSlider();
}

TavrinRunEditor::DateLine TavrinRunEditor::dateFieldValue() const
{
    const std::optional<DateInterval>& range = m_window.range;
    if (!range)
        return {};
    const QString start = dateText(range->start);
    // A session from 22:00 to 01:00 gives three parts: the start date, the separator and the end
    // date. Each date gets its own colour, so one can be marked as off-day while the other is not.
    if (Calendar::current().isSameDay(range->start, range->end)) {
        if (m_omitDateDisplay)
            return {};
        return { { start, SliceColors::labelColor() } };
    }
    return { { start, dateColor(false) }, { QStringLiteral(" | "), SliceColors::labelColor() },
        { dateText(range->end), dateColor(true) } };
}

QColor TavrinRunEditor::dateColor(bool isEnd) const
{
    const std::shared_ptr<TavrinRun> run = this->run();
    if (!run || !m_referenceDate)
        return SliceColors::labelColor();
    // The stored times decide, not the edited range.
    const bool offDay = isEnd
        ? run->spansMoreThanOneDay() && run->end() > startOfNextDay(*m_referenceDate)
        : run->startsBeforeDay(*m_referenceDate);
    return offDay ? offDayColor() : SliceColors::labelColor();
}

void TavrinRunEditor::startHandleRectChanged(RangeSlider&, const QRectF& rect)
{
    m_startHandleRect = rect;
    placeStartLabel();
}

void TavrinRunEditor::endHandleRectChanged(RangeSlider&, const QRectF& rect)
{
    m_endHandleRect = rect;
    placeEndLabel();
}

// Centres the label under its knob, then shifts it left by half its width if it would run into the
// end label. With the knob at 100 and a width of 40 it starts at 80 and reaches 120; an end label
// starting at 110 pushes it back to 60.
void TavrinRunEditor::placeStartLabel()
{
    const double p = m_durationSlider->mapTo(this, m_startHandleRect.center()).x();
    const double w = m_startStackView->width();
    double x = p - w / 2;
    // The start label gives way to the left of the end label.
    if (m_endLeading < x + w)
        x -= w / 2;
    m_startLeading = x;
    showKnobLabels();
}

// Reads m_startLeading just as placeStartLabel reads m_endLeading, so one call can work from an
// outdated neighbour. Callers that refresh both therefore go end, start, end.
void TavrinRunEditor::placeEndLabel()
{
    const double p = m_durationSlider->mapTo(this, m_endHandleRect.center()).x();
    const double w = m_endStackView->width();
    double x = p - w / 2;
    // ... and the end label to the right, only when it would start left of the start label.
    if (x < m_startLeading)
        x += w / 2;
    m_endLeading = x;
    showKnobLabels();
}

void TavrinRunEditor::showKnobLabels()
{
    const double ws = m_startStackView->width();
    const double we = m_endStackView->width();
    // The inner max keeps the upper limit from going below 0 when the editor is narrower than a
    // label; std::clamp is undefined if its limits are reversed.
    double start = std::clamp(m_startLeading, 0.0, std::max(0.0, width() - ws));
    double end = std::clamp(m_endLeading, 0.0, std::max(0.0, width() - we));
    // Knobs closer than half a label, or a label held back at an edge, would still print one
    // time over the other: the start label gives way further, then the end label.
    constexpr double gap = 4;
    if (start + ws + gap > end) {
        // With both labels 40 wide in an editor of 300, a start at 0 and an end at 20 overlap. The
        // start cannot go below 0, so the end moves to 0 + 40 + 4 = 44. The upper limit is never
        // less than end, which keeps the clamp valid.
        start = std::max(0.0, end - ws - gap);
        end = std::clamp(start + ws + gap, end, std::max(end, width() - we));
    }
    m_startStackView->move(int(std::round(start)), m_knobLabelRow->y());
    m_endStackView->move(int(std::round(end)), m_knobLabelRow->y());
}

QString TavrinRunEditor::spanText(const QString& label) const
{
    const QString text = durationText(m_window.maxDuration);
    return text.isEmpty() ? label : label + QStringLiteral(": ") + text;
}

QString TavrinRunEditor::availableSpanText(const QString& label) const
{
    const double duration = m_window.range ? m_window.range->duration() : 0;
    // The longer of the window and the session is shown, so a session of 5400 seconds in a window
    // of 3600 is still reported as 5400.
    const QString text = durationText(std::max(m_window.maxDuration, duration));
    return text.isEmpty() ? label : label + QStringLiteral(": ") + text;
}

void TavrinRunEditor::updateAvailableSpanLabels()
{
    if (!run()) {
        m_availableTimeSpanLabel->clear();
        m_minimumStartDateLabel->clear();
        m_maximumEndDateLabel->clear();
        return;
    }
    m_availableTimeSpanLabel->setText(
        availableSpanText(localized("Available time span", "Available Time Span String")));
    // These are the edges of the visible window, not the limits in availableRange. A window
    // starting at 09:00 with a maxDuration of 14400 seconds shows 09:00 and 13:00.
    m_minimumStartDateLabel->setText(timeText(m_window.referenceTimeOffset));
    m_maximumEndDateLabel->setText(timeText(m_window.referenceTimeOffset + m_window.maxDuration));
}

// ---- The slider's delegate ----

void TavrinRunEditor::rangeSliderDidBeginTracking(RangeSlider&)
{
    m_tracking = true;
    if (m_delegate)
        m_delegate->beginRangeEdit(*this);
}

void TavrinRunEditor::rangeSliderDidEndTracking(RangeSlider&)
{
    // Tracking ends before the re-zoom, so knob moves caused by the new window are not counted as
    // edits. The delegate hears of the end last, once the window has settled.
    m_tracking = false;
    if (m_window.autoZoom)
        updateZoom(true);
    if (m_delegate)
        m_delegate->endRangeEdit(*this);
}

// ---- Description ----

void TavrinRunEditor::runDescriptionAction(QObject*)
{
    const std::shared_ptr<TavrinRun> run = this->run();
    if (!run || !isRunEditable())
        return;
    const QString text = m_runDescriptionField->text();
    if (const std::optional<QString> current = run->runDescription(); current && *current == text)
        return;
    if (m_committedDescription == text)
        return;
    // Stored before the delegate is called and the focus is cleared, because either may trigger
    // this action again with the same text; the repeat then stops at the check above.
    m_committedDescription = text;
    if (m_delegate)
        m_delegate->descriptionChanged(*this, text);
    RecentTaskDescriptions::shared().add(text);
    // The edit ends: no control keeps the keyboard.
    if (QWidget* top = window()) {
        if (QWidget* focus = top->focusWidget())
            focus->clearFocus();
    }
}

void TavrinRunEditor::controlTextDidEndEditing(QObject*) { }

QStringList TavrinRunEditor::completions(
    const QString& text, int location, int length, const QStringList& proposed) const
{
    const std::shared_ptr<TavrinRun> run = this->run();
    const std::shared_ptr<TavrinTask> task = run ? run->task() : nullptr;
    // A run without a task, or a span reaching outside the text, gets the proposed words back
    // unchanged. For a text of 10 characters, location 8 with length 3 is refused because it would
    // end at 11.
    if (!task || location < 0 || length < 0 || location + length > text.size())
        return proposed;
    return task->descriptionCompletions(text.mid(location, length), location, length);
}

bool TavrinRunEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_knobLabelRow
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        // The containers sit outside the layout and take their height on screen from the row's y
        // position, so they must be placed again whenever the row moves or resizes.
        placeEndLabel();
        placeStartLabel();
        placeEndLabel();
    }
    // The knob row gets this filter before makeControls creates the description field, so an event
    // can arrive while the pointer is still null.
    QLineEdit* edit = m_runDescriptionField ? m_runDescriptionField->lineEdit() : nullptr;
    if (edit && watched == edit && event->type() == QEvent::KeyPress
        && WordCompletionMenu::isCompletionKey(*static_cast<QKeyEvent*>(event))) {
        // Without words to offer the key does its usual thing (Escape closes the popover).
        return WordCompletionMenu::show(
            *edit, [this](const QString& text, int location, int length) {
                return completions(text, location, length, {});
            });
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Writing back ----

void TavrinRunEditor::popoverWillClose()
{
    const std::shared_ptr<TavrinRun> run = this->run();
    if (!m_presentingLog || !run || !m_window.range)
        return;
    // A session deleted while the popover was open stays deleted.
    if (run->isDeleted())
        return;
    const std::shared_ptr<TavrinTask> task = m_presentingLog->task();
    if (!task)
        fatal("The activity log of the session editor has no task");
    bool changed = false;
    const QString text = m_runDescriptionField->text();
    // A missing description counts as empty text, so a session without one is not marked as
    // changed by an empty field.
    if (run->runDescription().value_or(QString()) != text) {
        run->setRunDescription(text);
        changed = true;
    }
    // Only a range the user set, and never over the session being recorded.
    if (m_rangeEdited && !run->isRunning() && *m_window.range != run->dateInterval()) {
        run->setStartDate(m_window.range->start);
        run->setEnd(m_window.range->end);
        changed = true;
    }
    m_rangeEdited = false;
    if (!changed)
        return;
    // The log that opened the editor follows the session (to another day, when it moved there),
    // as it does after the dial's edits; the other lists redraw the task.
    TavrinManager& manager = TavrinManager::shared();
    // The events go out after the description and both times are in place, so a listener does not
    // see a new start beside an old end.
    manager.postEvent(TavrinManager::Event::runModified(run, this));
    manager.postTaskEventAsync(TavrinManager::TaskEvent::runsEdited(task));
}

void TavrinRunEditor::commitStandaloneEdits()
{
    // A copy: writing back may run code that opens or closes editors.
    const std::vector<QPointer<TavrinRunEditor>> editors = standaloneEditors();
    // The copied QPointers still turn null if an editor is destroyed while an earlier one writes
    // back, so each is checked when its turn comes.
    for (const QPointer<TavrinRunEditor>& editor : editors) {
        if (editor && editor->presentingLog())
            editor->popoverWillClose();
    }
}

Popover* TavrinRunEditor::presentInPopover(
    std::shared_ptr<TavrinRun> run, TaskLogView& log, const QRect& anchor)
{
    auto* popover = new Popover(Popover::Behavior::transient);
    popover->setReleasedWhenClosed(true);
    // The popover is the editor's parent and so deletes it. The closing closure holds a QPointer
    // for that reason and does nothing once the editor is gone.
    auto* editor = new TavrinRunEditor(popover);
    // Setting the log also registers the editor for commitStandaloneEdits, so an edit still open
    // when the program quits is not lost.
    editor->setPresentingLog(&log);
    editor->setRepresentedObject(std::move(run));
    popover->setContentViewController(nullptr, [editor] { return editor; });
    const QPointer<TavrinRunEditor> shown(editor);
    popover->setWillClose([shown] {
        if (shown)
            shown->popoverWillClose();
    });
    popover->showRelativeTo(anchor);
    return popover;
}
