/*
 * Pins down how the timer's settings become JSON and come back, along with the small value tables
 * they rely on. The decoding tests start from a stored text, often changed through edited(), and
 * hand it to decode, which gives nothing when a field is bad, or to fromJSON, which gives the
 * default set instead. expectDefault then checks that set field by field, so a value that leaked
 * from the bad text would show. The last tests check raw values, localized names and the index of
 * a duration in its popup without any JSON.
 */
#include "timer/SessionDurations.h"
#include "timer/TavrinSet.h"

#include "platform/Localization.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Compared byte for byte, so the key order, the lack of spaces and number forms such as 1 rather
// than 1.0 are all part of the format. The order is not the sorted one that a QJsonObject would
// print.
const QByteArray defaultJSON
    = R"({"autostart":false,"showOptions":true,"pauseOnSleep":true,"sessionsCompleted":0,"totalWorked":0,"session":{"mode":"work","volume":1,"workDuration":3000,"endWorkSound":"Temple","breakDuration":600,"endBreakSound":"Coin","restFrequency":6,"startRestSound":"Clapping"}})";

// A stored set that differs from the defaults in every field.
const QByteArray customJSON
    = R"({"autostart":true,"showOptions":false,"pauseOnSleep":false,"sessionsCompleted":4,"totalWorked":12.5,"session":{"mode":"break","volume":0.7,"workDuration":1500,"endWorkSound":"Drum","breakDuration":300,"endBreakSound":"Uh oh","restFrequency":3,"startRestSound":"Honk"}})";

// customJSON with `edit` applied to the top level or to "session".
QByteArray edited(const std::function<void(QJsonObject& top, QJsonObject& session)>& edit)
{
    QJsonObject top = QJsonDocument::fromJson(customJSON).object();
    // This is a copy, so a change the edit makes to it reaches the document only when it is
    // inserted again below.
    QJsonObject session = top.value(QStringLiteral("session")).toObject();
    edit(top, session);
    // The session goes back only if the top level still holds an object there. An edit that
    // removed "session" or replaced it with a string would otherwise be undone.
    if (top.value(QStringLiteral("session")).isObject())
        top.insert(QStringLiteral("session"), session);
    // The keys come out sorted here, so this text is good for decoding but not for comparing with
    // customJSON.
    return QJsonDocument(top).toJson(QJsonDocument::Compact);
}

void expectDefault(const TavrinSet& set)
{
    EXPECT_FALSE(set.autostart);
    EXPECT_TRUE(set.showOptions);
    EXPECT_TRUE(set.pauseOnSleep);
    EXPECT_EQ(set.sessionsCompleted, 0);
    EXPECT_EQ(set.totalWorked, 0);
    // A failed assertion leaves only this helper, not the test that called it, and so guards the
    // dereferences below.
    ASSERT_TRUE(set.session);
    EXPECT_EQ(set.session->mode, Mode::Work);
    EXPECT_EQ(set.session->volume, 1.0f);
    EXPECT_EQ(set.session->workDuration, 3000);
    EXPECT_EQ(set.session->breakDuration, 600);
    EXPECT_EQ(set.session->endWorkSound, Sound::Temple);
    EXPECT_EQ(set.session->endBreakSound, Sound::Coin);
    EXPECT_EQ(set.session->startRestSound, Sound::Clapping);
    EXPECT_EQ(set.session->restFrequency, RestFrequency::Six);
    // The current run has no place in the JSON, so a decoded set starts without one.
    EXPECT_FALSE(set.session->currentRun);
}

} // namespace

TEST(TavrinSet, DefaultsEncodeToTheDocumentedJSONExactly)
{
    TavrinSet set;
    expectDefault(set);
    EXPECT_EQ(set.toJSON(), defaultJSON);
}

TEST(TavrinSet, CustomSetRoundTrips)
{
    auto set = TavrinSet::decode(customJSON);
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->autostart);
    EXPECT_FALSE(set->showOptions);
    EXPECT_FALSE(set->pauseOnSleep);
    EXPECT_EQ(set->sessionsCompleted, 4);
    EXPECT_EQ(set->totalWorked, 12.5);
    EXPECT_EQ(set->session->mode, Mode::Break);
    EXPECT_EQ(set->session->volume, 0.7f);
    EXPECT_EQ(set->session->workDuration, 1500);
    EXPECT_EQ(set->session->breakDuration, 300);
    EXPECT_EQ(set->session->endWorkSound, Sound::Drum);
    EXPECT_EQ(set->session->endBreakSound, Sound::UhOh);
    EXPECT_EQ(set->session->startRestSound, Sound::Honk);
    EXPECT_EQ(set->session->restFrequency, RestFrequency::Three);
    // Encoding again must give the very same bytes, which also shows that 0.7 and 12.5 survive the
    // trip unchanged.
    EXPECT_EQ(set->toJSON(), customJSON);
}

TEST(TavrinSet, VolumeIsWrittenInItsShortestForm)
{
    // A float's 0.7 widened to double would print as 0.699999988079071.
    TavrinSet set;
    set.session->volume = 0.7f;
    // The comma is part of the pattern, so that a longer form such as 0.70000001 would not match.
    EXPECT_TRUE(set.toJSON().contains("\"volume\":0.7,")) << set.toJSON().constData();
    EXPECT_EQ(TavrinSet::decode(set.toJSON())->session->volume, 0.7f);
}

TEST(TavrinSet, MissingSoundKeyMeansSilenceAndKeepsTheRest)
{
    for (const char* key : { "endWorkSound", "endBreakSound", "startRestSound" }) {
        SCOPED_TRACE(key);
        // An absent key and an explicit null must mean the same. In the checks below, k != name is
        // false just for the key under test, so that sound must be empty while the other two keep
        // their values.
        for (bool asNull : { false, true }) {
            auto set = TavrinSet::decode(edited([&](QJsonObject&, QJsonObject& s) {
                if (asNull)
                    s.insert(QLatin1String(key), QJsonValue::Null);
                else
                    s.remove(QLatin1String(key));
            }));
            ASSERT_TRUE(set);
            EXPECT_EQ(set->sessionsCompleted, 4);
            EXPECT_EQ(set->session->mode, Mode::Break);
            const QString k = QLatin1String(key);
            EXPECT_EQ(set->session->endWorkSound.has_value(), k != QLatin1String("endWorkSound"));
            EXPECT_EQ(set->session->endBreakSound.has_value(), k != QLatin1String("endBreakSound"));
            EXPECT_EQ(
                set->session->startRestSound.has_value(), k != QLatin1String("startRestSound"));
        }
    }
}

TEST(TavrinSet, SessionWithoutSoundsWritesFiveKeys)
{
    TavrinSet set;
    set.session->endWorkSound.reset();
    set.session->endBreakSound.reset();
    set.session->startRestSound.reset();
    const QJsonObject session = QJsonDocument::fromJson(set.toJSON())
                                    .object()
                                    .value(QStringLiteral("session"))
                                    .toObject();
    // The five are mode, volume, workDuration, breakDuration and restFrequency. A silent sound is
    // left out of the object, not written as null.
    EXPECT_EQ(session.size(), 5);
    auto back = TavrinSet::decode(set.toJSON());
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->session->endWorkSound);
}

TEST(TavrinSet, UnlistedKeysAreIgnored)
{
    auto set = TavrinSet::decode(edited([](QJsonObject& top, QJsonObject& s) {
        top.insert(QStringLiteral("extra"), 1);
        // The name matches a field of the session object, but the value is a string. Decoding
        // would fail if it tried to read the key.
        s.insert(QStringLiteral("currentRun"), QStringLiteral("x"));
    }));
    ASSERT_TRUE(set);
    EXPECT_EQ(set->sessionsCompleted, 4);
}

// One way to spoil the custom set. The edit gets the top level and the session apart and changes a
// single key in one of them.
struct FailingCase {
    const char* name;
    std::function<void(QJsonObject&, QJsonObject&)> edit;
};

TEST(TavrinSet, AnyDecodingFailureGivesTheWholeDefaultSet)
{
    // These helpers return lambdas that run only later, in the loop, so the key and the value are
    // captured by copy.
    auto setTop = [](const char* key, QJsonValue v) {
        return [key, v](QJsonObject& top, QJsonObject&) { top.insert(QLatin1String(key), v); };
    };
    auto setSession = [](const char* key, QJsonValue v) {
        return [key, v](QJsonObject&, QJsonObject& s) { s.insert(QLatin1String(key), v); };
    };
    auto dropTop = [](const char* key) {
        return [key](QJsonObject& top, QJsonObject&) { top.remove(QLatin1String(key)); };
    };
    auto dropSession = [](const char* key) {
        return [key](QJsonObject&, QJsonObject& s) { s.remove(QLatin1String(key)); };
    };
    // A missing sound is not in this list because it means silence. A sound of the wrong type or
    // with an unknown name is an error like the others.
    const std::vector<FailingCase> cases = {
        { "restFrequency 9", setSession("restFrequency", 9) },
        { "restFrequency -1", setSession("restFrequency", -1) },
        { "restFrequency 2.5", setSession("restFrequency", 2.5) },
        { "mode rest", setSession("mode", QStringLiteral("rest")) },
        { "mode Work", setSession("mode", QStringLiteral("Work")) },
        { "sound case name UhOh", setSession("endBreakSound", QStringLiteral("UhOh")) },
        { "sound as number", setSession("endWorkSound", 3) },
        { "no showOptions", dropTop("showOptions") },
        { "no totalWorked", dropTop("totalWorked") },
        { "no autostart", dropTop("autostart") },
        { "no pauseOnSleep", dropTop("pauseOnSleep") },
        { "no sessionsCompleted", dropTop("sessionsCompleted") },
        { "no session", dropTop("session") },
        { "session not an object", setTop("session", QStringLiteral("x")) },
        { "autostart as number", setTop("autostart", 1) },
        { "sessionsCompleted fractional", setTop("sessionsCompleted", 1.5) },
        { "sessionsCompleted as string", setTop("sessionsCompleted", QStringLiteral("4")) },
        { "totalWorked as string", setTop("totalWorked", QStringLiteral("0")) },
        { "no mode", dropSession("mode") },
        { "no volume", dropSession("volume") },
        { "no workDuration", dropSession("workDuration") },
        { "no breakDuration", dropSession("breakDuration") },
        { "no restFrequency", dropSession("restFrequency") },
        { "volume as string", setSession("volume", QStringLiteral("1")) },
        // A length that is not above zero would chain empty sessions once autostart is on.
        { "workDuration 0", setSession("workDuration", 0) },
        { "workDuration negative", setSession("workDuration", -60) },
        { "breakDuration 0", setSession("breakDuration", 0) },
        { "breakDuration negative", setSession("breakDuration", -1) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray json = edited(c.edit);
        EXPECT_FALSE(TavrinSet::decode(json));
        // One bad field discards the good ones too: customJSON has 4 completed sessions, yet 0 is
        // expected here.
        expectDefault(*TavrinSet::fromJSON(json));
    }
}

TEST(TavrinSet, UnreadableTextGivesTheDefaultSet)
{
    // The inputs fail in different ways: no JSON at all, valid JSON that is not an object, an
    // object without the needed keys, a text cut short, and an object with something after it.
    for (const char* text :
        { "", "not json", "[]", "null", "{}", "{\"autostart\":false", R"({"a":1} trailing)" }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(TavrinSet::decode(QByteArray(text)));
        expectDefault(*TavrinSet::fromJSON(QByteArray(text)));
    }
    // Lengths that overflow a double are not finite.
    QByteArray huge = customJSON;
    // The text is edited directly because an infinite value put into a QJsonObject is not written
    // out as a number.
    huge.replace("\"workDuration\":1500", "\"workDuration\":1e999");
    EXPECT_FALSE(TavrinSet::decode(huge));
}

TEST(TavrinSet, WholeNumbersWrittenAsFloatsStillReadAsIntegers)
{
    auto set = TavrinSet::decode(edited([](QJsonObject& top, QJsonObject& s) {
        top.insert(QStringLiteral("sessionsCompleted"), 2.0);
        s.insert(QStringLiteral("restFrequency"), 0.0);
    }));
    ASSERT_TRUE(set);
    // A whole value is accepted whatever its number type, in contrast to the 1.5 and 2.5 refused
    // above. A rest frequency of 0 is valid and means None, so it must not be taken for a missing
    // one.
    EXPECT_EQ(set->sessionsCompleted, 2);
    EXPECT_EQ(set->session->restFrequency, RestFrequency::None);
}

TEST(TimerEnums, RawValues)
{
    // The raw value is the text with the space, not the enumerator's name, and the match is exact,
    // including case.
    EXPECT_EQ(soundFromRawValue(u"Uh oh"), Sound::UhOh);
    EXPECT_FALSE(soundFromRawValue(u"UhOh"));
    EXPECT_EQ(rawValue(Sound::UhOh), QStringLiteral("Uh oh"));
    ASSERT_EQ(allSounds().size(), 22u);
    EXPECT_EQ(allSounds().front(), Sound::Arpeggios);
    EXPECT_EQ(allSounds().back(), Sound::Whistle);
    // The trip from sound to text and back would reveal two sounds sharing a text, or a text
    // paired with the wrong sound.
    for (Sound s : allSounds())
        EXPECT_EQ(soundFromRawValue(rawValue(s)), s);
    EXPECT_EQ(modeFromRawValue(u"break"), Mode::Break);
    EXPECT_EQ(modeFromRawValue(u"work"), Mode::Work);
    EXPECT_FALSE(modeFromRawValue(u"Break"));
    EXPECT_EQ(rawValue(Mode::Break), QStringLiteral("break"));
    // 9 and -1 lie just outside the accepted range; 0 and 8 are its two ends.
    EXPECT_FALSE(restFrequencyFromRawValue(9));
    EXPECT_FALSE(restFrequencyFromRawValue(-1));
    EXPECT_EQ(restFrequencyFromRawValue(0), RestFrequency::None);
    EXPECT_EQ(restFrequencyFromRawValue(8), RestFrequency::Eight);
}

TEST(TimerEnums, ModeNamesAreLocalized)
{
    Localization::setLanguage(QStringLiteral("en"));
    EXPECT_EQ(localizedName(Mode::Work), QStringLiteral("Work"));
    EXPECT_EQ(localizedName(Mode::Break), QStringLiteral("Break"));
    Localization::setLanguage(QStringLiteral("it"));
    EXPECT_EQ(localizedName(Mode::Break), QStringLiteral("Pausa"));
    // The language is shared by the whole process, so it is set once more rather than leaving
    // Italian for the tests that follow.
    Localization::setLanguage(QString());
}

TEST(SessionDurations, ConstantsAndPopupIndex)
{
    EXPECT_EQ(maxRunDuration, 28800.0);
    EXPECT_EQ(sessionDurationMinutes.size(), 23u);
    // 10800 s is three hours and gives 22, the last index of the 23 entries. Lengths without a
    // place in the list give 0, among them negative, infinite and NaN ones. The extremes are here
    // because converting a double that is too large for an int is undefined, so it has to be ruled
    // out before the conversion.
    const std::vector<std::pair<double, int>> cases = {
        { 3000, 13 },
        { 600, 5 },
        { 150, 1 },
        { 59, 0 },
        { 10800, 22 },
        { 7200, 21 },
        { 90, 0 },
        { 0, 0 },
        { -60, 0 },
        { 65, 0 },
        { 1e300, 0 },
        { -1e300, 0 },
        { std::numeric_limits<double>::infinity(), 0 },
        { std::numeric_limits<double>::quiet_NaN(), 0 },
    };
    for (auto [seconds, index] : cases) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(durationPopupIndex(seconds), index);
    }
}
