#pragma once

#include <memory>

// Told by a pulsing ring at every step of its pulse (and once when the pulse stops). The ring
// holds its listener weakly: a destroyed listener is simply gone.
class PulseListener {
public:
    PulseListener()
        : m_anchor(std::make_shared<PulseListener*>(this))
    {
    }
    PulseListener(const PulseListener&)
        : PulseListener()
    {
    }
    PulseListener& operator=(const PulseListener&) { return *this; }
    virtual ~PulseListener() = default;

    virtual void pulseDidChange() = 0;

    std::weak_ptr<PulseListener*> weakHandle() const { return m_anchor; }

private:
    std::shared_ptr<PulseListener*> m_anchor;
};
