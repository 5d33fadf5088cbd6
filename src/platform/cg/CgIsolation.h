#pragma once
// Runs jobs of the shader compiler in child processes. glslang's front end
// runs there: it has faults on some malformed sources (null reads, reads of
// memory it never set), and a fault in a child ends only that child, with
// whatever it did to memory; this process gets the finished result or the
// reason there is none.
//
// A compiler process forked from this one (at the program's start, or at the
// first job) keeps only its link to this process and standard output and
// error, and for each job forks a worker, which runs the job and ends. Every
// job so starts from the same state (glslang's built-in tables made once, in
// the compiler process), and a worker forks from a process that stays small,
// however large this one grows.
//
//   std::string run(const std::string& request);   // runs in the worker
//   std::string out, failure;
//   if (cgx::runIsolated(run, request, out, failure) != cgx::IsolatedEnd::Finished)
//       listing += "error: " + failure + "\n";
#include <string>

#include "platform/cache/Fields.h"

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
// What a compiler process does once before the jobs that name it (glslang's
// tables), so that every worker forks with it done.
using CompilerSetUp = void (*)();

// Starts `count` compiler processes now, from this process as it is (small,
// at the top of the program), each running `setUp` at once: up to `count`
// jobs then run at the same time. Without this call the first job starts one
// compiler process.
void startCompilerProcesses(int count, CompilerSetUp setUp);

// Runs job(request) in a worker and hands back its result. Anything but
// Finished leaves `failure` saying what happened ("the shader compiler
// crashed (Segmentation fault)"). Calls from several threads each take a
// compiler process of their own while there are free ones, else take turns.
IsolatedEnd runIsolated(IsolatedJob job, const std::string& request, std::string& out, std::string& failure,
                        int seconds = kIsolatedSeconds, CompilerSetUp setUp = nullptr);

// Requests and results cross as length-prefixed fields.
using diskcache::FieldReader;
using diskcache::FieldWriter;

}  // namespace cgx
