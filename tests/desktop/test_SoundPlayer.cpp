// SoundPlayerQt: the asset checks and the "one player" rule, and silence without a device.
#include "SoundPlayerFake.h"
#include "desktop/SoundPlayerQt.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {
// Reads from the resources compiled into the program. A name that does not exist gives an empty
// array, which the callers then see as a sound that cannot be played.
QByteArray builtIn(const char* name)
{
    QFile file(QStringLiteral(":/sounds/") + QString::fromUtf8(name) + QStringLiteral(".wav"));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// A minimal WAV with the given format fields and `dataBytes` bytes of samples.
QByteArray makeWav(quint16 format, quint16 channels, quint32 rate, quint16 bits, int dataBytes)
{
    // WAV numbers are little-endian, so they are converted from the host's order. The parameter
    // type sets the width, two bytes here and four in the next helper.
    auto put16 = [](QByteArray& b, quint16 v) {
        char raw[2];
        qToLittleEndian(v, raw);
        b.append(raw, 2);
    };
    auto put32 = [](QByteArray& b, quint32 v) {
        char raw[4];
        qToLittleEndian(v, raw);
        b.append(raw, 4);
    };
    QByteArray b("RIFF");
    // The RIFF size leaves out its own first 8 bytes: the header is 44 bytes long, so 36 plus the
    // samples remain, for example 436 for 400 bytes of samples.
    put32(b, quint32(36 + dataBytes));
    b.append("WAVEfmt ");
    put32(b, 16);
    put16(b, format);
    put16(b, channels);
    put32(b, rate);
    // Bytes per second: 44100 Hz in 16-bit stereo gives 44100 * 2 * 16 / 8 = 176400.
    put32(b, rate * channels * bits / 8);
    // Bytes per frame, 4 for 16-bit stereo. For the 12-bit mono case integer division gives 1.
    put16(b, quint16(channels * bits / 8));
    put16(b, bits);
    b.append("data");
    put32(b, quint32(dataBytes));
    b.append(QByteArray(dataBytes, '\x10'));
    return b;
}

// Qt takes a plain function as message handler, which cannot capture, so what it needs lives in
// globals.
QtMessageHandler g_previous = nullptr;
QStringList g_messages;
void capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_messages << message;
}
} // namespace

TEST(SoundPlayerQt, ReadsTheWavFormsQSoundEffectPlays)
{
    struct Case {
        const char* what;
        QByteArray data;
        bool playable;
    };
    QByteArray noData = makeWav(1, 1, 22050, 16, 0);
    // The format fields take up bytes 20 to 35, so 30 bytes end in the middle of them.
    QByteArray truncated = makeWav(1, 1, 22050, 16, 100).left(30);
    QByteArray notWave = makeWav(1, 1, 22050, 16, 100);
    // Bytes 8 to 11 hold the form name. Everything else stays valid, so only this name can cause
    // the refusal.
    notWave.replace(8, 4, "AVI ");
    const Case cases[] = {
        { "a built-in sound", builtIn("Temple"), true },
        { "16-bit stereo", makeWav(1, 2, 44100, 16, 400), true },
        { "8-bit mono", makeWav(1, 1, 8000, 8, 100), true },
        { "32-bit float", makeWav(3, 1, 48000, 32, 400), true },
        { "compressed (MP3 in WAV)", makeWav(0x55, 1, 22050, 16, 100), false },
        { "12-bit PCM", makeWav(1, 1, 22050, 12, 100), false },
        { "no channels", makeWav(1, 0, 22050, 16, 100), false },
        { "six channels", makeWav(1, 6, 22050, 16, 120), false },
        { "rate zero", makeWav(1, 1, 0, 16, 100), false },
        { "empty data", noData, false },
        { "cut inside the format", truncated, false },
        { "RIFF but not WAVE", notWave, false },
        { "empty file", QByteArray(), false },
        { "text", QByteArray("these are not the samples you are looking for"), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SoundPlayerQt::isPlayableWav(c.data), c.playable) << c.what;
}

TEST(SoundPlayerQt, WithoutAnAudioDeviceTheProbeAndPlayingPrintNothing)
{
    g_messages.clear();
    // Installed before the player is made, so that messages from its construction are caught too.
    // The old handler is back before the checks run.
    g_previous = qInstallMessageHandler(capture);
    SoundPlayerQt player;
    const SoundLoad result = player.play(QStringLiteral("Temple"), 1.0f);
    qInstallMessageHandler(g_previous);

    EXPECT_EQ(result, SoundLoad::Ok);
    EXPECT_EQ(player.currentSound(), QStringLiteral("Temple"));
    // The checks for silence apply only to a machine without a device; the result and the current
    // sound must be the same on both kinds.
    if (!SoundPlayerQt::hasAudioOutput()) {
        EXPECT_FALSE(player.isAudible());
        EXPECT_TRUE(g_messages.isEmpty()) << g_messages.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(SoundPlayerQt, EveryBuiltInSoundIsFoundAndPlayable)
{
    SoundPlayerQt player(QStringLiteral(":/sounds"), false);
    for (const char* name : { "Arpeggios", "Clapping", "Coin", "Temple", "Uh oh", "Whistle" })
        EXPECT_EQ(player.play(QString::fromUtf8(name), 0.5f), SoundLoad::Ok) << name;
}

TEST(SoundPlayerQt, AMissingAssetIsReportedAndKeepsThePlayer)
{
    SoundPlayerQt player(QStringLiteral(":/sounds"), false);
    ASSERT_EQ(player.play(QStringLiteral("Coin"), 0.4f), SoundLoad::Ok);
    // Besides an unknown and an empty name, these try the wrong case, a path that leads back to an
    // existing sound, and a name that already has its extension. None of them may find a file.
    for (const char* name : { "Nope", "", "uh oh", "../sounds/Coin", "Coin.wav" })
        EXPECT_EQ(player.play(QString::fromUtf8(name), 1.0f), SoundLoad::Missing) << name;
    // Still Coin at 0.4, not the 1.0 of the failed requests: a failure changes neither the sound
    // nor the volume.
    EXPECT_EQ(player.currentSound(), QStringLiteral("Coin"));
    EXPECT_FLOAT_EQ(player.currentVolume(), 0.4f);
}

TEST(SoundPlayerQt, AnUnplayableAssetPlaysNothingAndKeepsThePreviousPlayer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file is flushed and closed when the lambda ends, before a player reads it. A failed
    // ASSERT in here leaves only the lambda, not the test.
    auto write = [&](const char* name, const QByteArray& data) {
        QFile file(dir.filePath(QString::fromUtf8(name) + QStringLiteral(".wav")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    };
    write("Good", builtIn("Door"));
    // The length is given because the text contains zero bytes; without it the array would end
    // after 5 of the 12. What remains is a bare RIFF header with neither format nor samples.
    write("Broken", QByteArray("RIFF\x04\x00\x00\x00WAVE", 12));

    SoundPlayerQt player(dir.path(), false);
    ASSERT_EQ(player.play(QStringLiteral("Good"), 0.7f), SoundLoad::Ok);
    EXPECT_EQ(player.play(QStringLiteral("Broken"), 1.0f), SoundLoad::Unplayable);
    EXPECT_EQ(player.currentSound(), QStringLiteral("Good"));
    EXPECT_FLOAT_EQ(player.currentVolume(), 0.7f);
}

TEST(SoundPlayerQt, TheVolumeIsClampedToTheUnitRange)
{
    SoundPlayerQt player(QStringLiteral(":/sounds"), false);
    const std::pair<float, float> cases[]
        = { { 0.0f, 0.0f }, { 0.25f, 0.25f }, { 1.0f, 1.0f }, { 1.5f, 1.0f }, { -0.5f, 0.0f } };
    // The same sound is played each time, so only the volume differs: 1.5 must come out as 1 and
    // -0.5 as 0.
    for (auto [given, used] : cases) {
        ASSERT_EQ(player.play(QStringLiteral("Click"), given), SoundLoad::Ok);
        EXPECT_FLOAT_EQ(player.currentVolume(), used) << given;
    }
}

TEST(SoundPlayerFake, RecordsRequestsAndFollowsTheOnePlayerRule)
{
    SoundPlayerFake fake;
    fake.setResult(QStringLiteral("Bad"), SoundLoad::Unplayable);
    EXPECT_EQ(fake.play(QStringLiteral("Temple"), 1.0f), SoundLoad::Ok);
    EXPECT_EQ(fake.play(QStringLiteral("Bad"), 0.5f), SoundLoad::Unplayable);
    // A request that fails is recorded as well, with its own volume, while the current sound stays
    // at the last one that worked.
    ASSERT_EQ(fake.requests().size(), 2u);
    EXPECT_EQ(fake.requests()[1].name, QStringLiteral("Bad"));
    EXPECT_FLOAT_EQ(fake.requests()[1].volume, 0.5f);
    EXPECT_EQ(fake.current(), QStringLiteral("Temple"));
}

TEST(SoundPlayer, SharedCanBeReplacedAndRestored)
{
    SoundPlayerFake fake;
    SoundPlayer::setShared(&fake);
    EXPECT_EQ(&SoundPlayer::shared(), &fake);
    // The shared player was set by pointer to a local object, so it has to be detached before that
    // object goes out of scope.
    SoundPlayer::setShared(nullptr);
    EXPECT_NE(&SoundPlayer::shared(), &fake);
}
