#pragma once

// Runs this test executable again as a child process that plays one scenario: the child runs
// only the test named by the filter, which reads its scenario and folder from the environment
// (and skips when started as an ordinary test). The child tells the parent it has reached the
// point of interest by writing one byte to an inherited pipe.

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace ChildEnv {
inline constexpr const char* scenario = "VELMORA_CHILD_SCENARIO";
inline constexpr const char* folder = "VELMORA_CHILD_FOLDER";
inline constexpr const char* readyFd = "VELMORA_CHILD_READY_FD";
} // namespace ChildEnv

// In the child: the scenario, empty when this process is not a child.
inline QString childScenario()
{
    return qEnvironmentVariable(ChildEnv::scenario);
}
inline QString childFolder()
{
    return qEnvironmentVariable(ChildEnv::folder);
}
// In the child: tells the parent to go on.
inline void signalReady()
{
    const int fd = qEnvironmentVariableIntValue(ChildEnv::readyFd);
    const char byte = 'r';
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
}

class ChildProcess {
public:
    ChildProcess(const std::string& gtestFilter, const QString& scenario, const QString& folder)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        m_readyFd = fds[0];

        // Everything the child needs is built before fork: only exec runs after it.
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        env.push_back(std::string(ChildEnv::scenario) + '=' + scenario.toStdString());
        env.push_back(std::string(ChildEnv::folder) + '=' + folder.toStdString());
        env.push_back(std::string(ChildEnv::readyFd) + '=' + std::to_string(fds[1]));
        std::vector<char*> envp;
        for (auto& s : env)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string exe = "/proc/self/exe";
        std::string filter = "--gtest_filter=" + gtestFilter;
        std::string disabled = "--gtest_also_run_disabled_tests";
        char* argv[] = { exe.data(), disabled.data(), filter.data(), nullptr };

        m_pid = ::fork();
        if (m_pid == 0) {
            const int devnull = ::open("/dev/null", O_WRONLY);
            if (devnull >= 0)
                ::dup2(devnull, STDOUT_FILENO);
            ::execve(exe.c_str(), argv, envp.data());
            ::_exit(127);
        }
        ::close(fds[1]);
    }
    ~ChildProcess()
    {
        if (m_pid > 0 && !m_status) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        if (m_readyFd >= 0)
            ::close(m_readyFd);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    // True once the child said it is ready; false when it ended or the time ran out.
    bool waitReady(double seconds)
    {
        pollfd p { m_readyFd, POLLIN, 0 };
        if (::poll(&p, 1, int(seconds * 1000)) <= 0)
            return false;
        char byte = 0;
        return ::read(m_readyFd, &byte, 1) == 1;
    }
    bool send(int signalNumber) { return m_pid > 0 && ::kill(m_pid, signalNumber) == 0; }

    // The wait status once the child has ended, none when it is still running after `seconds`.
    std::optional<int> waitExit(double seconds)
    {
        if (m_status)
            return m_status;
        const auto deadline = std::chrono::steady_clock::now()
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(seconds));
        for (;;) {
            int status = 0;
            const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
            if (r == m_pid) {
                m_status = status;
                return m_status;
            }
            if (r < 0 || std::chrono::steady_clock::now() >= deadline)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

private:
    pid_t m_pid = -1;
    int m_readyFd = -1;
    std::optional<int> m_status;
};

inline std::string describeStatus(const std::optional<int>& status)
{
    if (!status)
        return "still running";
    if (WIFEXITED(*status))
        return "exited with " + std::to_string(WEXITSTATUS(*status));
    if (WIFSIGNALED(*status))
        return std::string("killed by ") + strsignal(WTERMSIG(*status));
    return "status " + std::to_string(*status);
}
