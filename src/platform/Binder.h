#pragma once

#include "platform/Log.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// A binder joins a control (or any consumer of a value) to one model value through three
// closures written by the control's owner:
//   get()       returns the model value; no side effects.
//   set(v)      takes a value the user entered, writes it to the model and does the owner's
//               follow-up for a user change; it does not call update().
//   update(v)   shows a value that comes from the model in the control.
// To show the model value: update(get()). To reset both sides: update(v), then set(v).
//
// A binder stores no value and never calls one closure from another. Copies share the same
// three closures (and so the same captured state). Closures that hold their owner make a
// cycle: the owner drops its binders (resets the optional field) when its view goes away.
template <typename Value> class ValueBinder {
public:
    using Getter = std::function<Value()>;
    using Setter = std::function<void(const Value&)>;

    ValueBinder(Getter get, Setter set, Setter update)
        : m_closures(std::make_shared<const Closures>(
            Closures { std::move(get), std::move(set), std::move(update) }))
    {
        if (!m_closures->get || !m_closures->set || !m_closures->update)
            fatal(QStringLiteral("binder without get, set or update closure"));
    }

    Value get() const { return m_closures->get(); }
    void set(const Value& value) const { m_closures->set(value); }
    void update(const Value& value) const { m_closures->update(value); }

private:
    struct Closures {
        Getter get;
        Setter set;
        Setter update;
    };
    std::shared_ptr<const Closures> m_closures;
};

// A binder of a value that is always there.
template <typename T> using RequiredBinder = ValueBinder<T>;

// A binder of a value that may be absent: the absence passes through get, set and update
// unchanged (an optional sound cleared from its pop-up is shown as cleared).
template <typename T> using Binder = ValueBinder<std::optional<T>>;
