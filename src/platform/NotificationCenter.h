#pragma once

#include <QString>

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// A posted notification. `object` is the sender (compared by address only); userInfo carries
// any payload by key, e.g. the manager's event under "event".
struct Notification {
    QString name;
    const void* object = nullptr;
    std::map<QString, std::any> userInfo;

    template <typename T>
    const T* info(const QString& key) const
    {
        auto it = userInfo.find(key);
        return it == userInfo.end() ? nullptr : std::any_cast<T>(&it->second);
    }
};

class NotificationCenter;

// Keeps an observation alive; destroying or resetting it removes the observer. Safe to do
// while a notification is being delivered, also from inside the observer itself.
class Observation {
public:
    Observation() = default;
    Observation(Observation&& other) noexcept;
    Observation& operator=(Observation&& other) noexcept;
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;
    ~Observation();

    void reset();
    explicit operator bool() const { return m_id != 0; }

private:
    friend class NotificationCenter;
    Observation(NotificationCenter* center, uint64_t id) : m_center(center), m_id(id) {}
    NotificationCenter* m_center = nullptr;
    uint64_t m_id = 0;
};

// Named notifications delivered synchronously on the posting thread, in registration order.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // `sender` null observes every sender. An observer added during a delivery first hears
    // the next notification.
    [[nodiscard]] Observation addObserver(const QString& name, const void* sender, Handler handler);
    void post(const QString& name, const void* sender = nullptr,
              std::map<QString, std::any> userInfo = {});
    void post(const Notification& notification);

    int observerCount(const QString& name) const;

private:
    friend class Observation;
    void remove(uint64_t id);

    struct Entry {
        uint64_t id;
        QString name;
        const void* sender;
        std::shared_ptr<Handler> handler;
    };
    std::vector<Entry> m_entries;
    uint64_t m_nextId = 1;
};
