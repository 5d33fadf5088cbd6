#pragma once
// Runs jobs of the shader compiler in child processes. glslang's front end
// runs there: it has faults on some malformed sources (null reads, reads of
// memory it never set), and a fault in a child ends only that child, with
// whatever it did to memory; this process gets the finished result or the
// reason there is none.
//
// The first job forks a compiler process from this one; it keeps only its
// link to this process and standard output and error, and for each job forks
// a worker, which runs the job and ends. Every job so starts from the same
// state (glslang's built-in tables made once, before the compiler process),
// and a worker forks from a process that stays small, however large this
// one grows.
//
//   std::string run(const std::string& request);   // runs in the worker
//   std::string out, failure;
//   if (cgx::runIsolated(run, request, out, failure) != cgx::IsolatedEnd::Finished)
//       listing += "error: " + failure + "\n";
#include <string>

namespace cgx {

// How long a job may take in its worker before it is stopped.
constexpr int kIsolatedSeconds = 30;

enum class IsolatedEnd {
    Finished,    // the result is in `out`
    Crashed,     // the worker ended on a signal
    TooLong,     // stopped after its time
    NoResult,    // the worker exited without its result
    NotStarted,  // no process could be made
};

// A job: the request's bytes in, the result's bytes out. A plain function, so
// that the compiler process (a copy of this program) can call it.
using IsolatedJob = std::string (*)(const std::string& request);

// Runs job(request) in a worker and hands back its result. Anything but
// Finished leaves `failure` saying what happened ("the shader compiler
// crashed (Segmentation fault)"). Calls from several threads take turns.
IsolatedEnd runIsolated(IsolatedJob job, const std::string& request, std::string& out, std::string& failure,
                        int seconds = kIsolatedSeconds);

// A byte string of length-prefixed fields, the form requests and results
// cross in.
class FieldWriter {
public:
    FieldWriter& put(const std::string& field);
    FieldWriter& put(const void* data, size_t size);
    const std::string& bytes() const { return text; }

private:
    std::string text;
};

class FieldReader {
public:
    explicit FieldReader(const std::string& bytes) : text(bytes) {}
    // False when the bytes end before the field does.
    bool get(std::string& field);

private:
    const std::string& text;
    size_t at = 0;
};

}  // namespace cgx
