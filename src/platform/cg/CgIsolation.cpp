#include "platform/cg/CgIsolation.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

// Present in sanitizer builds only: a sanitizer's report in the child then
// ends the child alone, without the report hooks of this process.
extern "C" void __sanitizer_set_death_callback(void (*)(void)) __attribute__((weak));

namespace cgx {

namespace {

const char kHead[4] = {'C', 'G', 'X', '1'};
const char kTail[4] = {'D', 'O', 'N', 'E'};

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

[[noreturn]] void runChild(int fd, const std::function<void(std::string&)>& work) {
    // A fault ends the child on its signal, without a core file and without
    // the handlers that this process (or a test harness) installed.
    for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS}) signal(s, SIG_DFL);
    sigset_t faults;
    sigemptyset(&faults);
    for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS}) sigaddset(&faults, s);
    sigprocmask(SIG_UNBLOCK, &faults, nullptr);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(nullptr);

    std::string result;
    try {
        work(result);
    } catch (...) {
        _exit(3);
    }
    const uint64_t size = result.size();
    char length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<char>(size >> (8 * i));
    const bool sent = writeAll(fd, kHead, sizeof kHead) && writeAll(fd, length, sizeof length) &&
                      writeAll(fd, result.data(), result.size()) && writeAll(fd, kTail, sizeof kTail);
    _exit(sent ? 0 : 4);
}

// The child's result from its bytes: head, length, payload, tail, nothing more.
bool unframe(const std::string& bytes, std::string& out) {
    const size_t frame = sizeof kHead + 8 + sizeof kTail;
    if (bytes.size() < frame || bytes.compare(0, sizeof kHead, kHead, sizeof kHead) != 0) return false;
    uint64_t size = 0;
    for (int i = 0; i < 8; ++i) size |= uint64_t(static_cast<unsigned char>(bytes[sizeof kHead + i])) << (8 * i);
    if (size != bytes.size() - frame) return false;
    if (bytes.compare(bytes.size() - sizeof kTail, sizeof kTail, kTail, sizeof kTail) != 0) return false;
    out = bytes.substr(sizeof kHead + 8, static_cast<size_t>(size));
    return true;
}

std::string signalName(int s) {
    const char* name = strsignal(s);
    return name ? name : "signal " + std::to_string(s);
}

}  // namespace

IsolatedEnd runIsolated(const std::function<void(std::string&)>& work, std::string& out, std::string& failure,
                        int seconds) {
    out.clear();
    failure.clear();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        failure = std::string("the shader compiler could not be started (") + std::strerror(errno) + ")";
        return IsolatedEnd::NotStarted;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        failure = std::string("the shader compiler could not be started (") + std::strerror(errno) + ")";
        close(fds[0]);
        close(fds[1]);
        return IsolatedEnd::NotStarted;
    }
    if (pid == 0) {
        close(fds[0]);
        runChild(fds[1], work);
    }
    close(fds[1]);

    std::string bytes;
    bool late = false;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    char chunk[65536];
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            late = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        if (ready == 0) continue;  // the deadline is checked above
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

    if (!late && unframe(bytes, out)) return IsolatedEnd::Finished;
    out.clear();
    if (late) {
        failure = "the shader compiler did not finish on this source within " + std::to_string(seconds) + " seconds";
        return IsolatedEnd::TooLong;
    }
    if (waited == pid && WIFSIGNALED(status)) {
        failure = "the shader compiler crashed (" + signalName(WTERMSIG(status)) + ")";
        return IsolatedEnd::Crashed;
    }
    if (waited == pid && WIFEXITED(status) && WEXITSTATUS(status) != 0)
        failure = "the shader compiler failed on this source (exit code " + std::to_string(WEXITSTATUS(status)) + ")";
    else
        failure = "the shader compiler ended without its result";
    return IsolatedEnd::NoResult;
}

void FieldWriter::put(const std::string& field) { put(field.data(), field.size()); }

void FieldWriter::put(const void* data, size_t size) {
    const uint64_t n = size;
    for (int i = 0; i < 8; ++i) text += static_cast<char>(n >> (8 * i));
    text.append(static_cast<const char*>(data), size);
}

bool FieldReader::get(std::string& field) {
    if (text.size() - at < 8) return false;
    uint64_t n = 0;
    for (int i = 0; i < 8; ++i) n |= uint64_t(static_cast<unsigned char>(text[at + i])) << (8 * i);
    at += 8;
    if (n > text.size() - at) return false;
    field = text.substr(at, static_cast<size_t>(n));
    at += static_cast<size_t>(n);
    return true;
}

}  // namespace cgx
