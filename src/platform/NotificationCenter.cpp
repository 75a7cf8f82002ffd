/*
 * Delivers named notifications to registered handlers. The centre owns the registry, and each
 * Observation refers to it weakly by id, so either may be destroyed first. post() gathers the
 * matching ids under the lock, then looks each one up again just before calling its handler with
 * the lock released.
 */
#include "platform/NotificationCenter.h"

#include <algorithm>

struct Observation::Registry {
    struct Entry {
        uint64_t id;
        QString name;
        const void* sender;
        std::shared_ptr<NotificationCenter::Handler> handler;
    };

    std::mutex mutex;
    std::vector<Entry> entries; // ascending ids = registration order
    uint64_t nextId = 1;

    // Call with the mutex held.
    std::vector<Entry>::iterator find(uint64_t id)
    {
        // The binary search relies on ids being handed out in ascending order under the same lock
        // that guards the append; erasing keeps that order.
        auto it = std::lower_bound(entries.begin(), entries.end(), id,
            [](const Entry& e, uint64_t v) { return e.id < v; });
        return it != entries.end() && it->id == id ? it : entries.end();
    }

    void remove(uint64_t id)
    {
        // Declared outside the locked block so that it is destroyed after the unlock. A handler
        // may own an Observation, whose destructor would call remove() and lock this mutex again.
        std::shared_ptr<NotificationCenter::Handler> doomed;
        {
            std::lock_guard lock(mutex);
            auto it = find(id);
            if (it == entries.end())
                return;
            doomed = std::move(it->handler);
            entries.erase(it);
        }
        // The handler's captures die here, outside the lock (unless a delivery still holds it).
    }
};

Observation::Observation(Observation&& other) noexcept
    : m_registry(std::move(other.m_registry))
    , m_id(std::exchange(other.m_id, 0))
{
    other.m_registry.reset();
}

Observation& Observation::operator=(Observation&& other) noexcept
{
    if (this != &other) {
        // Removes the observer held so far; otherwise its entry would stay registered with no
        // Observation left to remove it.
        reset();
        m_registry = std::move(other.m_registry);
        other.m_registry.reset();
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

Observation::~Observation()
{
    reset();
}

void Observation::reset()
{
    // When the centre is gone lock() gives null and there is nothing left to remove. Clearing the
    // id makes a second reset() harmless.
    if (m_id)
        if (auto registry = m_registry.lock())
            registry->remove(m_id);
    m_registry.reset();
    m_id = 0;
}

NotificationCenter::NotificationCenter()
    : m_registry(std::make_shared<Observation::Registry>())
{
}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

Observation NotificationCenter::addObserver(
    const QString& name, const void* sender, Handler handler)
{
    std::lock_guard lock(m_registry->mutex);
    const uint64_t id = m_registry->nextId++;
    // The handler sits behind a shared_ptr so that post() can hold on to it while its entry is
    // erased.
    m_registry->entries.push_back(
        { id, name, sender, std::make_shared<Handler>(std::move(handler)) });
    return Observation(m_registry, id);
}

void NotificationCenter::post(
    const QString& name, const void* sender, std::map<QString, std::any> userInfo)
{
    post(Notification { name, sender, std::move(userInfo) });
}

void NotificationCenter::post(const Notification& notification)
{
    // Keep the registry alive even if an observer destroys the centre that posts.
    const std::shared_ptr<Observation::Registry> registry = m_registry;
    // Ids are kept rather than iterators, because a handler that adds or removes observers may
    // move the entries. With ids 1, 2 and 3, if the first handler removes 3, the later lookup
    // misses it and 3 is skipped.
    std::vector<uint64_t> ids;
    {
        std::lock_guard lock(registry->mutex);
        for (const auto& e : registry->entries)
            if (e.name == notification.name && (!e.sender || e.sender == notification.object))
                ids.push_back(e.id);
    }
    for (uint64_t id : ids) {
        std::shared_ptr<Handler> handler;
        {
            std::lock_guard lock(registry->mutex);
            auto it = registry->find(id);
            if (it == registry->entries.end())
                continue; // removed by an earlier observer of this delivery
            handler = it->handler; // survives its own removal during the call
        }
        (*handler)(notification);
    }
}

int NotificationCenter::observerCount(const QString& name) const
{
    std::lock_guard lock(m_registry->mutex);
    // Counts by name alone, including observers bound to one sender.
    return static_cast<int>(std::count_if(m_registry->entries.begin(), m_registry->entries.end(),
        [&](const auto& e) { return e.name == name; }));
}
