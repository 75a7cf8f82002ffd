#include "platform/NotificationCenter.h"

#include <algorithm>

Observation::Observation(Observation&& other) noexcept
    : m_center(std::exchange(other.m_center, nullptr)), m_id(std::exchange(other.m_id, 0))
{
}

Observation& Observation::operator=(Observation&& other) noexcept
{
    if (this != &other) {
        reset();
        m_center = std::exchange(other.m_center, nullptr);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

Observation::~Observation() { reset(); }

void Observation::reset()
{
    if (m_center && m_id)
        m_center->remove(m_id);
    m_center = nullptr;
    m_id = 0;
}

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

Observation NotificationCenter::addObserver(const QString& name, const void* sender, Handler handler)
{
    const uint64_t id = m_nextId++;
    m_entries.push_back(Entry{id, name, sender, std::make_shared<Handler>(std::move(handler))});
    return Observation(this, id);
}

void NotificationCenter::remove(uint64_t id)
{
    std::erase_if(m_entries, [id](const Entry& e) { return e.id == id; });
}

void NotificationCenter::post(const QString& name, const void* sender,
                              std::map<QString, std::any> userInfo)
{
    post(Notification{name, sender, std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification)
{
    // Deliver to a snapshot of ids taken now; an observer removed meanwhile is skipped, one
    // added meanwhile waits for the next notification.
    std::vector<uint64_t> ids;
    for (const Entry& e : m_entries)
        if (e.name == notification.name && (!e.sender || e.sender == notification.object))
            ids.push_back(e.id);
    for (uint64_t id : ids) {
        auto it = std::find_if(m_entries.begin(), m_entries.end(),
                               [id](const Entry& e) { return e.id == id; });
        if (it == m_entries.end())
            continue;
        std::shared_ptr<Handler> handler = it->handler;  // survives removal during the call
        (*handler)(notification);
    }
}

int NotificationCenter::observerCount(const QString& name) const
{
    return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(),
                                          [&](const Entry& e) { return e.name == name; }));
}
