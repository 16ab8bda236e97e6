#include "engine/core/stacktrace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_map>

extern char** environ;

namespace engine {
namespace {

constexpr int kMaxFrames = 128;

// Every address resolved so far, by return address - 1. Addresses of loaded
// code do not change while the object stays loaded, so entries never expire.
struct Cache {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, StackFrame> frames;
};

Cache& TheCache() {
    // Leaked on purpose: traces may be taken while other statics are torn down.
    static Cache* c = new Cache;
    return *c;
}

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Cuts a demangled name down to the qualified function name:
// "void ns::Type::Run<int>[abi:cxx11](int, char const*) const" -> "ns::Type::Run<int>".
std::string StripParameters(std::string name) {
    std::size_t clone = name.find(" [clone ");
    if (clone != std::string::npos) name.erase(clone);
    for (std::size_t tag; (tag = name.find("[abi:")) != std::string::npos;) {
        std::size_t end = name.find(']', tag);
        name.erase(tag, end == std::string::npos ? std::string::npos : end - tag + 1);
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (std::string_view q : {" const", " volatile", " &&", " &", " noexcept"}) {
            if (EndsWith(name, q)) {
                name.erase(name.size() - q.size());
                changed = true;
            }
        }
    }
    // The parameter list: the bracket group that closes the name.
    if (!name.empty() && name.back() == ')') {
        int depth = 0;
        for (std::size_t i = name.size(); i-- > 0;) {
            if (name[i] == ')') {
                ++depth;
            } else if (name[i] == '(' && --depth == 0) {
                name.erase(i);
                break;
            }
        }
    }
    // A return type (function templates): the last blank outside brackets,
    // looked for only before an operator's name ("operator<<", "operator new").
    std::size_t limit = name.find("operator");
    if (limit == std::string::npos) limit = name.size();
    int depth = 0;
    std::size_t cut = std::string::npos;
    for (std::size_t i = 0; i < limit; ++i) {
        char c = name[i];
        if (c == '(' || c == '<' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == '>' || c == ']' || c == '}') {
            --depth;
        } else if (c == ' ' && depth == 0) {
            cut = i;
        }
    }
    if (cut != std::string::npos) name.erase(0, cut + 1);
    return name;
}

std::string Demangle(const char* symbol) {
    int status = 0;
    char* out = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
    std::string name = status == 0 && out ? out : symbol;
    std::free(out);
    return StripParameters(std::move(name));
}

// The dynamic symbol table's name for an address, when it has one.
StackFrame FromDladdr(std::uintptr_t pc) {
    StackFrame f;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(pc), &info) != 0 && info.dli_sname) f.function = Demangle(info.dli_sname);
    return f;
}

// Which loaded object holds each address, and the address relative to it.
struct Placement {
    std::uintptr_t pc;
    std::string object;  // empty when no object on disk holds it (the vdso, JIT code)
    std::uintptr_t offset = 0;
};

int PlaceCallback(dl_phdr_info* info, size_t, void* data) {
    auto& places = *static_cast<std::vector<Placement>*>(data);
    for (auto& p : places) {
        if (!p.object.empty()) continue;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
            const ElfW(Phdr)& ph = info->dlpi_phdr[i];
            if (ph.p_type != PT_LOAD) continue;
            std::uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
            if (p.pc < begin || p.pc >= begin + ph.p_memsz) continue;
            const char* name = info->dlpi_name;
            if (!name || !*name) {
                // The main program. "/proc/self/exe" would name addr2line
                // itself in the child, so name this process explicitly.
                p.object = "/proc/" + std::to_string(::getpid()) + "/exe";
            } else if (name[0] == '/') {
                p.object = name;
            }
            p.offset = p.pc - info->dlpi_addr;
            break;
        }
    }
    return 0;
}

// Runs addr2line on one object; fills two lines per address (function,
// then file:line). False when it could not run or said too little.
bool RunAddr2Line(const std::string& object, const std::vector<std::uintptr_t>& offsets,
                  std::vector<std::string>& lines) {
    std::vector<std::string> args = {"addr2line", "-f", "-C", "-e", object};
    for (std::uintptr_t off : offsets) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "0x%jx", static_cast<std::uintmax_t>(off));
        args.emplace_back(buf);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, "/usr/bin/addr2line", &actions, nullptr, argv.data(), environ);
    if (rc != 0) rc = posix_spawnp(&pid, "addr2line", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return false;
    }

    std::string out;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;

    lines.clear();
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        lines.emplace_back(out, start, end - start);
        start = end + 1;
    }
    return lines.size() >= 2 * offsets.size();
}

// "path/file.cpp:42 (discriminator 3)" -> file and line; "??:0", "??:?" -> unknown.
void ParseLocation(std::string_view loc, StackFrame& f) {
    std::size_t extra = loc.find(" (");
    if (extra != std::string_view::npos) loc = loc.substr(0, extra);
    std::size_t colon = loc.rfind(':');
    if (colon == std::string_view::npos) return;
    std::string_view file = loc.substr(0, colon);
    if (file.empty() || file.substr(0, 2) == "??") return;
    int line = 0;
    for (char c : loc.substr(colon + 1)) {
        if (c < '0' || c > '9') {
            line = 0;
            break;
        }
        line = line * 10 + (c - '0');
    }
    f.file = std::string(file);
    f.line = line;
}

// Resolves addresses that are not cached yet and returns them by address.
std::unordered_map<std::uintptr_t, StackFrame> Resolve(const std::vector<std::uintptr_t>& pcs) {
    std::vector<Placement> places;
    for (std::uintptr_t pc : pcs) places.push_back({pc, {}, 0});
    dl_iterate_phdr(PlaceCallback, &places);

    std::map<std::string, std::vector<const Placement*>> byObject;
    std::unordered_map<std::uintptr_t, StackFrame> resolved;
    for (auto& p : places) {
        if (p.object.empty()) {
            resolved[p.pc] = FromDladdr(p.pc);
        } else {
            byObject[p.object].push_back(&p);
        }
    }
    for (auto& [object, group] : byObject) {
        std::vector<std::uintptr_t> offsets;
        for (const Placement* p : group) offsets.push_back(p->offset);
        std::vector<std::string> lines;
        bool ran = RunAddr2Line(object, offsets, lines);
        for (std::size_t i = 0; i < group.size(); ++i) {
            StackFrame f;
            if (ran) {
                const std::string& fn = lines[2 * i];
                if (fn != "??") f.function = StripParameters(fn);
                ParseLocation(lines[2 * i + 1], f);
            }
            if (f.function.empty()) f.function = FromDladdr(group[i]->pc).function;
            resolved[group[i]->pc] = std::move(f);
        }
    }
    return resolved;
}

}  // namespace

[[gnu::noinline]] std::vector<StackFrame> CaptureStackTrace(int skip) noexcept {
    std::vector<StackFrame> frames;
    try {
        void* raw[kMaxFrames];
        int n = ::backtrace(raw, kMaxFrames);
        // Our caller's frame is the one we return into. Usually raw[1], but
        // a sanitizer's backtrace interceptor adds a frame of its own.
        void* caller = __builtin_return_address(0);
        int first = 1;
        for (int i = 0; i < n; ++i) {
            if (raw[i] == caller) {
                first = i;
                break;
            }
        }
        first += skip > 0 ? skip : 0;
        if (first >= n) return frames;
        std::vector<std::uintptr_t> pcs;
        for (int i = first; i < n; ++i) pcs.push_back(reinterpret_cast<std::uintptr_t>(raw[i]) - 1);

        Cache& cache = TheCache();
        std::vector<std::uintptr_t> missing;
        {
            std::lock_guard lock(cache.mutex);
            for (std::uintptr_t pc : pcs)
                if (!cache.frames.count(pc) && std::find(missing.begin(), missing.end(), pc) == missing.end())
                    missing.push_back(pc);
        }
        if (!missing.empty()) {
            // Resolved outside the lock: other threads' traces need not wait
            // for this one's addr2line runs.
            auto resolved = Resolve(missing);
            std::lock_guard lock(cache.mutex);
            for (auto& [pc, f] : resolved) cache.frames.emplace(pc, std::move(f));
        }
        std::lock_guard lock(cache.mutex);
        frames.reserve(pcs.size());
        for (std::uintptr_t pc : pcs) {
            auto it = cache.frames.find(pc);
            frames.push_back(it != cache.frames.end() ? it->second : StackFrame{});
        }
    } catch (...) {
        // Out of memory: whatever was gathered.
    }
    return frames;
}

}  // namespace engine
