#pragma once

#include "platform/Log.h"

// The process-wide instance behind a service interface whose real implementation lives in a
// higher library: the one a test installed, else the one made by the maker that library
// registered at start-up (made on first use, so that nothing touches the desktop before it is
// needed, and kept for the whole process). Asking with neither is a fatal stop naming the
// service. Main thread only.
template <typename Service>
class SharedService {
public:
    using Maker = Service* (*)();

    explicit SharedService(const char* name)
        : m_name(name)
    {
    }

    Service& get()
    {
        if (m_installed)
            return *m_installed;
        if (!m_made) {
            if (!m_maker)
                fatal(QStringLiteral("No %1 registered").arg(QLatin1String(m_name)));
            m_made = m_maker();
        }
        return *m_made;
    }
    // Not owned; nullptr goes back to the registered one.
    void install(Service* service) { m_installed = service; }
    void setMaker(Maker maker) { m_maker = maker; }

private:
    const char* m_name;
    Service* m_installed = nullptr;
    Service* m_made = nullptr; // lives as long as the process
    Maker m_maker = nullptr;
};
