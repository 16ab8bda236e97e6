// Child processes for the process tests: a program started
// with stdout and stderr going to files, waited for with a bound.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace childrun {

struct Child {
    pid_t pid = -1;
    std::string out;
    std::string err;
};

// err empty: stderr goes to out as well.
inline Child Spawn(const std::vector<std::string>& args, const std::string& out, const std::string& err = {}) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err.empty()) {
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    Child child{-1, out, err.empty() ? out : err};
    if (posix_spawn(&child.pid, args[0].c_str(), &actions, nullptr, argv.data(), environ) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

inline std::string ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool Contains(const std::string& file, const std::string& text) {
    return ReadAll(file).find(text) != std::string::npos;
}

// The wait status once the process ends; after seconds it is killed and
// the answer is empty.
inline std::optional<int> WaitFor(pid_t pid, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return std::nullopt;
}

// Until the file holds text (true) or seconds ran out.
inline bool WaitForText(const std::string& file, const std::string& text, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (Contains(file, text)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

inline int ExitCode(const std::optional<int>& status) {
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

// One run killed with SIGKILL delayMs after its start (unless it ended
// first): its wait status, empty when it could not start or would not end.
inline std::optional<int> RunAndKill(const std::vector<std::string>& args, const std::string& out, int delayMs) {
    const pid_t pid = Spawn(args, out).pid;
    if (pid <= 0) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ::kill(pid, SIGKILL);
    return WaitFor(pid, 10);
}

// One run to its end within seconds: its exit code (-1 when it was killed
// or would not start).
inline int RunToEnd(const std::vector<std::string>& args, const std::string& out, double seconds) {
    const pid_t pid = Spawn(args, out).pid;
    return pid > 0 ? ExitCode(WaitFor(pid, seconds)) : -1;
}

}  // namespace childrun
