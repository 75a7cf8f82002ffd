/*
 * Plays one WAV sound at a time from a folder. play() reads and checks the data itself before
 * handing the path to QSoundEffect, so a missing or unsupported sound is reported at once, even on
 * a machine without audio output. A sound that fails the checks leaves the previous one playing; a
 * good one replaces it.
 */
#include "desktop/SoundPlayerQt.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <QtEndian>

#include <algorithm>

namespace {
quint32 le32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}
quint16 le16(const char* p)
{
    return qFromLittleEndian<quint16>(p);
}

QtMessageHandler g_previousHandler = nullptr;

// Installed only while the devices are listed; messages without this prefix go on to the previous
// handler.
void quietAudioProbe(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("PulseAudioService:")))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}
} // namespace

bool SoundPlayerQt::isPlayableWav(const QByteArray& data)
{
    const char* p = data.constData();
    const qsizetype size = data.size();
    // The header takes 12 bytes: "RIFF", a 4-byte size that is not checked, and "WAVE".
    if (size < 12 || !data.startsWith("RIFF") || data.mid(8, 4) != "WAVE")
        return false;
    bool haveFormat = false;
    qsizetype pos = 12;
    while (pos + 8 <= size) {
        const QByteArray id = data.mid(pos, 4);
        const quint32 length = le32(p + pos + 4);
        const qsizetype body = pos + 8;
        if (id == "fmt ") {
            // All 16 bytes must be present, as the last field read below covers bytes 14 and 15.
            if (length < 16 || body + 16 > size)
                return false;
            const quint16 format = le16(p + body);
            const quint16 channels = le16(p + body + 2);
            const quint32 rate = le32(p + body + 4);
            const quint16 bits = le16(p + body + 14);
            const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            const bool floats = format == 3 && bits == 32;
            if (!(pcm || floats) || channels < 1 || channels > 2 || rate == 0)
                return false;
            haveFormat = true;
        } else if (id == "data") {
            // The format has to come before the samples. The declared length may exceed the data,
            // as long as one sample byte is there.
            return haveFormat && length > 0 && body < size;
        }
        // A chunk with its body at 20 and length 17 leads to 20 + 17 + 1 = 38.
        pos = body + length + (length & 1); // chunks are padded to even sizes
    }
    return false;
}

bool SoundPlayerQt::hasAudioOutput()
{
    // Probed once: the first answer holds for the life of the process, even if a device is plugged
    // in later.
    static const bool available = [] {
        g_previousHandler = qInstallMessageHandler(quietAudioProbe);
        const bool any = !QMediaDevices::audioOutputs().isEmpty();
        qInstallMessageHandler(g_previousHandler);
        g_previousHandler = nullptr;
        return any;
    }();
    return available;
}

void SoundPlayerQt::EffectDeleter::operator()(QSoundEffect* effect) const
{
    effect->stop();
    effect->deleteLater(); // it may be inside its own signal
}

SoundPlayerQt::SoundPlayerQt(QString folder, std::optional<bool> audioOutput)
    : m_folder(std::move(folder))
    , m_audioOutput(audioOutput ? *audioOutput : hasAudioOutput())
{
}

SoundPlayerQt::~SoundPlayerQt() = default;

SoundLoad SoundPlayerQt::play(const QString& name, float volume)
{
    // A slash could lead out of the sound folder, so such a name counts as missing.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return SoundLoad::Missing;
    const QString path = m_folder + QLatin1Char('/') + name + QLatin1String(".wav");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SoundLoad::Missing;
    if (!isPlayableWav(file.readAll()))
        return SoundLoad::Unplayable;

    const float level = std::clamp(volume, 0.0f, 1.0f);
    // Recorded even without an audio output, where nothing is heard but the result is still Ok.
    m_currentName = name;
    m_currentVolume = level;
    m_effect.reset(); // the previous sound ends here
    if (!m_audioOutput)
        return SoundLoad::Ok;

    m_effect.reset(new QSoundEffect());
    QSoundEffect* effect = m_effect.get();
    effect->setVolume(level);
    // Loading may finish later, so playing starts from the signal. The isPlaying() test keeps a
    // repeated status change from restarting the sound.
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
        if (effect->status() == QSoundEffect::Ready && !effect->isPlaying())
            effect->play();
    });
    // QSoundEffect takes a URL, so a resource path such as ":/a/b.wav" becomes "qrc:/a/b.wav".
    effect->setSource(path.startsWith(QLatin1Char(':')) ? QUrl(QLatin1String("qrc") + path)
                                                        : QUrl::fromLocalFile(path));
    if (effect->status() == QSoundEffect::Ready)
        effect->play();
    return SoundLoad::Ok;
}
