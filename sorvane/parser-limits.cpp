// The parser's guards against nesting too deep for a stack: the bracket scan, the tree
// depth check and the large-stack thread (see private/parser-limits.hpp).
#include "private/parser-limits.hpp"

#include <vector>

#include <cstdint>
#include <cstring>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include "private/derived.hpp"
#include "private/list.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define SORVANE_HAVE_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define SORVANE_HAVE_LSAN 1
#endif
#endif
#ifndef SORVANE_HAVE_LSAN
#define SORVANE_HAVE_LSAN 0
#endif
#if SORVANE_HAVE_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace sorvane::parser_limits {

// --- the bracket scan ------------------------------------------------------------------

namespace {

enum class Mode { CODE, LINE_COMMENT, BLOCK_COMMENT, STRING, VERBATIM, CHARACTER };

constexpr char kTemplate = 'T';  // an open @"..." on the nesting stack

} // namespace

Fault scan_brackets(const char *text, size_t length) noexcept {
    Fault fault;
    if (!text) return fault;
    // The open brackets and templates, innermost last. Inside a template's text the
    // top is kTemplate; a $( inside it opens a bracket whose code runs until its ).
    std::vector<char> open;
    Mode mode = Mode::CODE;
    int line = 1;
    size_t line_start = 0;
    auto at = [&](size_t i, char c) { return i < length && text[i] == c; };

    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '\n') {
            ++line;
            line_start = i + 1;
            // Neither a line comment nor a plain string or character literal goes on
            // past the end of its line; an unterminated one is the parser's to report.
            if (mode == Mode::LINE_COMMENT || mode == Mode::STRING || mode == Mode::CHARACTER)
                mode = Mode::CODE;
            continue;
        }
        switch (mode) {
        case Mode::LINE_COMMENT:
            continue;
        case Mode::BLOCK_COMMENT:
            if (c == '*' && at(i + 1, '/')) {
                mode = Mode::CODE;
                ++i;
            }
            continue;
        case Mode::STRING:
        case Mode::CHARACTER:
            if (c == '\\') ++i;
            else if (c == (mode == Mode::STRING ? '"' : '\'')) mode = Mode::CODE;
            continue;
        case Mode::VERBATIM:
            if (c == '"' && at(i + 1, '"') && at(i + 2, '"')) {
                mode = Mode::CODE;
                i += 2;
            }
            continue;
        case Mode::CODE:
            break;
        }

        if (!open.empty() && open.back() == kTemplate) {
            // Template text: only its end, an escape and $( matter.
            if (c == '\\') {
                ++i;
                continue;
            }
            if (c == '"') {
                open.pop_back();
                continue;
            }
            if (c != '$' || !at(i + 1, '(')) continue;
            ++i;
            c = '(';
        } else if (c == '/' && at(i + 1, '/')) {
            mode = Mode::LINE_COMMENT;
            continue;
        } else if (c == '/' && at(i + 1, '*')) {
            mode = Mode::BLOCK_COMMENT;
            ++i;
            continue;
        } else if (c == '"') {
            if (at(i + 1, '"') && at(i + 2, '"')) {
                mode = Mode::VERBATIM;
                i += 2;
            } else {
                mode = Mode::STRING;
            }
            continue;
        } else if (c == '\'') {
            mode = Mode::CHARACTER;
            continue;
        } else if (c == '@' && at(i + 1, '"')) {
            ++i;
            c = kTemplate;
        } else if (c == ')' || c == ']' || c == '}') {
            // A stray closer is the parser's to report; it closes nothing here.
            if (!open.empty()) open.pop_back();
            continue;
        } else if (c != '(' && c != '[' && c != '{') {
            continue;
        }

        open.push_back(c);
        if (open.size() > size_t(kMaxBracketNesting)) {
            fault.found = true;
            fault.line = line;
            fault.column = int(i - line_start) + 1;
            return fault;
        }
    }
    return fault;
}

Fault place_of(const char *text, size_t offset) noexcept {
    Fault where{true, 1, 1};
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++where.line;
            where.column = 1;
        } else {
            ++where.column;
        }
    }
    return where;
}

char *utf8_with_replacements(const char *text, size_t length) noexcept {
    char *copy = static_cast<char *>(g_malloc(length + 1));
    size_t i = 0;
    while (i < length) {
        const gchar *end = nullptr;
        if (g_utf8_validate(text + i, gssize(length - i), &end)) {
            memcpy(copy + i, text + i, length - i);
            break;
        }
        size_t good = size_t(end - (text + i));
        memcpy(copy + i, text + i, good);
        i += good;
        copy[i++] = '?';
    }
    copy[length] = '\0';
    return copy;
}

// --- the tree depth check --------------------------------------------------------------

namespace {

struct DepthWalker {
    ValaCodeVisitor parent_instance;
    int depth;
    ValaCodeNode *too_deep;  // borrowed: the first node past the limit
};

struct DepthWalkerClass {
    ValaCodeVisitorClass parent_class;
};

void walk_node(ValaCodeVisitor *base, gpointer node) noexcept {
    auto *self = reinterpret_cast<DepthWalker *>(base);
    if (self->too_deep) return;
    if (self->depth >= kMaxTreeDepth) {
        self->too_deep = static_cast<ValaCodeNode *>(node);
        return;
    }
    ++self->depth;
    vala_code_node_accept_children(static_cast<ValaCodeNode *>(node), base);
    --self->depth;
}

void walk_source_file(ValaCodeVisitor *base, ValaSourceFile *file) noexcept {
    vala_source_file_accept_children(file, base);
}

// An expression's accept calls both its own visit and visit_expression; only the first
// descends.
void walk_nothing(ValaCodeVisitor *, gpointer) noexcept {}

struct DepthWalkerFrame {
    using Instance = DepthWalker;
    using Class = DepthWalkerClass;
    using Private = void;
    using ParentInstance = ValaCodeVisitor;
    using ParentClass = ValaCodeVisitorClass;
    static constexpr const char *type_name = "SorvaneDepthWalker";
    static GType parent_type() noexcept { return VALA_TYPE_CODE_VISITOR; }

    static void class_init(DepthWalkerClass *klass) noexcept {
        auto *visitor = &klass->parent_class;
        // Every visit slot takes (visitor, node) and every node descends the same way,
        // so one function serves them all. The slots run without a gap from
        // visit_namespace to visit_end_full_expression.
        using Slot = void (*)(ValaCodeVisitor *, gpointer);
        static_assert(sizeof(Slot) == sizeof(visitor->visit_namespace));
        auto *first = reinterpret_cast<Slot *>(&visitor->visit_namespace);
        auto *last = reinterpret_cast<Slot *>(&visitor->visit_end_full_expression);
        for (Slot *slot = first; slot <= last; ++slot) *slot = walk_node;
        visitor->visit_source_file = walk_source_file;
        visitor->visit_expression = reinterpret_cast<decltype(visitor->visit_expression)>(walk_nothing);
        visitor->visit_end_full_expression =
            reinterpret_cast<decltype(visitor->visit_end_full_expression)>(walk_nothing);
    }
};

using WalkerFrame = DerivedFrame<DepthWalkerFrame>;

} // namespace

Fault check_tree_depth(ValaCodeContext *context) noexcept {
    Fault fault;
    auto *walker = reinterpret_cast<DepthWalker *>(vala_code_visitor_construct(WalkerFrame::type()));
    walker->depth = 0;
    walker->too_deep = nullptr;
    for (ValaSourceFile *file : view<ValaSourceFile>(vala_code_context_get_source_files(context))) {
        vala_source_file_accept(file, &walker->parent_instance);
        if (walker->too_deep) break;
    }
    if (walker->too_deep) {
        fault.found = true;
        if (ValaSourceReference *sr = vala_code_node_get_source_reference(walker->too_deep)) {
            ValaSourceLocation begin;
            vala_source_reference_get_begin(sr, &begin);
            fault.line = begin.line;
            fault.column = begin.column;
        }
    }
    vala_code_visitor_unref(walker);
    return fault;
}

// --- the loop guard --------------------------------------------------------------------

namespace {
thread_local LoopGuard *armed = nullptr;
} // namespace

void arm(LoopGuard *guard) noexcept { armed = guard; }

namespace {

[[noreturn]] void trip(LoopGuard *guard) noexcept {
    armed = nullptr;
    // The callers' values in callee-saved registers go to this frame, so that the kept
    // stack holds them too (the jump restores the registers of the setjmp).
    __builtin_unwind_init();
    char here;
    guard->stack_low = &here;
    std::longjmp(guard->exit, 1);
}

} // namespace

void note_error(ValaSourceReference *source) noexcept {
    LoopGuard *guard = armed;
    if (!guard) return;
    int line = 0, column = 0;
    if (source) {
        ValaSourceLocation begin;
        vala_source_reference_get_begin(source, &begin);
        line = begin.line;
        column = begin.column;
    }
    if (line == guard->line && column == guard->column) {
        ++guard->repeats;
    } else {
        guard->line = line;
        guard->column = column;
        guard->repeats = 1;
    }
    if (++guard->total >= guard->error_limit || guard->repeats >= kMaxRepeatedErrors) trip(guard);
}

void note_token() noexcept {
    LoopGuard *guard = armed;
    if (guard && ++guard->tokens >= guard->token_limit) trip(guard);
}

} // namespace sorvane::parser_limits

// libvala's scanners, seen from its parsers: every token they read passes here first.
// libvala calls them through its procedure linkage table, so these definitions, found
// first, stand in for the library's own, which they call.
extern "C" {

[[gnu::visibility("default")]] ValaTokenType vala_scanner_read_token(ValaScanner *self,
                                                                      ValaSourceLocation *begin,
                                                                      ValaSourceLocation *end) {
    using Real = ValaTokenType (*)(ValaScanner *, ValaSourceLocation *, ValaSourceLocation *);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "vala_scanner_read_token"));
    sorvane::parser_limits::note_token();
    return real(self, begin, end);
}

[[gnu::visibility("default")]] ValaGenieTokenType vala_genie_scanner_read_token(
    ValaGenieScanner *self, ValaSourceLocation *begin, ValaSourceLocation *end) {
    using Real = ValaGenieTokenType (*)(ValaGenieScanner *, ValaSourceLocation *, ValaSourceLocation *);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "vala_genie_scanner_read_token"));
    sorvane::parser_limits::note_token();
    return real(self, begin, end);
}

} // extern "C"

namespace sorvane::parser_limits {

// --- the large-stack thread ------------------------------------------------------------

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kSanitizerFactor = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr size_t kSanitizerFactor = 4;
#else
constexpr size_t kSanitizerFactor = 1;
#endif
#else
constexpr size_t kSanitizerFactor = 1;
#endif

// Measured on libvala 0.56: the deepest recursion a byte of input can buy without a
// bracket (a prefix operator, an unbraced if) costs well under 1 KiB of stack; brackets
// are capped by the scan. Four times that per byte leaves room for the rest.
constexpr size_t kStackPerByte = 4096 * kSanitizerFactor;
constexpr size_t kStackBase = size_t(64) << 20;
constexpr size_t kStackFloor = size_t(8) << 20;
constexpr size_t kStackCap = sizeof(void *) >= 8 ? size_t(1) << 40 : size_t(1) << 30;

size_t stack_size_for(size_t input_length) noexcept {
    if (input_length > (kStackCap - kStackBase) / kStackPerByte) return kStackCap;
    return kStackBase + input_length * kStackPerByte;
}

struct Job {
    std::function<void()> work;
    const void *keep_from = nullptr;
};

thread_local Job *running = nullptr;

void *run(void *data) noexcept {
    auto *job = static_cast<Job *>(data);
    running = job;
    job->work();
    running = nullptr;
    return nullptr;
}

} // namespace

void keep_abandoned_frames(const void *low) noexcept {
    if (running && low) running->keep_from = low;
}

struct LargeStackRun::Thread {
    Job job;
    pthread_t thread;
    void *stack;
    size_t size;
};

LargeStackRun::LargeStackRun(size_t input_length, std::function<void()> work) noexcept {
    size_t page = size_t(sysconf(_SC_PAGESIZE));
    size_t size = (stack_size_for(input_length) + page - 1) / page * page;
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_NORESERVE
    // Reserve address space only; the pages the parse touches are all it costs.
    flags |= MAP_NORESERVE;
#endif
#ifdef MAP_STACK
    flags |= MAP_STACK;
#endif
    void *stack = MAP_FAILED;
    while (size >= kStackFloor) {
        stack = mmap(nullptr, size, PROT_READ | PROT_WRITE, flags, -1, 0);
        if (stack != MAP_FAILED) break;
        size /= 2;
    }
    if (stack != MAP_FAILED) {
        // A guard page at the low end: an overflow faults instead of writing below.
        mprotect(stack, page, PROT_NONE);
        thread_.reset(new Thread{{std::move(work)}, {}, stack, size});
        pthread_attr_t attr;
        bool started = false;
        if (pthread_attr_init(&attr) == 0) {
            started = pthread_attr_setstack(&attr, stack, size) == 0 &&
                      pthread_create(&thread_->thread, &attr, run, &thread_->job) == 0;
            pthread_attr_destroy(&attr);
        }
        if (started) return;
        work = std::move(thread_->job.work);
        thread_.reset();
        munmap(stack, size);
    }
    // No thread to be had: the bracket scan still protects this stack from the common
    // forms of deep nesting.
    g_warning("parser-limits:%d: no thread with a large stack for the parser; parsing on the "
              "caller's thread", __LINE__);
    work();
}

void LargeStackRun::wait() noexcept {
    if (!thread_) return;
    pthread_join(thread_->thread, nullptr);
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    void *stack = thread_->stack;
    const size_t size = thread_->size;
    const void *keep_from = thread_->job.keep_from;
    thread_.reset();
    if (!keep_from) {
        munmap(stack, size);
        return;
    }
    // Frames abandoned by a tripped loop guard hold the last pointers to what libvala had
    // built: the pages from there to the top stay, and the rest of the reservation goes.
    auto low = reinterpret_cast<uintptr_t>(keep_from) / page * page;
    auto base = reinterpret_cast<uintptr_t>(stack);
    if (low > base + page && low < base + size) munmap(stack, low - page - base);
    else low = base;
#if SORVANE_HAVE_LSAN
    __lsan_register_root_region(reinterpret_cast<void *>(low), base + size - low);
#endif
}

LargeStackRun::~LargeStackRun() { wait(); }

void run_on_large_stack(size_t input_length, const std::function<void()> &work) noexcept {
    LargeStackRun(input_length, work).wait();
}

} // namespace sorvane::parser_limits
