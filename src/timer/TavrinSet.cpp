/*
 * Reads and writes the timer settings as JSON. Decoding goes field by field through small typed
 * readers and is all or nothing: the first missing or unsuitable required value drops the whole
 * result, and fromJSON() then supplies a default set. Sounds are the exception, as a missing one
 * is a valid choice. Writing builds the text by hand and leaves out absent sounds, which the
 * reader understands as none.
 */
#include "timer/TavrinSet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// A JSON number that is a whole value within the signed 64-bit range.
std::optional<int64_t> integerValue(const QJsonValue& v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // The upper bound is excluded because 2^63 does not fit the type, while -2^63 does. A value
    // such as 3.0 passes and 3.5 does not.
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0
        || d >= 9223372036854775808.0)
        return std::nullopt;
    // Asks for the integer itself instead of casting `d`, since a double cannot hold every whole
    // number above 2^53.
    return v.toInteger();
}

std::optional<double> numberValue(const QJsonValue& v)
{
    // Numbers written as strings are refused, not converted.
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return std::nullopt;
    return v.toDouble();
}

std::optional<double> lengthValue(const QJsonValue& v)
{
    // A zero, negative or endless length would chain empty sessions once autostart is on.
    auto d = numberValue(v);
    if (!d || !(*d > 0))
        return std::nullopt;
    return d;
}

// A missing or null sound key leaves no sound; any other non-sound fails (outer nullopt).
std::optional<std::optional<Sound>> soundValue(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    // Here the outer optional is filled and the inner one empty, which callers read as success
    // without a sound.
    if (v.isUndefined() || v.isNull())
        return std::optional<Sound>();
    if (!v.isString())
        return std::nullopt;
    auto sound = soundFromRawValue(v.toString());
    if (!sound)
        return std::nullopt;
    return std::optional<Sound>(sound);
}

// Returns null at the first bad field; the partly filled session is then discarded, so no caller
// sees a mix of read and default values.
std::shared_ptr<TavrinSession> decodeSession(const QJsonObject& o)
{
    auto session = std::make_shared<TavrinSession>();

    const QJsonValue mode = o.value(QLatin1String("mode"));
    if (!mode.isString())
        return nullptr;
    auto m = modeFromRawValue(mode.toString());
    if (!m)
        return nullptr;
    session->mode = *m;

    auto volume = numberValue(o.value(QLatin1String("volume")));
    // Tested before narrowing, because converting a double beyond the float range is undefined.
    if (!volume || std::fabs(*volume) > std::numeric_limits<float>::max())
        return nullptr;
    session->volume = static_cast<float>(*volume);

    auto work = lengthValue(o.value(QLatin1String("workDuration")));
    if (!work)
        return nullptr;
    session->workDuration = *work;

    auto endWork = soundValue(o, QStringLiteral("endWorkSound"));
    if (!endWork)
        return nullptr;
    // Assigned even when it holds no sound: a new session starts with Temple, and a missing key
    // must clear that default.
    session->endWorkSound = *endWork;

    auto brk = lengthValue(o.value(QLatin1String("breakDuration")));
    if (!brk)
        return nullptr;
    session->breakDuration = *brk;

    auto endBreak = soundValue(o, QStringLiteral("endBreakSound"));
    if (!endBreak)
        return nullptr;
    session->endBreakSound = *endBreak;

    // Two checks apply: 2.5 fails here as not whole, while 9 passes here and fails the range check
    // of the enumeration.
    auto rest = integerValue(o.value(QLatin1String("restFrequency")));
    if (!rest)
        return nullptr;
    auto frequency = restFrequencyFromRawValue(*rest);
    if (!frequency)
        return nullptr;
    session->restFrequency = *frequency;

    auto startRest = soundValue(o, QStringLiteral("startRestSound"));
    if (!startRest)
        return nullptr;
    session->startRestSound = *startRest;
    return session;
}

// The shortest text that reads back as the same value (0.7f is written "0.7").
template <typename T> QByteArray numberText(T value)
{
    // JSON has no notation for infinity or NaN, and writing one would make the whole text
    // unreadable.
    if (!std::isfinite(value))
        return QByteArrayLiteral("0");
    char buffer[64];
    // The type of `value` matters: 0.7f widened to double would come out as 0.699999988079071.
    // to_chars also ignores the locale, so the decimal separator is the point JSON needs.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QByteArray(buffer, static_cast<qsizetype>(result.ptr - buffer));
}

QByteArray boolText(bool value)
{
    return value ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
}

QByteArray stringText(const QString& text)
{
    // Let Qt do the escaping of a one-element array and strip the brackets.
    const QByteArray array
        = QJsonDocument(QJsonArray { QJsonValue(text) }).toJson(QJsonDocument::Compact);
    // For the text Uh oh the array is ["Uh oh"], and dropping the first and last character leaves
    // the quoted string.
    return array.mid(1, array.size() - 2);
}

} // namespace

// Gives null for malformed JSON, for a root that is not an object and for any field that fails.
// Keys it does not know are ignored.
std::shared_ptr<TavrinSet> TavrinSet::decode(const QByteArray& json)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return nullptr;
    const QJsonObject o = document.object();
    auto set = std::make_shared<TavrinSet>();

    const QJsonValue autostart = o.value(QLatin1String("autostart"));
    const QJsonValue showOptions = o.value(QLatin1String("showOptions"));
    const QJsonValue pauseOnSleep = o.value(QLatin1String("pauseOnSleep"));
    // A missing key yields an undefined value, which is not a bool, so all three flags are
    // required.
    if (!autostart.isBool() || !showOptions.isBool() || !pauseOnSleep.isBool())
        return nullptr;
    set->autostart = autostart.toBool();
    set->showOptions = showOptions.toBool();
    set->pauseOnSleep = pauseOnSleep.toBool();

    auto completed = integerValue(o.value(QLatin1String("sessionsCompleted")));
    if (!completed)
        return nullptr;
    set->sessionsCompleted = *completed;

    auto total = numberValue(o.value(QLatin1String("totalWorked")));
    if (!total)
        return nullptr;
    set->totalWorked = *total;

    const QJsonValue session = o.value(QLatin1String("session"));
    if (!session.isObject())
        return nullptr;
    set->session = decodeSession(session.toObject());
    // A bad session rejects the outer settings too, even though they were read successfully.
    if (!set->session)
        return nullptr;
    return set;
}

// Never returns null. One bad field means that the other stored values are given up as well, in
// favour of a default set.
std::shared_ptr<TavrinSet> TavrinSet::fromJSON(const QByteArray& json)
{
    if (auto set = decode(json))
        return set;
    return std::make_shared<TavrinSet>();
}

QByteArray TavrinSet::toJSON() const
{
    // Written by hand so that the keys keep field order (QJsonObject sorts them).
    const TavrinSession defaults;
    // Without a session the defaults are written, because decode() refuses a text that lacks the
    // session object.
    const TavrinSession& s = session ? *session : defaults;
    QByteArray out;
    out += "{\"autostart\":" + boolText(autostart);
    out += ",\"showOptions\":" + boolText(showOptions);
    out += ",\"pauseOnSleep\":" + boolText(pauseOnSleep);
    out += ",\"sessionsCompleted\":" + QByteArray::number(sessionsCompleted);
    out += ",\"totalWorked\":" + numberText(totalWorked);
    // Opens the nested session object; the two braces at the end close it and the root.
    out += ",\"session\":{\"mode\":" + stringText(rawValue(s.mode));
    out += ",\"volume\":" + numberText(s.volume);
    out += ",\"workDuration\":" + numberText(s.workDuration);
    // An absent sound writes no key, and soundValue() turns the missing key back into no sound.
    if (s.endWorkSound)
        out += ",\"endWorkSound\":" + stringText(rawValue(*s.endWorkSound));
    out += ",\"breakDuration\":" + numberText(s.breakDuration);
    if (s.endBreakSound)
        out += ",\"endBreakSound\":" + stringText(rawValue(*s.endBreakSound));
    out += ",\"restFrequency\":" + QByteArray::number(rawValue(s.restFrequency));
    if (s.startRestSound)
        out += ",\"startRestSound\":" + stringText(rawValue(*s.startRestSound));
    out += "}}";
    return out;
}
