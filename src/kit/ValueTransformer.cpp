/*
 * Keeps a process-wide list of transformers by name, with every access under one mutex. Lookups
 * hand out shared ownership, so a transformer in use survives its removal from the list.
 */
#include "ValueTransformer.h"

#include <mutex>
#include <utility>
#include <vector>

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::pair<QString, std::shared_ptr<ValueTransformer>>> entries;
};

Registry& registry()
{
    // Built on first use, so other static initializers can already register transformers.
    static Registry instance;
    return instance;
}

} // namespace

ValueTransformer::~ValueTransformer() = default;

void ValueTransformer::setValueTransformer(
    const QString& name, std::shared_ptr<ValueTransformer> transformer)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto it = r.entries.begin(); it != r.entries.end(); ++it) {
        // Replacing keeps the entry's place in the list. Erasing invalidates the iterator, so the
        // loop must end here.
        if (it->first == name) {
            if (transformer)
                it->second = std::move(transformer);
            else
                r.entries.erase(it);
            return;
        }
    }
    // Null is not stored, so a null result from named() means the name is not registered.
    if (transformer)
        r.entries.emplace_back(name, std::move(transformer));
}

std::shared_ptr<ValueTransformer> ValueTransformer::named(const QString& name)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (const auto& [entryName, transformer] : r.entries) {
        if (entryName == name)
            return transformer;
    }
    return nullptr;
}

QStringList ValueTransformer::valueTransformerNames()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    QStringList names;
    names.reserve(qsizetype(r.entries.size()));
    for (const auto& entry : r.entries)
        names.append(entry.first);
    return names;
}
