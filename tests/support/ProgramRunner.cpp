#include "support/ProgramRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <regex.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>
#include <utility>

extern char** environ;

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point deadline(double seconds) {
    return Clock::now() + std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) result.push_back(line);
    return result;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(&s[0]);
    p.push_back(nullptr);
    return p;
}

bool hasDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

}  // namespace

std::vector<std::string> ProgramResult::errLines() const { return lines(err); }

std::string programPath() {
#ifdef MORVANE_BINARY_DIR
    return std::string(MORVANE_BINARY_DIR) + "/tramodine";
#else
    return "tramodine";
#endif
}

ProgramRunner::ProgramRunner(const std::string& binary) : binaryPath(binary) {
    work = dir.file("run");
    mkdir(work.c_str(), 0700);
}

ProgramRunner::~ProgramRunner() { kill(); }

void ProgramRunner::writeArchive(const std::map<std::string, std::string>& entries, bool store) {
    writeZip(work + "/data.dat", entries, store);
}

void ProgramRunner::writeWorkFile(const std::string& name, const std::string& bytes) {
    writeFile(work + "/" + name, bytes);
}

void ProgramRunner::setEnv(const std::string& name, const std::string& value) {
    envSet[name] = value;
    envUnset.erase(std::remove(envUnset.begin(), envUnset.end(), name), envUnset.end());
}

void ProgramRunner::unsetEnv(const std::string& name) {
    envSet.erase(name);
    envUnset.push_back(name);
}

bool ProgramRunner::start() {
    if (child > 0 && !ended) return false;
    std::vector<std::string> argv = {binaryPath};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string key = entry.substr(0, entry.find('='));
        if (envSet.count(key) || std::find(envUnset.begin(), envUnset.end(), key) != envUnset.end()) continue;
        env.push_back(entry);
    }
    for (const auto& [k, v] : envSet) env.push_back(k + "=" + v);
    // Each run keeps what it caches in a folder of its own, unless the test names one.
    if (!envSet.count("XDG_CACHE_HOME") && std::find(envUnset.begin(), envUnset.end(), "XDG_CACHE_HOME") == envUnset.end())
        env.push_back("XDG_CACHE_HOME=" + dir.file("cache"));
    // Outside ctest: no box may wait for a click, no sound device is needed.
    for (const auto& [k, v] : {std::pair<const char*, const char*>{"MORVANE_ANSWER", "yes"}, {"SDL_AUDIODRIVER", "dummy"}})
        if (!std::getenv(k) && !envSet.count(k) && std::find(envUnset.begin(), envUnset.end(), k) == envUnset.end())
            env.push_back(std::string(k) + "=" + v);
    std::vector<char*> argp = pointers(argv);
    std::vector<char*> envp = pointers(env);
    std::string outPath = dir.file("stdout.txt");
    std::string errPath = dir.file("stderr.txt");

    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        setpgid(0, 0);
        int in = open("/dev/null", O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || chdir(work.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    setpgid(pid, pid);
    child = pid;
    ended = false;
    status = 0;
    return true;
}

bool ProgramRunner::running() {
    if (child <= 0 || ended) return false;
    int s = 0;
    pid_t r = waitpid(child, &s, WNOHANG);
    if (r == child) {
        ended = true;
        status = s;
        return false;
    }
    return r == 0;
}

void ProgramRunner::kill() {
    if (child > 0 && !ended) {
        ::kill(-child, SIGKILL);
        int s = 0;
        if (waitpid(child, &s, 0) == child) status = s;
        ended = true;
    }
}

ProgramResult ProgramRunner::wait(double timeoutSeconds) {
    ProgramResult result;
    if (child <= 0) return result;
    auto until = deadline(timeoutSeconds);
    while (running()) {
        if (Clock::now() >= until) {
            result.timedOut = true;
            kill();
            break;
        }
        pause(10);
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.out = readFile(dir.file("stdout.txt"));
    result.err = readFile(dir.file("stderr.txt"));
    return result;
}

ProgramResult ProgramRunner::run(double timeoutSeconds) {
    if (!start()) return ProgramResult{};
    return wait(timeoutSeconds);
}

int ProgramRunner::capture(const std::vector<std::string>& argv, std::string& output, double timeoutSeconds) {
    output.clear();
    if (argv.empty()) return -1;
    std::vector<std::string> args = argv;
    std::vector<char*> argp = pointers(args);
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 2);
        dup2(fds[1], 1);
        close(fds[0]);
        execvp(argp[0], argp.data());
        _exit(127);
    }
    close(fds[1]);
    auto until = deadline(timeoutSeconds);
    bool timedOut = false;
    char buffer[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            timedOut = r == 0;
            break;
        }
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        output.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (timedOut) ::kill(pid, SIGKILL);
    int s = 0;
    waitpid(pid, &s, 0);
    if (timedOut || !WIFEXITED(s)) return -1;
    return WEXITSTATUS(s);
}

namespace {
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }
}  // namespace

std::string ProgramRunner::waitForWindow(const std::string& titleRegex, double timeoutSeconds) {
    if (!hasDisplay()) return "";
    auto until = deadline(timeoutSeconds);
    do {
        std::string out;
        if (capture({"xdotool", "search", "--onlyvisible", "--name", titleRegex}, out, 5) == 0 && !out.empty()) {
            // xdotool ignores case; keep the windows whose title matches with case.
            regex_t re;
            if (regcomp(&re, titleRegex.c_str(), REG_EXTENDED | REG_NOSUB) != 0) return "";
            std::string found;
            for (const std::string& id : lines(out))
                if (regexec(&re, windowTitle(id).c_str(), 0, nullptr, 0) == 0) {
                    found = id;
                    break;
                }
            regfree(&re);
            if (!found.empty()) return found;
        }
        if (child > 0 && !running()) return "";
        pause(50);
    } while (Clock::now() < until);
    return "";
}

std::string ProgramRunner::waitForProgramWindow(double timeoutSeconds) {
    if (!hasDisplay() || child <= 0) return "";
    auto until = deadline(timeoutSeconds);
    do {
        std::string out;
        if (capture({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(child)}, out, 5) == 0 &&
            !out.empty())
            return firstLine(out);
        if (!running()) return "";
        pause(50);
    } while (Clock::now() < until);
    return "";
}

std::string ProgramRunner::windowTitle(const std::string& windowId) {
    std::string out;
    if (windowId.empty() || capture({"xdotool", "getwindowname", windowId}, out, 5) != 0) return "";
    return firstLine(out);
}

bool ProgramRunner::windowPixels(const std::string& windowId, WindowPixels& out) {
    out = WindowPixels{};
    std::string ppm;
    if (windowId.empty() ||
        capture({"sh", "-c", "xwd -silent -id \"$0\" | convert xwd:- -depth 8 ppm:-", windowId}, ppm, 20) != 0)
        return false;
    // "P6", width, height and 255, each after white space or a "#" comment
    // line (ImageMagick writes the window's name into one), then one
    // white-space byte and the pixels.
    size_t at = 2;
    long fields[3] = {0, 0, 0};
    if (ppm.compare(0, 2, "P6") != 0) return false;
    for (long& field : fields) {
        while (at < ppm.size() && (std::isspace(static_cast<unsigned char>(ppm[at])) || ppm[at] == '#'))
            at = ppm[at] == '#' ? ppm.find('\n', at) : at + 1;
        size_t digits = at;
        while (digits < ppm.size() && std::isdigit(static_cast<unsigned char>(ppm[digits]))) ++digits;
        if (at >= ppm.size() || digits == at || digits - at > 6) return false;
        field = std::stol(ppm.substr(at, digits - at));
        at = digits;
    }
    const int width = static_cast<int>(fields[0]), height = static_cast<int>(fields[1]);
    if (fields[2] != 255 || width <= 0 || height <= 0) return false;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    const size_t begin = at + 1;
    if (ppm.size() < begin + bytes) return false;
    out.width = width;
    out.height = height;
    out.rgb = ppm.substr(begin, bytes);
    return true;
}

std::string ProgramRunner::activeWindowTitle() {
    if (!hasDisplay()) return "";
    std::string out;
    if (capture({"xdotool", "getactivewindow", "getwindowname"}, out, 5) == 0) return firstLine(out);
    if (capture({"xdotool", "getwindowfocus", "getwindowname"}, out, 5) == 0) return firstLine(out);
    return "";
}

bool ProgramRunner::sendKey(const std::string& windowId, const std::string& key) {
    if (!hasDisplay() || windowId.empty()) return false;
    std::string out;
    capture({"xdotool", "windowfocus", windowId}, out, 5);
    if (capture({"xdotool", "key", "--window", windowId, key}, out, 5) == 0) return true;
    // A key that closes the window makes its release fail on the closed window;
    // the key itself arrived.
    return capture({"xdotool", "getwindowname", windowId}, out, 5) != 0;
}

bool ProgramRunner::pressKey(const std::string& windowId, const std::string& key) {
    if (!hasDisplay() || windowId.empty()) return false;
    std::string out;
    capture({"xdotool", "windowfocus", windowId}, out, 5);
    return capture({"xdotool", "keydown", "--window", windowId, key}, out, 5) == 0;
}

bool ProgramRunner::releaseKey(const std::string& windowId, const std::string& key) {
    if (!hasDisplay() || windowId.empty()) return false;
    std::string out;
    return capture({"xdotool", "keyup", "--window", windowId, key}, out, 5) == 0;
}

}  // namespace testsupport
