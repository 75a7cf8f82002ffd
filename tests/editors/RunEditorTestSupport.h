#pragma once

// The session editor over a manager test store (Rome, 2024-01-01): sessions made first, then
// shown in an editor of a fixed size, embedded with a recording delegate or alone as a log's
// popover shows it.

#include "../store/ManagerTestSupport.h"

#include "FakeTaskLogView.h"

#include "editors/SpanStackView.h"
#include "editors/TavrinRunEditor.h"
#include "editors/TavrinRunEditorDelegate.h"
#include "editors/ZoomSliderCell.h"
#include "kit/RangeSlider.h"
#include "store/Settings.h"

#include <QApplication>
#include <QLayout>
#include <QLocale>
#include <QMouseEvent>

#include <memory>
#include <string>
#include <vector>

// Stands in for the day dial: holds a day's runs and records what the editor hands it.
class RecordingEditorDelegate : public TavrinRunEditorDelegate {
public:
    RunList runs() const override { return held; }
    void beginRangeEdit(TavrinRunEditor&) override { calls.emplace_back("begin"); }
    void rangeChanged(TavrinRunEditor& editor) override
    {
        calls.emplace_back("changed");
        if (editor.range())
            ranges.push_back(*editor.range());
    }
    void endRangeEdit(TavrinRunEditor&) override { calls.emplace_back("end"); }
    void descriptionChanged(TavrinRunEditor&, const QString& description) override
    {
        calls.push_back("description:" + description.toStdString());
    }
    bool isRunEditable(const TavrinRun&) const override { return editable; }

    RunList held;
    bool editable = true;
    std::vector<std::string> calls;
    std::vector<DateInterval> ranges;
};

class RunEditorTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        // Times as "09:00", dates as "Monday, 1 January 2024".
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        Settings::setMinimumRunTime(60);
    }
    void TearDown() override
    {
        editor.reset();
        QLocale::setDefault(QLocale::c());
        ManagerTest::TearDown();
    }

    // A new editor of the usual size, without a session; hidden unless asked, so that its
    // knobs move without the animation that only a shown slider plays.
    TavrinRunEditor& makeEditor(QSize size = QSize(460, 190), bool shown = false)
    {
        editor = std::make_unique<TavrinRunEditor>();
        editor->resize(size);
        // Hidden, the controls get their places only from the layout asked directly.
        editor->layout()->activate();
        if (shown)
            editor->show();
        QApplication::processEvents();
        return *editor;
    }
    // Embedded as under the day dial.
    TavrinRunEditor& embed(const std::shared_ptr<TavrinRun>& run, std::optional<Date> day = {})
    {
        TavrinRunEditor& e = editor ? *editor : makeEditor();
        e.setDelegate(&delegate);
        e.setReferenceDate(day);
        e.setOmitDateDisplay(true);
        e.setRepresentedObject(run);
        return e;
    }
    // Alone, as the log's popover shows it.
    TavrinRunEditor& alone(const std::shared_ptr<TavrinRun>& run)
    {
        TavrinRunEditor& e = editor ? *editor : makeEditor();
        log.setTask(run ? run->task() : nullptr);
        e.setPresentingLog(&log);
        e.setRepresentedObject(run);
        return e;
    }
    RangeSlider& slider() { return *editor->durationSlider(); }

    // Drags a knob with the mouse, as the user does, so that it ends at `value` (units).
    void dragKnobTo(bool start, double value)
    {
        RangeSlider& s = slider();
        const QRectF knob = start ? s.startKnobRect() : s.endKnobRect();
        const QPointF from = knob.center();
        // The slider reads a pointer at x as the fraction x / width, cut to a whole unit.
        const QPointF to((value + 0.5) / s.maxValue() * s.width(), from.y());
        send(s, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(s, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        send(s, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(s, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    static void send(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButton button,
        Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, at, widget.mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(&widget, &event);
    }

    RecordingEditorDelegate delegate;
    FakeTaskLogView log;
    std::unique_ptr<TavrinRunEditor> editor;
};
