#include "platform/UserDefaults.h"

#include "platform/Log.h"
#include "platform/RunLoop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>

namespace {
// Each value is written with its type so that, say, a string stored where a date belongs can
// be told apart on reading: plain JSON for bools and strings, tagged objects for the rest.
QJsonValue encode(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QJsonObject{{QStringLiteral("int"), QString::number(value.toLongLong())}};
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return QJsonObject{{QStringLiteral("double"), QString::number(d)}};
        return QJsonObject{{QStringLiteral("double"), d}};
    }
    case QMetaType::QDateTime:
        return QJsonObject{{QStringLiteral("date"),
                            static_cast<double>(value.toDateTime().toMSecsSinceEpoch()) / 1000.0}};
    case QMetaType::QByteArray:
        return QJsonObject{{QStringLiteral("data"),
                            QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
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
        return QJsonObject{{QStringLiteral("dict"), dict}};
    }
    default:
        return QJsonValue();
    }
}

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
        const qint64 n = v.toString().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return QVariant::fromValue(n);
    }
    if (tag == QLatin1String("double")) {
        if (v.isDouble())
            return QVariant(v.toDouble());
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        return ok ? std::optional<QVariant>(QVariant(d)) : std::nullopt;
    }
    if (tag == QLatin1String("date") && v.isDouble())
        return QVariant(QDateTime::fromMSecsSinceEpoch(std::llround(v.toDouble() * 1000.0),
                                                       QTimeZone::utc()));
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
    static std::unique_ptr<UserDefaults> slot;
    return slot;
}

bool isNumber(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}
}  // namespace

QString UserDefaults::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Velmora");
}

UserDefaults& UserDefaults::standard()
{
    auto& slot = standardSlot();
    if (!slot)
        slot = std::make_unique<UserDefaults>(defaultFolder() + QStringLiteral("/Velmora.json"));
    return *slot;
}

void UserDefaults::resetStandard(const QString& folder)
{
    auto& slot = standardSlot();
    slot.reset();
    const QString dir = folder.isEmpty() ? defaultFolder() : folder;
    slot = std::make_unique<UserDefaults>(dir + QStringLiteral("/Velmora.json"));
}

UserDefaults::UserDefaults(const QString& filePath) : m_path(filePath) { load(); }

UserDefaults::~UserDefaults()
{
    *m_alive = false;
    flush();
}

void UserDefaults::load()
{
    QFile file(m_path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        logMessage(QStringLiteral("Cannot read settings file ") + m_path + QStringLiteral(": ") +
                   file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    bool ok = error.error == QJsonParseError::NoError && doc.isObject();
    QVariantMap values;
    if (ok) {
        const QJsonObject obj = doc.object();
        for (auto it = obj.begin(); it != obj.end() && ok; ++it) {
            auto v = decode(it.value());
            if (v)
                values.insert(it.key(), *v);
            else
                ok = false;
        }
    }
    if (!ok) {
        const QString aside = m_path + QStringLiteral(".corrupt");
        QFile::remove(aside);
        QFile::rename(m_path, aside);
        logMessage(QStringLiteral("Settings file could not be read and was moved to ") + aside);
        return;
    }
    m_values = values;
}

bool UserDefaults::contains(const QString& key) const { return m_values.contains(key); }

QVariant UserDefaults::object(const QString& key) const { return m_values.value(key); }

void UserDefaults::set(const QString& key, const QVariant& value)
{
    if (!value.isValid()) {
        remove(key);
        return;
    }
    QVariant stored = value;
    if (value.metaType().id() == QMetaType::Int || value.metaType().id() == QMetaType::UInt ||
        value.metaType().id() == QMetaType::Short || value.metaType().id() == QMetaType::UShort)
        stored = QVariant::fromValue(value.toLongLong());
    if (value.metaType().id() == QMetaType::QStringList)
        stored = QVariant(value.toList());
    if (value.metaType().id() == QMetaType::Float)
        stored = QVariant(value.toDouble());
    m_values.insert(key, stored);
    scheduleWrite();
    m_observers.post(key, this);
}

void UserDefaults::setDate(const QString& key, Date value)
{
    set(key, QVariant(QDateTime::fromMSecsSinceEpoch(std::llround(value * 1000.0), QTimeZone::utc())));
}

void UserDefaults::remove(const QString& key)
{
    if (!m_values.remove(key))
        return;
    scheduleWrite();
    m_observers.post(key, this);
}

bool UserDefaults::boolForKey(const QString& key) const
{
    const QVariant v = object(key);
    if (isNumber(v))
        return v.toDouble() != 0;
    if (v.metaType().id() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == QLatin1String("yes") || s == QLatin1String("true") || s.toInt() != 0;
    }
    return false;
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    const QVariant v = object(key);
    if (v.metaType().id() == QMetaType::Double) {
        const double d = v.toDouble();
        return std::isfinite(d) ? static_cast<qint64>(d) : 0;
    }
    if (isNumber(v))
        return v.toLongLong();
    if (v.metaType().id() == QMetaType::QString)
        return static_cast<qint64>(v.toString().toDouble());
    return 0;
}

double UserDefaults::doubleForKey(const QString& key) const
{
    const QVariant v = object(key);
    if (isNumber(v))
        return v.toDouble();
    if (v.metaType().id() == QMetaType::QString)
        return v.toString().toDouble();
    return 0;
}

QString UserDefaults::stringForKey(const QString& key) const
{
    const QVariant v = object(key);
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
    if (v.metaType().id() != QMetaType::QDateTime)
        return std::nullopt;
    return static_cast<double>(v.toDateTime().toMSecsSinceEpoch()) / 1000.0;
}

Observation UserDefaults::observe(const QString& key, std::function<void()> handler)
{
    return m_observers.addObserver(key, this, [h = std::move(handler)](const Notification&) { h(); });
}

void UserDefaults::scheduleWrite()
{
    m_dirty = true;
    if (m_writeScheduled)
        return;
    m_writeScheduled = true;
    std::weak_ptr<bool> alive = m_alive;
    RunLoop::main().post([this, alive] {
        if (alive.expired() || !*alive.lock())
            return;
        m_writeScheduled = false;
        flush();
    });
}

bool UserDefaults::flush()
{
    if (!m_dirty)
        return true;
    QJsonObject obj;
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        obj.insert(it.key(), encode(it.value()));
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(obj).toJson(QJsonDocument::Indented)) < 0 || !file.commit()) {
        logMessage(QStringLiteral("Cannot write settings file ") + m_path + QStringLiteral(": ") +
                   file.errorString());
        return false;
    }
    m_dirty = false;
    return true;
}
