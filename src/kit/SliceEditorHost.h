#pragma once

#include <memory>

// The control that hosts a SliceEditor as its progress ring (the timer's work and break
// buttons): a double click on the ring starts or resumes its session, a single click while the
// session runs asks for a pause. The kit knows nothing of the timer; the host does the work.
// The editor holds its host weakly: a destroyed host is simply gone.
class SliceEditorHost {
public:
    SliceEditorHost()
        : m_anchor(std::make_shared<SliceEditorHost*>(this))
    {
    }
    SliceEditorHost(const SliceEditorHost&)
        : SliceEditorHost()
    {
    }
    SliceEditorHost& operator=(const SliceEditorHost&) { return *this; }
    virtual ~SliceEditorHost() = default;

    // The double-click action.
    virtual void startOrResume() = 0;
    // Whether a single click should pause: the button is on, its session is running and it is
    // attached to its window's controller.
    virtual bool isOn() const = 0;
    virtual bool isRunning() const = 0;
    virtual bool hasViewController() const = 0;
    // Asks the timer to pause at its next tick.
    virtual void requestPause() = 0;

    std::weak_ptr<SliceEditorHost*> weakHandle() const { return m_anchor; }

private:
    std::shared_ptr<SliceEditorHost*> m_anchor;
};
