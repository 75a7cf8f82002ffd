#pragma once

#include <QString>

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// A posted notification. `object` is the sender (compared by address only); userInfo carries
// any payload by key, e.g. the manager's event under "event".
struct Notification {
    QString name;
    const void* object = nullptr;
    std::map<QString, std::any> userInfo;

    template <typename T> const T* info(const QString& key) const
    {
        auto it = userInfo.find(key);
        return it == userInfo.end() ? nullptr : std::any_cast<T>(&it->second);
    }
};

class NotificationCenter;

// Keeps an observation alive; destroying or resetting it removes the observer. Safe to do
// while a notification is being delivered, also from inside the observer itself, and after the
// centre itself is gone.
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
    struct Registry;
    Observation(std::weak_ptr<Registry> registry, uint64_t id)
        : m_registry(std::move(registry))
        , m_id(id)
    {
    }
    std::weak_ptr<Registry> m_registry;
    uint64_t m_id = 0;
};

// Named notifications delivered synchronously on the posting thread, in registration order.
// An observer removed during a delivery is not called any more, even later in the same
// delivery; one added during a delivery first hears the next notification. Observers are
// called without any lock held, so they may post, add and remove freely; the registry itself
// is guarded, so posting from another thread is safe (the observers run on that thread).
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    NotificationCenter();
    ~NotificationCenter();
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
    std::shared_ptr<Observation::Registry> m_registry;
};
