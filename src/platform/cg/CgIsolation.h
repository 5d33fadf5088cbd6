#pragma once
// Runs a piece of work in a child process forked from this one. The shader
// compiler's front end runs there: it has faults on some malformed sources
// (null reads, reads of memory it never set), and a fault in the child ends
// only the child, with what it did to memory; this process gets either the
// finished result or the reason there is none.
//
//   std::string out, failure;
//   if (cgx::runIsolated([&](std::string& result) { result = work(); }, out, failure) !=
//       cgx::IsolatedEnd::Finished)
//       listing += "error: " + failure + "\n";
#include <functional>
#include <string>

namespace cgx {

// How long a compile may take in its child before it is stopped.
constexpr int kIsolatedSeconds = 30;

enum class IsolatedEnd {
    Finished,    // the result is in `out`
    Crashed,     // the child ended on a signal
    TooLong,     // stopped after its time
    NoResult,    // the child exited without its result
    NotStarted,  // no pipe or no process
};

// Runs work in a child and hands back what it put in its string. Anything
// but Finished leaves `failure` saying what happened ("the shader compiler
// crashed (Segmentation fault)"). The child leaves through
// _exit: no exit handler of this process runs in it.
IsolatedEnd runIsolated(const std::function<void(std::string&)>& work, std::string& out, std::string& failure,
                        int seconds = kIsolatedSeconds);

// A byte string of length-prefixed fields, the form results cross in.
class FieldWriter {
public:
    void put(const std::string& field);
    void put(const void* data, size_t size);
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
