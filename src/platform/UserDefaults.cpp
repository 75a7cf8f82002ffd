/*
 * Keeps typed settings in memory and mirrors them to one JSON file. set() reduces a value to a few
 * stored types, puts it in m_values, schedules a write and tells the key's observers; load() and
 * flush() pass through decode() and encode(), which must stay inverses of each other. Writes are
 * gathered: changes mark the store dirty and one posted flush() saves the whole map, with further
 * flushes at destruction and, for the standard store, at application quit. A file that cannot be
 * opened is never overwritten, and one that cannot be parsed is set aside.
 */
#include "platform/UserDefaults.h"

#include "platform/Log.h"
#include "platform/PrivateFiles.h"
#include "platform/RunLoop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
// Larger than any settings file the program writes; a bigger one is not ours to parse.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;
// Dates outside ±100 million years are not dates of this program.
constexpr double kMaxDateSeconds = 3.2e15;

// The stored form of a value, or nothing when the type cannot be kept.
std::optional<QVariant> normalized(const QVariant& value)
{
    // Integer types collapse to qint64 and floats to double, so the getters have few types to
    // handle and set() sees an int 5 and a long long 5 as the same value.
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QByteArray:
        return value;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return QVariant::fromValue(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong n = value.toULongLong();
        // Values from 2^63 up do not fit qint64 and are kept as doubles, which hold only 53
        // significant bits.
        if (n > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return QVariant(static_cast<double>(n));
        return QVariant::fromValue(static_cast<qint64>(n));
    }
    case QMetaType::Float:
        return QVariant(value.toDouble());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return std::nullopt;
        return QVariant(dt.toUTC());
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QVariant& v : value.toList()) {
            // One element that cannot be stored rejects the whole list, at any depth, so no list
            // is saved with gaps. Maps follow the same rule.
            auto n = normalized(v);
            if (!n)
                return std::nullopt;
            list.append(*n);
        }
        return QVariant(list);
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const QVariantMap in = value.toMap();
        for (auto it = in.begin(); it != in.end(); ++it) {
            auto n = normalized(it.value());
            if (!n)
                return std::nullopt;
            map.insert(it.key(), *n);
        }
        return QVariant(map);
    }
    default:
        return std::nullopt;
    }
}

// Each value is written with its type so that, say, a string stored where a date belongs can
// be told apart on reading: plain JSON for bools, strings and arrays, tagged objects for the
// rest. Takes normalized values only.
QJsonValue encode(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::LongLong:
        // As text: a JSON number is a double and would lose large integers.
        return QJsonObject { { QStringLiteral("int"), QString::number(value.toLongLong()) } };
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return QJsonObject { { QStringLiteral("double"), QString::number(d) } };
        return QJsonObject { { QStringLiteral("double"), d } };
    }
    case QMetaType::QDateTime:
        // Seconds with a millisecond fraction: 1500 ms is written as 1.5.
        return QJsonObject { { QStringLiteral("date"),
            static_cast<double>(value.toDateTime().toMSecsSinceEpoch()) / 1000.0 } };
    case QMetaType::QByteArray:
        return QJsonObject { { QStringLiteral("data"),
            QString::fromLatin1(value.toByteArray().toBase64()) } };
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant& v : value.toList())
            array.append(encode(v));
        return array;
    }
    case QMetaType::QVariantMap: {
        QJsonObject dict;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            dict.insert(it.key(), encode(it.value()));
        // The wrapper keeps a stored map apart from a tagged value. Without it a map holding the
        // single key "int" would be read back as an integer.
        return QJsonObject { { QStringLiteral("dict"), dict } };
    }
    default:
        Q_UNREACHABLE();
        return QJsonValue();
    }
}

// Reverses encode(). Anything of another shape, such as null, a bare number or an object with two
// keys, gives nullopt, and a bad element inside a list or map fails the whole value.
std::optional<QVariant> decode(const QJsonValue& json)
{
    if (json.isBool())
        return QVariant(json.toBool());
    if (json.isString())
        return QVariant(json.toString());
    if (json.isArray()) {
        QVariantList list;
        for (const QJsonValue& v : json.toArray()) {
            auto d = decode(v);
            if (!d)
                return std::nullopt;
            list.append(*d);
        }
        return QVariant(list);
    }
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject obj = json.toObject();
    if (obj.size() != 1)
        return std::nullopt;
    const QString tag = obj.begin().key();
    const QJsonValue v = obj.begin().value();
    if (tag == QLatin1String("int")) {
        bool ok = false;
        // For a JSON number toString() is empty, so ok stays false and the number is tried below.
        const qint64 n = v.toString().toLongLong(&ok);
        if (ok)
            return QVariant::fromValue(n);
        // Written by hand as a JSON number: whole numbers within the exact range only.
        const double d = v.toDouble(0.5);
        // The default of 0.5 makes a non-number fail the whole-number test. The limit is 2^53,
        // above which doubles skip integers; 3.0 is read as 3, while 3.5 is refused.
        if (v.isDouble() && d == std::trunc(d) && std::abs(d) <= 9007199254740992.0)
            return QVariant::fromValue(static_cast<qint64>(d));
        return std::nullopt;
    }
    if (tag == QLatin1String("double")) {
        if (v.isDouble())
            return QVariant(v.toDouble());
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        return ok ? std::optional<QVariant>(QVariant(d)) : std::nullopt;
    }
    if (tag == QLatin1String("date") && v.isDouble()) {
        const double seconds = v.toDouble();
        // The range check comes before the conversion: 3.2e15 seconds is 3.2e18 ms, still below
        // the qint64 limit of about 9.2e18.
        if (!std::isfinite(seconds) || std::abs(seconds) > kMaxDateSeconds)
            return std::nullopt;
        return QVariant(
            QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0), QTimeZone::utc()));
    }
    if (tag == QLatin1String("data") && v.isString())
        return QVariant(QByteArray::fromBase64(v.toString().toLatin1()));
    if (tag == QLatin1String("dict") && v.isObject()) {
        QVariantMap map;
        const QJsonObject dict = v.toObject();
        for (auto it = dict.begin(); it != dict.end(); ++it) {
            auto d = decode(it.value());
            if (!d)
                return std::nullopt;
            map.insert(it.key(), *d);
        }
        return QVariant(map);
    }
    return std::nullopt;
}

std::unique_ptr<UserDefaults>& standardSlot()
{
    // Made first so that it is gone last: the standard store's final write is announced there.
    NotificationCenter::defaultCenter();
    static std::unique_ptr<UserDefaults> slot;
    return slot;
}

void flushStandardAtQuit()
{
    static bool connected = false;
    // Without an application object nothing is marked as connected, so a later call can still make
    // the connection.
    if (connected || !QCoreApplication::instance())
        return;
    connected = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
        QCoreApplication::instance(), [] {
            // The slot is looked up at quit time, so a store put in by resetStandard() is the one
            // that gets flushed.
            if (auto& slot = standardSlot())
                slot->flush();
        });
}

bool isNumber(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// A double as an integer without undefined behaviour: truncated, clamped, NaN as 0.
qint64 clampedInteger(double d)
{
    if (std::isnan(d))
        return 0;
    // This literal rounds to 2^63 as a double, the first value that no longer fits, hence >=. So
    // 1e300 gives the maximum and -2.7 gives -2.
    if (d >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (d <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
}

QString typeName(const QVariant& v)
{
    return QString::fromLatin1(v.metaType().name() ? v.metaType().name() : "unknown");
}
} // namespace

const QString UserDefaults::didWriteNotification
    = QStringLiteral("userDefaultsDidWriteNotification");
const QString UserDefaults::didFailWriteNotification
    = QStringLiteral("userDefaultsDidFailWriteNotification");
const QString UserDefaults::errorKey = QStringLiteral("error");

QString UserDefaults::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Velmora");
}

UserDefaults& UserDefaults::standard()
{
    auto& slot = standardSlot();
    if (!slot)
        slot = std::make_unique<UserDefaults>(defaultFolder() + QStringLiteral("/Velmora.json"));
    flushStandardAtQuit();
    return *slot;
}

bool UserDefaults::isStandard(const void* candidate)
{
    // Compares addresses only: it neither creates the store nor reads through the pointer. Null is
    // refused first, or it would match an empty slot.
    return candidate && standardSlot().get() == candidate;
}

void UserDefaults::resetStandard(const QString& folder)
{
    auto& slot = standardSlot();
    // The old store goes first, so its last write is on disk before the new one loads. This
    // matters when both use the same file.
    slot.reset();
    const QString dir = folder.isEmpty() ? defaultFolder() : folder;
    slot = std::make_unique<UserDefaults>(dir + QStringLiteral("/Velmora.json"));
    flushStandardAtQuit();
}

UserDefaults::UserDefaults(const QString& filePath)
    : m_path(filePath)
{
    // Left open by an older version or another umask: the user's alone from now on.
    const QFileInfo file(m_path);
    if (file.exists())
        PrivateFiles::tightenFolder(file.absolutePath());
    load();
}

// The alive flag is cleared before the last flush, so a write still waiting in the run loop finds
// it false and does not touch the destroyed object.
UserDefaults::~UserDefaults()
{
    *m_alive = false;
    flush();
}

void UserDefaults::setAside(bool keepOriginal)
{
    const QString aside = m_path + QStringLiteral(".corrupt");
    // Neither copy() nor rename() of QFile overwrites an existing file, so an earlier .corrupt
    // file has to go first. Only the newest one is kept.
    QFile::remove(aside);
    const bool done = keepOriginal ? QFile::copy(m_path, aside) : QFile::rename(m_path, aside);
    if (done)
        logMessage(QStringLiteral("Settings file could not be read and was moved to ") + aside);
    else
        logMessage(
            QStringLiteral("Settings file could not be read and could not be moved to ") + aside);
}

void UserDefaults::load()
{
    QFile file(m_path);
    // A missing file is the normal first start: the store is empty and no error is set.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        // The file may hold good settings that merely cannot be opened now. The flag makes flush()
        // refuse to replace them with this empty map.
        m_unreadable = true;
        m_lastError = QStringLiteral("Cannot read settings file ") + m_path + QStringLiteral(": ")
            + file.errorString();
        logMessage(m_lastError);
        return;
    }
    // Checked before readAll(), so an oversized file is never loaded into memory.
    if (file.size() > kMaxFileSize) {
        file.close();
        setAside(false);
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // An empty file fails to parse and a top-level array is not an object, so both are set aside
    // and the store starts empty.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        setAside(false);
        return;
    }
    const QJsonObject obj = doc.object();
    QStringList dropped;
    // Each key is decoded separately, so a bad value costs only its own entry. Loading does not
    // mark the store dirty, so the file stays as it is until a setting changes.
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (auto v = decode(it.value()))
            m_values.insert(it.key(), *v);
        else
            dropped.append(it.key());
    }
    if (!dropped.isEmpty()) {
        // Keep a copy with everything, then go on with what could be read.
        setAside(true);
        logMessage(QStringLiteral("Settings dropped: ") + dropped.join(QStringLiteral(", ")));
    }
}

bool UserDefaults::contains(const QString& key) const
{
    return m_values.contains(key);
}

// A missing key gives an invalid QVariant. Its type matches none of the cases in the typed
// getters, which then return their defaults.
QVariant UserDefaults::object(const QString& key) const
{
    return m_values.value(key);
}

void UserDefaults::changed(const QString& key, bool dirty)
{
    // Observers are told even when the value stayed the same; only the write is skipped.
    if (dirty)
        scheduleWrite();
    m_observers.post(key, this);
}

void UserDefaults::set(const QString& key, const QVariant& value)
{
    if (!value.isValid()) {
        remove(key);
        return;
    }
    const std::optional<QVariant> stored = normalized(value);
    if (!stored) {
        logMessage(QStringLiteral("Settings cannot store a value of type ") + typeName(value)
            + QStringLiteral(" under ") + key);
        return;
    }
    const auto it = m_values.constFind(key);
    // The types are compared too, because QVariant's == converts between numbers: an integer 1
    // equals a double 1.0, and the change of type would be lost.
    const bool same
        = it != m_values.constEnd() && it->metaType() == stored->metaType() && *it == *stored;
    if (!same)
        m_values.insert(key, *stored);
    changed(key, !same);
}

void UserDefaults::setDate(const QString& key, Date value)
{
    // The same limit as in decode(), so a date accepted here can be read back. A refused date
    // leaves the old value in place and tells no observer.
    if (!std::isfinite(value) || std::abs(value) > kMaxDateSeconds) {
        logMessage(QStringLiteral("Settings cannot store the date ") + QString::number(value)
            + QStringLiteral(" under ") + key);
        return;
    }
    set(key,
        QVariant(QDateTime::fromMSecsSinceEpoch(std::llround(value * 1000.0), QTimeZone::utc())));
}

void UserDefaults::remove(const QString& key)
{
    // Removing a key that is not there causes neither a write nor a notification.
    if (!m_values.remove(key))
        return;
    changed(key, true);
}

bool UserDefaults::boolForKey(const QString& key) const
{
    const QVariant v = object(key);
    if (isNumber(v))
        return v.toDouble() != 0;
    if (v.metaType().id() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        // "Yes", "TRUE" and " 2 " are true. "no", "0" and "1.5" are false, the last because
        // toLongLong() gives 0 for text that is not a whole number.
        return s == QLatin1String("yes") || s == QLatin1String("true") || s.toLongLong() != 0;
    }
    return false;
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    const QVariant v = object(key);
    switch (v.metaType().id()) {
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::Double:
        return clampedInteger(v.toDouble());
    case QMetaType::QString: {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        // " 12 " gives 12. "3.9" is no integer, so it goes through double and is truncated to 3;
        // "abc" ends up as 0.
        return ok ? n : clampedInteger(v.toString().toDouble());
    }
    default:
        return 0;
    }
}

double UserDefaults::doubleForKey(const QString& key) const
{
    const QVariant v = object(key);
    // Integers beyond 2^53 can lose their last digits here; integerForKey() returns them exactly.
    if (isNumber(v))
        return v.toDouble();
    if (v.metaType().id() == QMetaType::QString)
        return v.toString().toDouble();
    return 0;
}

QString UserDefaults::stringForKey(const QString& key) const
{
    const QVariant v = object(key);
    // Nothing is converted: a number stored under the key gives a null string, not its digits. The
    // data, array and dictionary getters are just as strict.
    return v.metaType().id() == QMetaType::QString ? v.toString() : QString();
}

QByteArray UserDefaults::dataForKey(const QString& key) const
{
    const QVariant v = object(key);
    return v.metaType().id() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

QVariantList UserDefaults::arrayForKey(const QString& key) const
{
    const QVariant v = object(key);
    return v.metaType().id() == QMetaType::QVariantList ? v.toList() : QVariantList();
}

QVariantMap UserDefaults::dictionaryForKey(const QString& key) const
{
    const QVariant v = object(key);
    return v.metaType().id() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

std::optional<Date> UserDefaults::dateForKey(const QString& key) const
{
    const QVariant v = object(key);
    // nullopt keeps "no date" apart from the epoch itself, which is 0.0. A string that looks like
    // a date is not parsed.
    if (v.metaType().id() != QMetaType::QDateTime)
        return std::nullopt;
    return static_cast<double>(v.toDateTime().toMSecsSinceEpoch()) / 1000.0;
}

Observation UserDefaults::observe(const QString& key, std::function<void()> handler)
{
    // The key serves as the notification name and this store as the sender, matching the post in
    // changed(). The handler must not be empty, since calling an empty std::function throws.
    return m_observers.addObserver(
        key, this, [h = std::move(handler)](const Notification&) { h(); });
}

void UserDefaults::scheduleWrite()
{
    m_dirty = true;
    // Ten changes before the loop gets to the posted work cause one write, which saves the map as
    // it is by then.
    if (m_writeScheduled)
        return;
    m_writeScheduled = true;
    std::weak_ptr<bool> alive = m_alive;
    // If the loop drops the work unrun (a test's loop going away), the next change must post
    // again: the token's deleter clears the flag whenever the work is gone.
    std::shared_ptr<void> token(nullptr, [this, alive](void*) {
        // A shared_ptr runs its deleter for a null pointer too, once the last copy of the token is
        // gone. The alive check keeps it from writing to a destroyed store.
        if (auto a = alive.lock(); a && *a)
            m_writeScheduled = false;
    });
    RunLoop::main().post([this, alive, token] {
        if (auto a = alive.lock(); !a || !*a)
            return;
        // Cleared before flush(), so that a set() made by an observer of the write can schedule
        // the next one.
        m_writeScheduled = false;
        flush();
    });
}

bool UserDefaults::flush()
{
    // With nothing changed since the last write this reports success without touching the file or
    // notifying.
    if (!m_dirty)
        return true;
    if (m_unreadable) {
        // m_dirty stays set, so a later flush() fails and reports again instead of claiming
        // success.
        m_lastError = QStringLiteral("Settings file ") + m_path
            + QStringLiteral(" could not be read and is left as it is");
        logMessage(m_lastError);
        NotificationCenter::defaultCenter().post(
            didFailWriteNotification, this, { { errorKey, m_lastError } });
        return false;
    }
    QJsonObject obj;
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        obj.insert(it.key(), encode(it.value()));
    // QSaveFile puts its temporary file beside the target, so the folder has to exist before
    // open().
    PrivateFiles::makeFolder(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    // commit() can miss a short write while it empties its buffer (a full disk), so flush
    // first and let a failed flush cancel the save: the previous file stays whole. The
    // system's reason is taken from errno at the step that failed: a failed flush leaves
    // QSaveFile with "Unknown error", and cancelling puts "Writing canceled" in its place.
    const QByteArray bytes = QJsonDocument(obj).toJson(QJsonDocument::Indented);
    int error = 0;
    auto step = [&error](const auto& call) {
        // Zeroed so that an old errno is not taken for this step's reason. A step that fails
        // without setting it leaves 0, and the message then uses the file's own error text.
        errno = 0;
        const bool ok = call();
        error = ok ? 0 : errno;
        return ok;
    };
    // The chain stops at the first failing step, so error belongs to that step. Permissions are
    // narrowed to the owner before any content is written, and the target is replaced only by
    // commit().
    if (!step([&] {
            return file.open(QIODevice::WriteOnly)
                && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        })
        || !step([&] { return file.write(bytes) == bytes.size(); })
        || !step([&] { return file.flush(); }) || !step([&] { return file.commit(); })) {
        const QString why
            = error ? QString::fromLocal8Bit(std::strerror(error)) : file.errorString();
        file.cancelWriting();
        m_lastError
            = QStringLiteral("Cannot write settings file ") + m_path + QStringLiteral(": ") + why;
        logMessage(m_lastError);
        NotificationCenter::defaultCenter().post(
            didFailWriteNotification, this, { { errorKey, m_lastError } });
        // m_dirty is still true, so the next change, explicit flush or the destructor tries again;
        // no retry is scheduled here.
        return false;
    }
    m_lastError.clear();
    // Cleared before the notification: a change made by an observer marks the store dirty again,
    // and clearing afterwards would lose that write.
    m_dirty = false;
    NotificationCenter::defaultCenter().post(didWriteNotification, this);
    return true;
}
