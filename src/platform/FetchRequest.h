#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class ManagedObject;

// What to fetch: the objects of an entity for which `predicate` holds, in `lessThan` order.
//
// `prefilters` narrow the stored rows through SQL (each a WHERE text over the entity's columns
// with ? placeholders and its bound arguments; the union of all is read, none means every
// row). They only need to select a superset: unsaved inserts and changes are added, deleted
// objects dropped, and `predicate` decides on the values in memory.
struct FetchRequest {
    struct Prefilter {
        QString where;
        QVariantList arguments;
    };

    QString entityName;
    std::vector<Prefilter> prefilters;
    std::function<bool(const ManagedObject&)> predicate;
    std::function<bool(const ManagedObject&, const ManagedObject&)> lessThan;
};
