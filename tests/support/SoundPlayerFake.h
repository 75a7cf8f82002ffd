#pragma once

#include "platform/SoundPlayer.h"

#include <map>
#include <vector>

// SoundPlayer for tests: answers Ok unless told otherwise for a name, and keeps every request.
// current() follows the same rule as the real player: only an Ok request replaces it.
class SoundPlayerFake : public SoundPlayer {
public:
    struct Request {
        QString name;
        float volume = 0;
        SoundLoad result = SoundLoad::Ok;
    };

    SoundLoad play(const QString& name, float volume) override
    {
        auto it = m_results.find(name);
        const SoundLoad result = it == m_results.end() ? SoundLoad::Ok : it->second;
        m_requests.push_back({ name, volume, result });
        if (result == SoundLoad::Ok)
            m_current = name;
        return result;
    }

    void setResult(const QString& name, SoundLoad result) { m_results[name] = result; }
    const std::vector<Request>& requests() const { return m_requests; }
    // The name of the sound playing now, empty before the first.
    const QString& current() const { return m_current; }
    void clear() { m_requests.clear(); }

private:
    std::map<QString, SoundLoad> m_results;
    std::vector<Request> m_requests;
    QString m_current;
};
