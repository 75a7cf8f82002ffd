#pragma once

#include "kit/SliceEditorHost.h"
#include "timerui/PulseListener.h"
#include "timerui/TavrinButtonProtocol.h"

#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <memory>

class FlowingSlice;
class ModeButton;
class PulsingSliceEditor;
class QGraphicsOpacityEffect;
class QImage;
class QLabel;
class QPropertyAnimation;
class RunningTimeStackView;
class SliceEditorView;
class TavrinTask;

// The circular start button of work or break sessions: a pulsing ring with the mode's picture
// in its centre, the time left below it, and the mode selector with its label.
//
// A double click on the ring starts a session of the button's kind on the task of the current
// run (else the active task), or resumes a paused one. A single click on a running button
// pauses it at the engine's next tick; that pause waits out the double-click interval first, so
// that a double click on a running button does nothing at all.
//
// The main window's controller drives the button (TavrinButtonProtocol) and registers itself
// as viewController; the two hold each other weakly. A button whose window closes stops its
// pulse.
//
// From the keyboard the button takes Tab focus and answers Space as the mouse would: a running
// session pauses, a stopped or paused one starts or resumes, and on a button that is off Space
// picks its mode as its box does. Its tooltip says what a click will do ("Double-click to start
// work", "Click to pause", "Double-click to resume"); "Paused" shows under the time while its
// session is paused. A screen reader hears it as a button named "Start work" or "Start break",
// described by that tooltip, whose value is the time it shows.
class TavrinButton : public QWidget,
                     public TavrinButtonProtocol,
                     public PulseListener,
                     public SliceEditorHost {
    Q_OBJECT

public:
    // The ring thickness as a share of the ring's width.
    static constexpr double thicknessRate = 0.12;
    // The largest share of the ring's width and height that the centre picture may take.
    static constexpr double imageRate = 0.3;
    // How long each half of flash() takes.
    static constexpr double flashDuration = 0.25;

    explicit TavrinButton(QWidget* parent = nullptr, int ringDiameter = 120);
    ~TavrinButton() override;

    // The main window's controller; clicks act only while it is set.
    QObject* viewController() const { return m_viewController; }
    void setViewController(QObject* controller)
    {
        m_viewController = controller;
        refreshHelp();
    }

    Mode mode() const override { return m_mode; }
    // Call updateRunningTimeSliceEditor() afterwards to rebuild the ring for the mode.
    void setMode(Mode mode) override;
    double duration() const override { return m_duration; }
    void setDuration(double seconds) override { m_duration = seconds; }
    Qt::CheckState state() const override { return m_state; }
    // Every assignment shows (not off) or hides (off) the time, fills the ring and sets the
    // mode button to the same state.
    void setState(Qt::CheckState state) override;
    TavrinWork::State tavrinWorkState() const override { return m_tavrinWorkState; }
    void setTavrinWorkState(TavrinWork::State state) override;
    // While false the ring's flow stands still.
    bool pulse() const override { return m_pulse; }
    void setPulse(bool pulse) override { m_pulse = pulse; }

    ModeButton* modeButton() const { return m_modeButton; }
    QLabel* modeLabel() const { return m_modeLabel; }
    // "Paused", shown under the time while the button is on and its session paused.
    QLabel* pausedLabel() const { return m_pausedLabel; }
    RunningTimeStackView* runningTimeStackView() const { return m_runningTimeStackView; }
    SliceEditorView* runningTimeView() const { return m_ringView; }
    PulsingSliceEditor& runningTimeSliceEditor() const;

    // The ring's pulse starts (nothing when it pulses already).
    void startPulse();
    // The ring's pulse stops and the progress slice's flow goes back to 0.
    void stopPulse() override;
    void updateRunningTimeSliceEditor() override;
    // `seconds` as minutes ("01", "59", "1:05") and seconds ("00" to "59"); a negative
    // time shows as 0.
    void showRemainingTime(double seconds) override;
    // Dims the ring to half opacity and brings it back.
    void flash() override;
    // The ring shows `percentage` of the session left: 101 is the full ring, 100 to 0 shrink
    // it to nothing; values outside stay within the ring.
    void setRemainingPercentage(double percentage) override;
    void startOrResume() override;
    // The task a start or resume acts on: the current run's, else the active task; null for
    // none.
    std::shared_ptr<TavrinTask> startOrResumeTask() const;

    // What a click (or Space) on the button will do now, as its tooltip and its description
    // for screen readers say it.
    QString helpText() const;
    // The time the button shows, in seconds and as its text ("24:13").
    double shownTime() const { return m_shownTime; }
    QString shownTimeText() const;
    // Space: what the mouse does on the button as it stands (see the class comment).
    void activateFromKeyboard();

    // The ring's one slice; fatal "progress slice missing" when it is not there.
    FlowingSlice& progressSlice() const;
    static std::shared_ptr<FlowingSlice> progressSlice(Mode mode);
    // The opacity the ring goes to (flash).
    double ringAlpha() const { return m_ringAlpha; }
    // A single click is waiting out the double-click interval before it pauses.
    bool hasPendingPause() const { return m_pendingPause != 0; }

    // The picture of `image` size in a ring of `bounds`: exactly imageRate × bounds when it is
    // taller or wider than that share, else unchanged.
    static QSizeF limitedImageSize(const QSizeF& image, const QSizeF& bounds);
    static QString minutesText(double seconds);
    static QString secondsText(double seconds);

    // PulseListener: one step of the flow.
    void pulseDidChange() override;

    // SliceEditorHost
    bool isOn() const override { return m_state == Qt::Checked; }
    bool isRunning() const override { return m_tavrinWorkState == TavrinWork::State::running; }
    bool hasViewController() const override { return m_viewController != nullptr; }
    // Pauses once the double-click interval has passed without a second click.
    void requestPause() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpRunningTimeSliceEditor();
    void awakeFromNib();
    void ringResized(const QSizeF& size);
    QImage limitedImage(const QImage& image) const;
    void cancelPendingPause();
    void animateRingAlpha(double alpha, bool easeIn);
    void watchWindow();
    // Tooltip, description, names and the paused line anew, for the button's present state.
    void refreshHelp();

    QPointer<QObject> m_viewController;
    Mode m_mode = Mode::Work;
    TavrinWork::State m_tavrinWorkState = TavrinWork::State::idle;
    bool m_pulse = true;
    double m_duration = 0;
    Qt::CheckState m_state = Qt::Unchecked;

    std::shared_ptr<PulsingSliceEditor> m_ring;
    SliceEditorView* m_ringView = nullptr;
    RunningTimeStackView* m_runningTimeStackView = nullptr;
    ModeButton* m_modeButton = nullptr;
    QLabel* m_modeLabel = nullptr;
    QLabel* m_pausedLabel = nullptr;
    double m_shownTime = 0;

    double m_ringAlpha = 1.0;
    QGraphicsOpacityEffect* m_opacity = nullptr;
    QPointer<QPropertyAnimation> m_opacityAnimation;
    // Non-zero while a single click's pause waits; each click or cancel takes a new number.
    quint64 m_pendingPause = 0;
    quint64 m_pauseSerial = 0;
    bool m_releaseEndsDoubleClick = false;
    QPointer<QWidget> m_watchedWindow;
};
