#pragma once

#include "desktop/Presenters.h"

#include <deque>
#include <optional>
#include <vector>

// A presenter for tests: installs itself for its lifetime, records every alert and file panel
// it is asked to show, and answers from queues filled beforehand.
//
// Non-blocking forms answer on the next turn of the main RunLoop (as a real sheet would,
// after the caller went on), or at once with answerImmediately(true). With an empty queue a
// non-blocking alert or panel stays open until the test calls finishAlert() / finishPanel();
// a blocking one fails the test and answers with the cancel button (no file).
class ScriptedPresenter : public Presenter {
public:
    struct ShownAlert {
        AlertRequest request;
        bool blocking = false;
        // The window it was shown on as a sheet; null when application-modal.
        QWidget* sheetWindow = nullptr;
        std::optional<QString> answer;
    };
    struct ShownPanel {
        FilePanelRequest request;
        bool blocking = false;
        QWidget* sheetWindow = nullptr;
        bool answered = false;
        std::optional<QString> answer;
    };

    ScriptedPresenter();
    ~ScriptedPresenter() override;

    // The next alert is answered by the button with this identity (a test error when the
    // alert has no such button).
    void answerAlert(const QString& identity);
    // The next file panel chooses `path`; none cancels it.
    void answerFilePanel(const std::optional<QString>& path);
    void answerImmediately(bool immediately) { m_immediate = immediately; }

    // Answers the oldest alert / panel still open.
    void finishAlert(const QString& identity);
    void finishPanel(const std::optional<QString>& path);
    int openAlerts() const { return static_cast<int>(m_openAlerts.size()); }
    int openPanels() const { return static_cast<int>(m_openPanels.size()); }
    // Answers not used yet.
    int unusedAnswers() const
    {
        return static_cast<int>(m_alertAnswers.size() + m_panelAnswers.size());
    }

    const std::vector<ShownAlert>& alerts() const { return m_alerts; }
    const std::vector<ShownPanel>& panels() const { return m_panels; }

    void showAlert(const AlertRequest& request, AlertCompletion completion) override;
    QString runAlert(const AlertRequest& request) override;
    void showFilePanel(const FilePanelRequest& request, FileCompletion completion) override;
    std::optional<QString> runFilePanel(const FilePanelRequest& request) override;

private:
    QString checkedAnswer(const AlertRequest& request, const QString& identity) const;
    void deliver(std::function<void()> work);

    std::deque<QString> m_alertAnswers;
    std::deque<std::optional<QString>> m_panelAnswers;
    std::vector<ShownAlert> m_alerts;
    std::vector<ShownPanel> m_panels;
    struct OpenAlert {
        size_t index;
        AlertCompletion completion;
    };
    struct OpenPanel {
        size_t index;
        FileCompletion completion;
    };
    std::deque<OpenAlert> m_openAlerts;
    std::deque<OpenPanel> m_openPanels;
    bool m_immediate = false;
    Presenter* m_previous = nullptr;
};
