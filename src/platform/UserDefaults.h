#pragma once

#include "platform/NotificationCenter.h"
#include "platform/Time.h"

#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

// Typed settings in a JSON file under the XDG config folder (~/.config/Velmora/Velmora.json).
//
// Values keep their types: bool, integer (qint64), double, QString, QVariantList (array),
// QVariantMap (dictionary), QDateTime (date, to the millisecond) and QByteArray (data). Other
// integer and float types are stored as qint64 and double, QStringList as an array and
// QVariantHash as a dictionary, also inside arrays and dictionaries; any other type is refused
// (logged, nothing stored), so the file never holds what it cannot read back.
//
// Every change reaches the file within the same turn of the event loop (one coalesced write
// posted to RunLoop::main()), at destruction and, for the standard store, when the application
// is about to quit; always through QSaveFile, so a crash mid-write leaves the previous file.
// A file that cannot be parsed is moved aside with a ".corrupt" suffix, logged, and the store
// starts empty. Entries of a readable file that cannot be decoded are dropped the same way: the
// file is first copied aside as ".corrupt", the rest is kept. A file that exists but cannot be
// opened is never overwritten (flush() fails and says so) so that nothing is lost to a passing
// read error.
class UserDefaults {
public:
    // Posted on the default centre (sender: the UserDefaults) after each write of the file:
    // didWriteNotification when it went out, didFailWriteNotification with the reason
    // (QString) under errorKey when it did not.
    static const QString didWriteNotification;
    static const QString didFailWriteNotification;
    static const QString errorKey;

    static UserDefaults& standard();
    // Whether `candidate` is the standard store (one is never made for the question).
    static bool isStandard(const void* candidate);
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
    QStringList keys() const { return m_values.keys(); }
    // Invalid QVariant when absent.
    QVariant object(const QString& key) const;
    // An invalid QVariant removes the key. Observers hear every set, also of an equal value;
    // the file is only rewritten when something changed.
    void set(const QString& key, const QVariant& value);
    void remove(const QString& key);

    void setBool(const QString& key, bool value) { set(key, value); }
    void setInteger(const QString& key, qint64 value) { set(key, QVariant::fromValue(value)); }
    void setDouble(const QString& key, double value) { set(key, value); }
    void setString(const QString& key, const QString& value) { set(key, value); }
    void setData(const QString& key, const QByteArray& value) { set(key, value); }
    // A non-finite date is refused (logged).
    void setDate(const QString& key, Date value);

    // Typed reads in the manner of the platform: absent or of another type gives the zero
    // value (integers and doubles convert between each other, as do bools and numbers).
    bool boolForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    QString stringForKey(const QString& key) const; // empty when absent or not a string
    QByteArray dataForKey(const QString& key) const;
    QVariantList arrayForKey(const QString& key) const;
    QVariantMap dictionaryForKey(const QString& key) const;
    // Only a value stored as a date answers.
    std::optional<Date> dateForKey(const QString& key) const;

    // Called after the value under `key` changed (set or removed).
    [[nodiscard]] Observation observe(const QString& key, std::function<void()> handler);

    // Writes the file now if anything changed; returns false and logs when the write failed
    // (the changes stay pending and the next change tries again).
    bool flush();
    // The message of the last failed write or read, empty when the last write succeeded.
    QString lastError() const { return m_lastError; }

private:
    void load();
    void setAside(bool keepOriginal);
    void scheduleWrite();
    void changed(const QString& key, bool dirty);

    QString m_path;
    QVariantMap m_values;
    NotificationCenter m_observers;
    bool m_dirty = false;
    bool m_writeScheduled = false;
    bool m_unreadable = false; // the file exists but could not be opened
    QString m_lastError;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
