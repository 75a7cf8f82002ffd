#pragma once

#include "platform/Binder.h"
#include "timer/Mode.h"
#include "timer/RestFrequency.h"
#include "timer/Sound.h"

#include <QDialog>

#include <optional>

class PopUpButton;
class QCheckBox;
class QPushButton;
class QSlider;
class TavrinSession;

// The session settings: autostart, the pause on sleep, the volume, the lengths of work and
// break, the rest frequency and the three sounds. Every control edits the manager's live
// TavrinSet at once (a length also reaches a running session); a newly picked sound, or a
// moved volume, plays as a preview. When the panel goes away the settings are written to the
// user defaults and the binders are dropped: each showing takes a new panel.
class SessionSettingsViewController : public QDialog {
    Q_OBJECT

public:
    explicit SessionSettingsViewController(QWidget* parent = nullptr);
    ~SessionSettingsViewController() override;

    QCheckBox* autostartCheckbox() const { return m_autostartCheckbox; }
    QCheckBox* pauseOnSleepCheckbox() const { return m_pauseOnSleepCheckbox; }
    QSlider* volumeSlider() const { return m_volumeSlider; }
    PopUpButton* workDurationPopup() const { return m_workDurationPopup; }
    PopUpButton* breakDurationPopup() const { return m_breakDurationPopup; }
    PopUpButton* restFrequencyPopup() const { return m_restFrequencyPopup; }
    PopUpButton* workSoundsPopup() const { return m_workSoundsPopup; }
    PopUpButton* breakSoundsPopup() const { return m_breakSoundsPopup; }
    PopUpButton* restSoundsPopup() const { return m_restSoundsPopup; }
    QPushButton* resetButton() const { return m_resetButton; }
    QPushButton* okButton() const { return m_okButton; }

    // Made on first use; null once released.
    const RequiredBinder<bool>* autostartBinder();
    const RequiredBinder<bool>* pauseOnSleepBinder();
    const RequiredBinder<float>* volumeBinder();
    const RequiredBinder<double>* workDurationBinder();
    const RequiredBinder<double>* breakDurationBinder();
    const RequiredBinder<RestFrequency>* restFrequencyBinder();
    const Binder<Sound>* workSoundBinder();
    const Binder<Sound>* breakSoundBinder();
    const Binder<Sound>* restSoundBinder();

    // Shows the model in the controls; writes nothing.
    void loadSettings();
    void releaseBinders();
    bool bindersReleased() const { return m_bindersReleased; }
    void updateWindowTitle();
    // Shows and stores the defaults of the nine settings; the counters and the mode stay.
    void applyDefaults();
    void dismissPanel();

public slots:
    void autostartAction(QObject* sender);
    void pauseOnSleepAction(QObject* sender);
    void volumeAction(QObject* sender);
    void workDurationPopupAction(QObject* sender);
    void breakDurationPopupAction(QObject* sender);
    void restFrequencyPopupAction(QObject* sender);
    void workSoundsPopupAction(QObject* sender);
    void breakSoundsPopupAction(QObject* sender);
    void restSoundsPopupAction(QObject* sender);
    void resetToDefault(QObject* sender = nullptr);
    void okAction(QObject* sender = nullptr);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void viewDidDisappear();
    void checkboxAction(QCheckBox* box, const RequiredBinder<bool>* binder);
    void durationAction(PopUpButton* popup, const RequiredBinder<double>* binder);
    void soundAction(PopUpButton* popup, const Binder<Sound>* binder);
    static void selectItem(PopUpButton* popup, const QString& title);
    // The binder of the work or break length (`mode`), made on first use in `binder`: the
    // session's `duration`, the running countdown of that mode, and the `popup` showing it.
    const RequiredBinder<double>* durationBinder(std::optional<RequiredBinder<double>>& binder,
        Mode mode, double TavrinSession::*duration,
        PopUpButton* SessionSettingsViewController::*popup);

    QCheckBox* m_autostartCheckbox = nullptr;
    QCheckBox* m_pauseOnSleepCheckbox = nullptr;
    QSlider* m_volumeSlider = nullptr;
    PopUpButton* m_workDurationPopup = nullptr;
    PopUpButton* m_breakDurationPopup = nullptr;
    PopUpButton* m_restFrequencyPopup = nullptr;
    PopUpButton* m_workSoundsPopup = nullptr;
    PopUpButton* m_breakSoundsPopup = nullptr;
    PopUpButton* m_restSoundsPopup = nullptr;
    QPushButton* m_resetButton = nullptr;
    QPushButton* m_okButton = nullptr;

    std::optional<RequiredBinder<bool>> m_autostartBinder;
    std::optional<RequiredBinder<bool>> m_pauseOnSleepBinder;
    std::optional<RequiredBinder<float>> m_volumeBinder;
    std::optional<RequiredBinder<double>> m_workDurationBinder;
    std::optional<RequiredBinder<double>> m_breakDurationBinder;
    std::optional<RequiredBinder<RestFrequency>> m_restFrequencyBinder;
    std::optional<Binder<Sound>> m_workSoundBinder;
    std::optional<Binder<Sound>> m_breakSoundBinder;
    std::optional<Binder<Sound>> m_restSoundBinder;
    bool m_bindersReleased = false;
};
