#pragma once

#include <QHash>

#include <memory>
#include <vector>

class ManagedObject;

// A set of objects with constant-time insert, erase and lookup; iteration order is not kept
// across erasures. The index is a QHash, which needs no allocation per entry: an import adds
// a hundred thousand objects to several of these sets.
class ObjectSet {
public:
    using Pointer = std::shared_ptr<ManagedObject>;

    bool insert(const Pointer& object)
    {
        const qsizetype before = m_index.size();
        std::size_t& slot = m_index[object.get()];
        if (m_index.size() == before)
            return false;
        slot = m_items.size();
        m_items.push_back(object);
        return true;
    }
    bool erase(const ManagedObject* object)
    {
        auto it = m_index.find(object);
        if (it == m_index.end())
            return false;
        const std::size_t slot = it.value();
        m_index.erase(it);
        if (slot + 1 != m_items.size()) {
            m_items[slot] = std::move(m_items.back());
            m_index[m_items[slot].get()] = slot;
        }
        m_items.pop_back();
        return true;
    }
    bool contains(const ManagedObject* object) const { return m_index.contains(object); }
    void reserve(std::size_t count)
    {
        m_items.reserve(count);
        m_index.reserve(qsizetype(count));
    }
    bool empty() const { return m_items.empty(); }
    std::size_t size() const { return m_items.size(); }
    void clear()
    {
        m_items.clear();
        m_index.clear();
    }
    const std::vector<Pointer>& items() const { return m_items; }
    std::vector<Pointer> take()
    {
        m_index.clear();
        return std::move(m_items);
    }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<Pointer> m_items;
    QHash<const ManagedObject*, std::size_t> m_index;
};
