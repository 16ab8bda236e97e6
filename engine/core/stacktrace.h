// Call stacks with function names, source files and line numbers, for log
// lines and failure reports.
//
//   for (auto& f : engine::CaptureStackTrace(0))   // innermost first,
//       print(f.function, f.file, f.line);         // starting at our caller
//
// Frames come from glibc's backtrace(); each return address is placed in
// its loaded object (dl_iterate_phdr) and resolved by running binutils'
// addr2line on that object, once per object per capture, without a shell.
// Resolved addresses are cached for the whole process, so repeated traces
// from the same places spawn nothing. When addr2line is missing or fails,
// names come from the dynamic symbol table (dladdr) and files stay empty.
// Safe from any thread; never throws.
#pragma once

#include <string>
#include <vector>

namespace engine {

struct StackFrame {
    std::string function;  // demangled, without the parameter list; empty when unknown
    std::string file;      // source file as the debug information names it; empty when unknown
    int line = 0;          // 0 when unknown
};

// The calling thread's stack, innermost first. skip = 0 starts with the
// function that calls CaptureStackTrace; each extra count drops one more
// frame. Callers that skip their own frames must not be inlined.
std::vector<StackFrame> CaptureStackTrace(int skip) noexcept;

}  // namespace engine
