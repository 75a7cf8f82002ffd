/*
 * Stands in for the user at alerts and file panels: each request is recorded, then matched with
 * the front of the answer queue for its kind. Blocking forms return the answer directly. The
 * others pass it to their completion through deliver(), or park the completion until finishAlert()
 * or finishPanel() takes it. Parked entries refer to their records by index, so records must not
 * be removed or reordered.
 */
#include "ScriptedPresenter.h"

#include "platform/RunLoop.h"

#include <gtest/gtest.h>

ScriptedPresenter::ScriptedPresenter()
    : m_previous(&Presenters::current())
{
    Presenters::install(this);
}

ScriptedPresenter::~ScriptedPresenter()
{
    Presenters::install(m_previous == &Presenters::qt() ? nullptr : m_previous);
}

void ScriptedPresenter::answerAlert(const QString& identity)
{
    m_alertAnswers.push_back(identity);
}

void ScriptedPresenter::answerFilePanel(const std::optional<QString>& path)
{
    m_panelAnswers.push_back(path);
}

// Gives back the identity only when one of the alert's effective buttons has it. Otherwise it adds
// a test failure and falls back to the cancel button, so the code under test still gets an answer.
QString ScriptedPresenter::checkedAnswer(const AlertRequest& request, const QString& identity) const
{
    for (const AlertButton& b : request.effectiveButtons()) {
        if (b.identity == identity)
            return identity;
    }
    ADD_FAILURE() << "Scripted answer \"" << identity.toStdString()
                  << "\" is not a button of the alert \"" << request.messageText.toStdString()
                  << "\"";
    return request.cancelIdentity();
}

void ScriptedPresenter::deliver(std::function<void()> work)
{
    // In immediate mode the completion runs inside the show call, before the caller's next
    // statement; a posted one runs after that call has returned.
    if (m_immediate)
        work();
    else
        RunLoop::main().post(std::move(work));
}

void ScriptedPresenter::showAlert(const AlertRequest& request, AlertCompletion completion)
{
    m_alerts.push_back(ShownAlert { request, false, Presenters::sheetWindow(request.parent), {} });
    // An index stays good when a later alert makes the vector grow and move its elements; a
    // reference would not.
    const size_t index = m_alerts.size() - 1;
    if (m_alertAnswers.empty()) {
        m_openAlerts.push_back(OpenAlert { index, std::move(completion) });
        return;
    }
    const QString identity = checkedAnswer(request, m_alertAnswers.front());
    m_alertAnswers.pop_front();
    // Filled in before delivery, so alerts() already shows the answer while a posted completion is
    // still waiting.
    m_alerts[index].answer = identity;
    deliver([completion = std::move(completion), identity] {
        if (completion)
            completion(identity);
    });
}

QString ScriptedPresenter::runAlert(const AlertRequest& request)
{
    m_alerts.push_back(ShownAlert { request, true, Presenters::sheetWindow(request.parent), {} });
    QString identity;
    if (m_alertAnswers.empty()) {
        ADD_FAILURE() << "No scripted answer for the alert \"" << request.messageText.toStdString()
                      << "\"";
        identity = request.cancelIdentity();
    } else {
        identity = checkedAnswer(request, m_alertAnswers.front());
        m_alertAnswers.pop_front();
    }
    m_alerts.back().answer = identity;
    return identity;
}

void ScriptedPresenter::showFilePanel(const FilePanelRequest& request, FileCompletion completion)
{
    m_panels.push_back(
        ShownPanel { request, false, Presenters::sheetWindow(request.parent), false, {} });
    const size_t index = m_panels.size() - 1;
    if (m_panelAnswers.empty()) {
        m_openPanels.push_back(OpenPanel { index, std::move(completion) });
        return;
    }
    const std::optional<QString> path = m_panelAnswers.front();
    m_panelAnswers.pop_front();
    // A cancelled panel has no path, just like an open one, so this flag is what tells the two
    // apart.
    m_panels[index].answered = true;
    m_panels[index].answer = path;
    deliver([completion = std::move(completion), path] {
        if (completion)
            completion(path);
    });
}

std::optional<QString> ScriptedPresenter::runFilePanel(const FilePanelRequest& request)
{
    m_panels.push_back(
        ShownPanel { request, true, Presenters::sheetWindow(request.parent), true, {} });
    if (m_panelAnswers.empty()) {
        ADD_FAILURE() << "No scripted answer for the file panel \"" << request.message.toStdString()
                      << "\"";
        return std::nullopt;
    }
    const std::optional<QString> path = m_panelAnswers.front();
    m_panelAnswers.pop_front();
    m_panels.back().answer = path;
    return path;
}

void ScriptedPresenter::finishAlert(const QString& identity)
{
    if (m_openAlerts.empty()) {
        ADD_FAILURE() << "No open alert to answer";
        return;
    }
    // Taken off the queue before the completion runs, because the completion may itself show
    // another alert or finish the next one.
    OpenAlert open = std::move(m_openAlerts.front());
    m_openAlerts.pop_front();
    const QString answer = checkedAnswer(m_alerts[open.index].request, identity);
    m_alerts[open.index].answer = answer;
    if (open.completion)
        open.completion(answer);
}

void ScriptedPresenter::finishPanel(const std::optional<QString>& path)
{
    if (m_openPanels.empty()) {
        ADD_FAILURE() << "No open file panel to answer";
        return;
    }
    OpenPanel open = std::move(m_openPanels.front());
    m_openPanels.pop_front();
    m_panels[open.index].answered = true;
    m_panels[open.index].answer = path;
    if (open.completion)
        open.completion(path);
}
