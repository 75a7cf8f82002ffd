#pragma once

#include "platform/NotificationCenter.h"
#include "platform/Time.h"

#include <QVariant>

#include <memory>
#include <optional>

// Typed settings in a JSON file under the XDG config folder (~/.config/Velmora/Velmora.json).
//
// Values keep their types: bool, integer (qint64), double, QString, QVariantList (array),
// QVariantMap (dictionary), QDateTime (date) and QByteArray (data). Every change reaches the
// file within the same turn of the event loop (coalesced) and at exit, through QSaveFile.
// A file that cannot be parsed is moved aside with a ".corrupt" suffix and the store starts
// empty.
class UserDefaults {
public:
    static UserDefaults& standard();
    // Re-creates the standard store in `folder` (default: the XDG config folder), flushing and
    // dropping the previous one. For tests and start-up.
    static void resetStandard(const QString& folder = {});
    static QString defaultFolder();

    explicit UserDefaults(const QString& filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    QString filePath() const { return m_path; }

    bool contains(const QString& key) const;
    // Invalid QVariant when absent.
    QVariant object(const QString& key) const;
    void set(const QString& key, const QVariant& value);
    void remove(const QString& key);

    void setBool(const QString& key, bool value) { set(key, value); }
    void setInteger(const QString& key, qint64 value) { set(key, QVariant::fromValue(value)); }
    void setDouble(const QString& key, double value) { set(key, value); }
    void setString(const QString& key, const QString& value) { set(key, value); }
    void setData(const QString& key, const QByteArray& value) { set(key, value); }
    void setDate(const QString& key, Date value);

    // Typed reads in the manner of the platform: absent or of another type gives the zero
    // value (integers and doubles convert between each other, as do bools and numbers).
    bool boolForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;  // empty when absent or not a string
    QByteArray dataForKey(const QString& key) const;
    QVariantList arrayForKey(const QString& key) const;
    QVariantMap dictionaryForKey(const QString& key) const;
    // Only a value stored as a date answers.
    std::optional<Date> dateForKey(const QString& key) const;

    // Called after the value under `key` changed (set or removed).
    [[nodiscard]] Observation observe(const QString& key, std::function<void()> handler);

    // Writes the file now if anything changed; returns false and logs when the write failed.
    bool flush();

private:
    void load();
    void scheduleWrite();

    QString m_path;
    QVariantMap m_values;
    NotificationCenter m_observers;
    bool m_dirty = false;
    bool m_writeScheduled = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
