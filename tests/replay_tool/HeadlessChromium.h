// Chromium in headless mode, as the report tests open a page: a profile folder of the run's own, no network
// (every host name resolves to nothing, so a page that reaches out logs a failed load), and the lines its
// console wrote. The browser is a program of the machine, not of the build: it is started here, not through
// ToolRunner.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "replay_tool/ToolRunner.h"

namespace replay_test {

// The browser's path; "" when it is not installed (the tests that need it skip).
inline std::string ChromiumPath() {
    for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (access(path, X_OK) == 0) return path;
    return std::string();
}

struct BrowserRun {
    bool finished = false;  // exited before the time allowed ran out
    int status = -1;
    std::string out;        // standard output (the DOM with --dump-dom)
    std::vector<std::string> console;  // what the page wrote to its console (errors among it)
    std::string log;        // all of standard error, for a failure message
    double seconds = 0;
};

// Opens url with the extra arguments (--dump-dom, --screenshot=FILE ...), waiting at most timeoutSeconds.
inline BrowserRun RunChromium(const std::string& url, const std::vector<std::string>& extra, int timeoutSeconds = 60) {
    BrowserRun run;
    const std::string browser = ChromiumPath();
    if (browser.empty()) return run;
    TempDir dir;
    const std::string outPath = dir / "out", errPath = dir / "err";
    std::vector<std::string> args = {browser, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                     "--disable-extensions", "--hide-scrollbars", "--enable-logging=stderr", "--v=0",
                                     "--host-resolver-rules=MAP * ~NOTFOUND", "--user-data-dir=" + (dir / "profile")};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(url);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // A group of its own: the browser's helper processes go with it on a timeout.
        setpgid(0, 0);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(browser.c_str(), argv.data());
        _exit(127);
    }
    if (pid < 0) return run;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            run.finished = true;
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(timeoutSeconds)) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.out = ReadFile(outPath);
    run.log = ReadFile(errPath);
    for (const std::string& line : Lines(run.log))
        if (line.find(":CONSOLE") != std::string::npos) run.console.push_back(line);
    return run;
}

}  // namespace replay_test
