// The built-in sound assets: one per timer sound, each a short, audible, distinct PCM WAV.
#include "desktop/SoundPlayerQt.h"
#include "timer/Sound.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>

namespace {
// The names double as file names in the resource folder, so case and the space in "Uh oh" count.
// Their order does not, as both lists are sorted before they are compared.
const char* const soundNames[] = {
    "Arpeggios",
    "Boing",
    "Cartoon",
    "Clapping",
    "Click",
    "Coin",
    "Data",
    "Door",
    "Droplet",
    "Drum",
    "Elastic",
    "Honk",
    "Indigo",
    "Klank",
    "Movement",
    "Rooster",
    "Rumble",
    "Sosumi",
    "Spring",
    "Temple",
    "Uh oh",
    "Whistle",
};

struct Wav {
    quint16 format = 0;
    quint16 channels = 0;
    quint32 rate = 0;
    quint16 bits = 0;
    QByteArray samples;
};

// The little-endian number of `width` bytes at `at` (inside `data`), read byte by byte.
quint32 littleEndian(const QByteArray& data, qsizetype at, int width)
{
    quint32 value = 0;
    // Going from the last byte to the first puts the highest one on top: the bytes 40 1F (hex)
    // give 1F40, which is 8000. The cast to quint8 keeps bytes above 127 from turning negative.
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | quint8(data[at + i]);
    return value;
}

// A plain RIFF walk of our own, so the check does not trust the player's reader.
std::optional<Wav> parseWav(const QByteArray& data)
{
    if (data.size() < 12 || data.left(4) != "RIFF" || data.mid(8, 4) != "WAVE")
        return std::nullopt;
    // The RIFF size leaves out the first eight bytes, so a file of 1044 bytes must say 1036. A cut
    // or padded file fails here.
    if (littleEndian(data, 4, 4) != quint32(data.size() - 8))
        return std::nullopt;
    Wav wav;
    bool haveFormat = false;
    for (qsizetype pos = 12; pos + 8 <= data.size();) {
        const QByteArray id = data.mid(pos, 4);
        const quint32 length = littleEndian(data, pos + 4, 4);
        // Checked before anything in the chunk is read, which keeps every later offset inside the
        // data.
        if (pos + 8 + qsizetype(length) > data.size())
            return std::nullopt;
        const qsizetype body = pos + 8;
        // The fields used here end at byte 16 of the chunk. Longer format chunks pass too, and
        // their tail is ignored.
        if (id == "fmt " && length >= 16) {
            wav.format = quint16(littleEndian(data, body, 2));
            wav.channels = quint16(littleEndian(data, body + 2, 2));
            wav.rate = littleEndian(data, body + 4, 4);
            wav.bits = quint16(littleEndian(data, body + 14, 2));
            haveFormat = true;
        } else if (id == "data" && haveFormat) {
            // The walk ends at the first data chunk that follows a format chunk. A data chunk with
            // no format before it is skipped like an unknown one, since its samples could not be
            // interpreted.
            wav.samples = data.mid(pos + 8, length);
            return wav;
        }
        // Chunks start at even offsets, so an odd length has a pad byte after it: a length of 5
        // moves on by 8 + 5 + 1 = 14.
        pos += 8 + length + (length & 1);
    }
    return std::nullopt;
}
} // namespace

TEST(Sounds, TheResourceFolderHoldsExactlyTheTwentyTwoSounds)
{
    QStringList expected;
    for (const char* name : soundNames)
        expected << QString::fromUtf8(name) + QStringLiteral(".wav");
    QStringList present = QDir(QStringLiteral(":/sounds")).entryList(QDir::Files);
    expected.sort();
    present.sort();
    EXPECT_EQ(present, expected);
}

TEST(Sounds, EachIsShortAudibleMonoPcmWithHeadroomAndAllDiffer)
{
    std::set<QByteArray> digests;
    for (const char* name : soundNames) {
        SCOPED_TRACE(name);
        QFile file(QStringLiteral(":/sounds/") + QString::fromUtf8(name) + QStringLiteral(".wav"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::optional<Wav> wav = parseWav(file.readAll());
        ASSERT_TRUE(wav.has_value()) << "not a well-formed WAV file";
        EXPECT_EQ(wav->format, 1) << "not integer PCM";
        EXPECT_EQ(wav->channels, 1);
        EXPECT_EQ(wav->bits, 16);
        // An assertion rather than an expectation, because the rate is the divisor just below.
        ASSERT_GT(wav->rate, 8000u);

        // One 16-bit channel makes two bytes per frame.
        const qsizetype frames = wav->samples.size() / 2;
        const double seconds = double(frames) / wav->rate;
        EXPECT_GE(seconds, 0.1);
        EXPECT_LE(seconds, 3.0);

        int peak = 0;
        double energy = 0;
        for (qsizetype i = 0; i < frames; ++i) {
            const int v = qint16(littleEndian(wav->samples, 2 * i, 2));
            // v is an int, so the absolute value of -32768 is 32768 without overflow, and it
            // counts as clipping.
            peak = std::max(peak, std::abs(v));
            energy += double(v) * v;
        }
        const double rms = std::sqrt(energy / double(frames));
        EXPECT_LT(peak, 32767) << "clips at full scale";
        EXPECT_GT(peak, 3000) << "too quiet to hear";
        EXPECT_GT(rms, 300.0) << "almost silent";

        // Only the samples are hashed, so two files that differ just in their headers still count
        // as the same sound.
        digests.insert(QCryptographicHash::hash(wav->samples, QCryptographicHash::Sha256));
    }
    EXPECT_EQ(digests.size(), std::size(soundNames)) << "two sounds are the same";
}

TEST(Sounds, EverySoundOfTheTimerHasAnAssetThePlayerAccepts)
{
    SoundPlayerQt player(QStringLiteral(":/sounds"), false);
    for (Sound sound : allSounds())
        EXPECT_EQ(player.play(rawValue(sound), 1.0f), SoundLoad::Ok)
            << rawValue(sound).toStdString();
}
