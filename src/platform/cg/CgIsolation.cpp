#include "platform/cg/CgIsolation.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

// Present in sanitizer builds only: a sanitizer's report in a worker then
// ends the worker alone, without the report hooks of this process.
extern "C" void __sanitizer_set_death_callback(void (*)(void)) __attribute__((weak));

namespace cgx {

namespace {

using diskcache::getNumber;
using diskcache::putNumber;

using Clock = std::chrono::steady_clock;

const char kHead[4] = {'C', 'G', 'X', '1'};
const char kTail[4] = {'D', 'O', 'N', 'E'};

// Writes everything; the link to the compiler process is a socket, written
// without SIGPIPE.
bool writeAll(int fd, const char* data, size_t size, bool socket) {
    while (size > 0) {
        ssize_t n = socket ? send(fd, data, size, MSG_NOSIGNAL) : write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads exactly `size` bytes, until the deadline when there is one. False at
// the end of the data, on an error or at the deadline (then `late` is set).
bool readExact(int fd, char* data, size_t size, const Clock::time_point* deadline, bool* late = nullptr) {
    while (size > 0) {
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            if (left <= 0) {
                if (late) *late = true;
                return false;
            }
            pollfd p{fd, POLLIN, 0};
            const int ready = poll(&p, 1, static_cast<int>(left));
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) return false;
            if (ready == 0) continue;
        }
        ssize_t n = read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// How a worker's job ended, as the compiler process reports it.
struct Ending {
    IsolatedEnd end = IsolatedEnd::NoResult;
    int detail = 0;  // the signal, the exit code or the errno
    std::string result;
};

// In a worker: runs the job and writes its framed result.
[[noreturn]] void runWorker(int fd, IsolatedJob job, const std::string& request) {
    std::string result;
    try {
        result = job(request);
    } catch (...) {
        _exit(3);
    }
    std::string frame(kHead, sizeof kHead);
    putNumber(frame, result.size(), 8);
    const bool sent = writeAll(fd, frame.data(), frame.size(), false) &&
                      writeAll(fd, result.data(), result.size(), false) &&
                      writeAll(fd, kTail, sizeof kTail, false);
    _exit(sent ? 0 : 4);
}

// The worker's result from its bytes: head, length, payload, tail, nothing more.
bool unframe(const std::string& bytes, std::string& out) {
    const size_t frame = sizeof kHead + 8 + sizeof kTail;
    if (bytes.size() < frame || bytes.compare(0, sizeof kHead, kHead, sizeof kHead) != 0) return false;
    const uint64_t size = getNumber(bytes.data() + sizeof kHead, 8);
    if (size != bytes.size() - frame) return false;
    if (bytes.compare(bytes.size() - sizeof kTail, sizeof kTail, kTail, sizeof kTail) != 0) return false;
    out = bytes.substr(sizeof kHead + 8, static_cast<size_t>(size));
    return true;
}

// In the compiler process: one job in a worker of its own.
Ending work(IsolatedJob job, const std::string& request, int seconds) {
    Ending e;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        e.end = IsolatedEnd::NotStarted;
        e.detail = errno;
        return e;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        e.end = IsolatedEnd::NotStarted;
        e.detail = errno;
        close(fds[0]);
        close(fds[1]);
        return e;
    }
    if (pid == 0) {
        close(fds[0]);
        runWorker(fds[1], job, request);
    }
    close(fds[1]);

    std::string bytes;
    bool late = false, ended = false;
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    char chunk[65536];
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            late = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        if (ready == 0) continue;
        const ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ended = n == 0;
            break;
        }
        bytes.append(chunk, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (!ended) kill(pid, SIGKILL);
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);

    if (late) {
        e.end = IsolatedEnd::TooLong;
    } else if (unframe(bytes, e.result)) {
        e.end = IsolatedEnd::Finished;
    } else if (waited == pid && WIFSIGNALED(status)) {
        e.end = IsolatedEnd::Crashed;
        e.detail = WTERMSIG(status);
    } else {
        e.end = IsolatedEnd::NoResult;
        e.detail = waited == pid && WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    }
    if (e.end != IsolatedEnd::Finished) e.result.clear();
    return e;
}

// The compiler process: runs its set-up, then reads a request (job, set-up,
// seconds, request bytes), runs the job's set-up when it has not run here yet
// and the job in a worker, answers (ending, detail, result bytes), until this
// process closes the link.
[[noreturn]] void serve(int fd, CompilerSetUp setUp) {
    signal(SIGPIPE, SIG_IGN);
    signal(SIGCHLD, SIG_DFL);
    // A fault ends a worker on its signal, without a core file and without
    // the handlers that this process (or a test harness) installed.
    sigset_t faults;
    sigemptyset(&faults);
    for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS}) {
        signal(s, SIG_DFL);
        sigaddset(&faults, s);
    }
    sigprocmask(SIG_UNBLOCK, &faults, nullptr);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(nullptr);

    std::vector<CompilerSetUp> done;
    if (setUp) {
        setUp();
        done.push_back(setUp);
    }
    while (true) {
        char head[28];
        if (!readExact(fd, head, sizeof head, nullptr)) _exit(0);
        const auto job = reinterpret_cast<IsolatedJob>(static_cast<uintptr_t>(getNumber(head, 8)));
        const auto setUp = reinterpret_cast<CompilerSetUp>(static_cast<uintptr_t>(getNumber(head + 8, 8)));
        const int seconds = static_cast<int>(getNumber(head + 16, 4));
        std::string request(static_cast<size_t>(getNumber(head + 20, 8)), '\0');
        if (!readExact(fd, &request[0], request.size(), nullptr)) _exit(0);
        if (setUp && std::find(done.begin(), done.end(), setUp) == done.end()) {
            setUp();
            done.push_back(setUp);
        }
        const Ending e = work(job, request, seconds);
        std::string reply;
        putNumber(reply, static_cast<uint64_t>(e.end), 1);
        putNumber(reply, static_cast<uint32_t>(e.detail), 4);
        putNumber(reply, e.result.size(), 8);
        reply += e.result;
        if (!writeAll(fd, reply.data(), reply.size(), true)) _exit(0);
    }
}

// This process's end of the link to one compiler process.
class CompilerProcess {
public:
    // Starts the compiler process when it is not running; false when it cannot be.
    bool ready(CompilerSetUp setUp, std::string& failure) {
        if (owner != getpid()) forget();  // a forked copy of this process: the link is its parent's
        return fd >= 0 || start(setUp, failure);
    }

    // Sends one job and waits for its answer; false when the compiler process
    // is gone or does not answer in time (it is then stopped).
    bool ask(IsolatedJob job, CompilerSetUp setUp, const std::string& request, int seconds, Ending& e,
             std::string& failure) {
        if (!ready(setUp, failure)) return false;
        std::string message;
        putNumber(message, reinterpret_cast<uintptr_t>(job), 8);
        putNumber(message, reinterpret_cast<uintptr_t>(setUp), 8);
        putNumber(message, static_cast<uint32_t>(seconds), 4);
        putNumber(message, request.size(), 8);
        message += request;
        if (!writeAll(fd, message.data(), message.size(), true)) {
            stop();
            return false;
        }
        // The worker's own limit, and some for the compiler process's part.
        const auto deadline = Clock::now() + std::chrono::seconds(seconds + 10);
        char head[13];
        bool late = false;
        if (!readExact(fd, head, sizeof head, &deadline, &late)) {
            stop();
            return false;
        }
        e.end = static_cast<IsolatedEnd>(head[0]);
        e.detail = static_cast<int>(static_cast<uint32_t>(getNumber(head + 1, 4)));
        e.result.assign(static_cast<size_t>(getNumber(head + 5, 8)), '\0');
        if (!readExact(fd, &e.result[0], e.result.size(), &deadline, &late)) {
            stop();
            return false;
        }
        return true;
    }

private:
    bool start(CompilerSetUp setUp, std::string& failure) {
        int link[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, link) != 0) {
            failure = std::string("the shader compiler could not be started (") + std::strerror(errno) + ")";
            return false;
        }
        const pid_t child = fork();
        if (child < 0) {
            failure = std::string("the shader compiler could not be started (") + std::strerror(errno) + ")";
            close(link[0]);
            close(link[1]);
            return false;
        }
        if (child == 0) {
            // Only the link and the standard streams: a file this process
            // opens and closes later must not stay open here.
            close(link[0]);
            if (link[1] != 3 && dup2(link[1], 3) < 0) _exit(1);
            close_range(4, ~0U, 0);
            serve(3, setUp);
        }
        close(link[1]);
        fd = link[0];
        pid = child;
        owner = getpid();
        return true;
    }

    void stop() {
        if (fd >= 0) close(fd);
        if (pid > 0) {
            kill(pid, SIGKILL);
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        fd = -1;
        pid = -1;
    }

    // In a forked copy: drops the parent's link without touching its process.
    void forget() {
        if (fd >= 0) close(fd);
        fd = -1;
        pid = -1;
        owner = getpid();
    }

    int fd = -1;
    pid_t pid = -1;
    pid_t owner = getpid();
};

// The compiler processes, each serving one job at a time: a job takes a
// free one, or waits for one.
class CompilerPool {
public:
    CompilerProcess& take() {
        std::unique_lock<std::mutex> lock(mutex);
        freed.wait(lock, [this] { return !idle.empty() || processes.size() < capacity; });
        if (idle.empty()) {
            processes.push_back(std::make_unique<CompilerProcess>());
            return *processes.back();
        }
        CompilerProcess* p = idle.back();
        idle.pop_back();
        return *p;
    }

    void give(CompilerProcess& p) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            idle.push_back(&p);
        }
        freed.notify_one();
    }

    void start(int count, CompilerSetUp setUp) {
        std::lock_guard<std::mutex> lock(mutex);
        capacity = std::max(capacity, static_cast<size_t>(std::max(count, 1)));
        while (processes.size() < capacity) {
            processes.push_back(std::make_unique<CompilerProcess>());
            idle.push_back(processes.back().get());
        }
        for (CompilerProcess* p : idle) {
            std::string ignored;  // a process that cannot start now is tried again by its first job
            p->ready(setUp, ignored);
        }
    }

private:
    std::mutex mutex;
    std::condition_variable freed;
    std::vector<std::unique_ptr<CompilerProcess>> processes;
    std::vector<CompilerProcess*> idle;
    size_t capacity = 1;
};

CompilerPool& compilerPool() {
    static CompilerPool* pool = new CompilerPool();  // lives as long as the program
    return *pool;
}

// A compiler process taken from the pool for one job.
class TakenProcess {
public:
    TakenProcess() : process(compilerPool().take()) {}
    ~TakenProcess() { compilerPool().give(process); }
    TakenProcess(const TakenProcess&) = delete;
    TakenProcess& operator=(const TakenProcess&) = delete;
    CompilerProcess& process;
};

std::string signalName(int s) {
    const char* name = strsignal(s);
    return name ? name : "signal " + std::to_string(s);
}

}  // namespace

void startCompilerProcesses(int count, CompilerSetUp setUp) { compilerPool().start(count, setUp); }

IsolatedEnd runIsolated(IsolatedJob job, const std::string& request, std::string& out, std::string& failure,
                        int seconds, CompilerSetUp setUp) {
    out.clear();
    failure.clear();
    TakenProcess taken;
    CompilerProcess& process = taken.process;
    Ending e;
    // A compiler process that ended by itself is made again, once.
    bool asked = process.ask(job, setUp, request, seconds, e, failure);
    if (!asked && failure.empty()) asked = process.ask(job, setUp, request, seconds, e, failure);
    if (!asked) {
        if (failure.empty()) failure = "the shader compiler process ended without an answer";
        return failure.find("could not be started") != std::string::npos ? IsolatedEnd::NotStarted
                                                                          : IsolatedEnd::NoResult;
    }
    switch (e.end) {
    case IsolatedEnd::Finished:
        out = std::move(e.result);
        break;
    case IsolatedEnd::Crashed:
        failure = "the shader compiler crashed (" + signalName(e.detail) + ")";
        break;
    case IsolatedEnd::TooLong:
        failure = "the shader compiler did not finish on this source within " + std::to_string(seconds) + " seconds";
        break;
    case IsolatedEnd::NoResult:
        failure = e.detail != 0 ? "the shader compiler failed on this source (exit code " + std::to_string(e.detail) + ")"
                                : "the shader compiler ended without its result";
        break;
    case IsolatedEnd::NotStarted:
        failure = std::string("the shader compiler could not be started (") + std::strerror(e.detail) + ")";
        break;
    default:
        failure = "the shader compiler's answer is damaged";
        return IsolatedEnd::NoResult;
    }
    return e.end;
}

}  // namespace cgx
