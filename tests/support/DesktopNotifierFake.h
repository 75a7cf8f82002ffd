/*
 * Takes the place of real desktop notifications by appending each request to a list in call order,
 * repeats included, for a test to read back.
 */
#pragma once

#include "platform/DesktopNotifier.h"

#include <vector>

// DesktopNotifier for tests: keeps every request.
class DesktopNotifierFake : public DesktopNotifier {
public:
    struct Request {
        QString identifier;
        QString summary;
        QString body;
        // Compares all three texts, so a test can match a whole request at once.
        bool operator==(const Request&) const = default;
    };

    void notify(const QString& identifier, const QString& summary, const QString& body) override
    {
        m_requests.push_back({ identifier, summary, body });
    }

    const std::vector<Request>& requests() const { return m_requests; }
    void clear() { m_requests.clear(); }

private:
    std::vector<Request> m_requests;
};
