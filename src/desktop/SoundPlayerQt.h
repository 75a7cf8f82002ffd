#pragma once

#include "platform/SoundPlayer.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QSoundEffect;

// Plays "<folder>/<name>.wav" through Qt Multimedia (QSoundEffect: uncompressed PCM, low
// latency). The asset is read and checked first, synchronously, so that a missing or broken
// one is told to the caller at once. Without an audio device the checks still run and the
// request counts as played, but no audio object is made, so nothing plays and Qt prints
// nothing.
class SoundPlayerQt : public SoundPlayer {
public:
    // `audioOutput` overrides the device probe (tests); by default the probe runs once.
    explicit SoundPlayerQt(QString folder = QStringLiteral(":/sounds"),
        std::optional<bool> audioOutput = std::nullopt);
    ~SoundPlayerQt() override;

    SoundLoad play(const QString& name, float volume) override;

    // The sound of the current player and its volume: what played last with Ok.
    const QString& currentSound() const { return m_currentName; }
    float currentVolume() const { return m_currentVolume; }
    // An audio object exists for the current sound (false without a device).
    bool isAudible() const { return m_effect != nullptr; }

    // True when the data is a RIFF/WAVE file QSoundEffect plays: integer PCM of 8, 16, 24 or
    // 32 bits or 32-bit float, 1 or 2 channels, with a non-empty data chunk.
    static bool isPlayableWav(const QByteArray& data);
    // Whether the system has an audio output. Asked once; the sound server's "cannot
    // connect" warning is kept off the console, since a missing device is not an error here.
    static bool hasAudioOutput();

private:
    struct EffectDeleter {
        void operator()(QSoundEffect* effect) const;
    };

    QString m_folder;
    bool m_audioOutput;
    QString m_currentName;
    float m_currentVolume = 0;
    std::unique_ptr<QSoundEffect, EffectDeleter> m_effect;
};
