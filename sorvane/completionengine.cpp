// The completion engine: the source queue, the parser thread, the hand-off of parse
// results to the main loop, and the merge-and-resolve pipeline that brings each result
// into the code DOM.
//
// Two threads meet here. The main loop owns the code DOM and everything that touches
// it; the parser thread only parses private copies of the queued items. They share the
// source queue (under source_queue_mutex), the result queue (under its own lock, which
// also guards idle_id and the destroying flag), and three atomics: the parser stamp,
// the size of the batch being parsed, and the stop flag. The two locks are never held
// together.
#include "sorvane.h"


#include <atomic>
#include <condition_variable>
#include <deque>
#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#ifdef __linux__
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "private/astmerger.hpp"
#include "private/parser.hpp"
#include "private/reaper.hpp"
#include "private/slices.hpp"
#include "private/sourcefile.hpp"
#include "private/symbolresolver.hpp"
#include "private/treetrim.hpp"
#include "private/unseen-lock.hpp"
#include "private/check.hpp"
#include "private/list.hpp"
#include "private/object.hpp"
#include "private/ref.hpp"
#include "private/sourcefile.hpp"


using namespace sorvane;

namespace {
// Main-loop priority of the results handler and of the pipeline's completions: below
// the editor's own idle work (G_PRIORITY_DEFAULT_IDLE is 200).
constexpr int kLowPriority = 300;
constexpr guint kFirstResultDelayMs = 250;
// Each waiting result holds its whole syntax tree: the parser thread waits while this
// many are pending, or while the pending results were parsed from this much text, so
// that a large project's trees are not all in memory at once. The main loop's work per
// file and the parse per file vary apart (a file the loop merges in no time can take
// long to parse, and the reverse): with a shorter queue the loop sat waiting for the
// thread after a run of cheap merges while the thread had waited, just before, for room.
// The text bound keeps a queue of large binding files short: a tree takes some tens of
// times its text.
constexpr std::size_t kMaxPendingResults = 32;
constexpr std::size_t kMaxPendingBytes = std::size_t(256) << 10;
// While the first result of a run waits out its delay the main loop takes none, and a
// thread held to the limits above would sit idle for most of that delay: until the loop
// takes its first result the thread may parse this far ahead, which banks what the first
// quarter second can parse. The bank is worked off before the limits above hold again:
// were the thread held to them at the first take, it would sit idle while the loop
// merged all but the last few banked results, and the loop would then wait for it.
// What the bank costs follows its text more than its count: the allocator keeps the
// memory of the trees for later trees, and the model grows beside it. A project of
// ordinary files reaches the text bound before the count (behind the glib bindings,
// vala-compiler's first 1 MiB is 78 files); held to 64 results, vala-compiler's load was
// 5-10 % longer and valadoc's 25-30 %. With their unread statements trimmed (see
// trim_unread_statements) 1 MiB of banked trees leaves vala-compiler's peak resident size
// where 64 whole trees left it; a bank of 1.5 MiB added 10-20 MiB once it filled. The
// count still bounds a project of tiny files, whose every result costs some tens of KiB
// of its own.
constexpr std::size_t kMaxPendingBeforeFirstTake = 256;
constexpr std::size_t kMaxPendingBytesBeforeFirstTake = std::size_t(1) << 20;
} // namespace

struct _SorvaneCompletionEnginePrivate {
    Ref<ValaList> vapidirs;
    Ref<ValaList> source_queue;  // private copies; guarded by source_queue_mutex
    std::mutex source_queue_mutex;
    bool begin_parse_event_fired = false;
    GThread *parser_thread = nullptr;  // joined at the next start or at destruction
    std::atomic<int> parser_stamp{0};
    std::atomic<int> current_parsing_total_file_count{0};
    bool glib_init = false;  // guarded by source_queue_mutex
    bool is_parsing = false;
    Ref<SorvaneCodeDom> codedom;
    // The asynchronous result queue: a FIFO with its own lock, which also guards
    // idle_id and destroying. A standard mutex rather than GLib's, so that the thread
    // checkers see the hand-over.
    struct Pending {
        Ref<SorvaneParseResult> result;
        TextPrint print;       // of the text on disk it was parsed from
        guint64 sequence;      // see queue_sequence below
        std::size_t bytes;     // the length of the text it was parsed from
    };
    struct ResultQueue {
        std::mutex lock;
        std::deque<Pending> items;
        std::size_t bytes = 0;  // of all the items
        // Signalled when a result is taken and when destruction begins.
        std::condition_variable room;
    } parse_result_list;
    guint idle_id = 0;
    // Set when the first result's delayed handler is scheduled, cleared when the loop
    // has taken results until fewer are pending than kMaxPendingResults and
    // kMaxPendingBytes allow: until then the thread parses ahead to the limits of
    // kMaxPendingBeforeFirstTake. Guarded by the result queue's lock.
    bool banking = false;

    // The parser thread's stop flag: true while the engine holds its code DOM. The
    // thread never reads the code DOM itself, only this.
    std::atomic<bool> holds_codedom{false};
    // Set under the result queue's lock when destruction begins: from then on no
    // thread schedules a results handler for this engine.
    bool destroying = false;
    // A caller's removal of a path outdates what of it was queued before: each queued
    // entry gets the next number of the sequence (kept by entry, never by path), the removal
    // notes the last number given, and a result of that path from an entry no later than
    // it is dropped, not merged (a file deleted on disk would otherwise come back with its
    // last parse). Guarded by source_queue_mutex.
    guint64 queue_sequence = 0;
    std::unordered_map<SorvaneSourceItem *, guint64> sequence_of;
    std::unordered_map<std::string, guint64> removed_after;
    // The paths the parser threads have parsed, read and written by the parser thread
    // alone (one runs at a time, each joined before the next starts). A path's first
    // result can only be merged, so the statements the merger never reads may go from
    // its tree before it waits in the queue; a later one may be kept or found unchanged,
    // and the plug-in then sees its tree with "file-parsed" as the parser left it.
    std::unordered_set<std::string> parsed_paths;
    // The opt-in switch for what the plain model leaves out (see sorvane.h); read by
    // each merge as it starts.
    bool extended_inference = false;

    // Time spent since creation, in microseconds: parsing (added by the parser threads),
    // merging and resolving (on the main loop).
    std::atomic<gint64> parse_usec{0};
    gint64 merge_usec = 0;
    gint64 resolve_usec = 0;
};

namespace {

void remove_source(SorvaneCompletionEngine *self, const gchar *source_path) noexcept;
Ref<SorvaneSourceFile> detach_source(SorvaneCompletionEngine *self, const gchar *source_path) noexcept;

enum { PROP_0, PROP_IS_PARSING, PROP_CODEDOM, PROP_EXTENDED_INFERENCE, N_PROPS };
enum { SIGNAL_BEGIN_PARSING, SIGNAL_END_PARSING, SIGNAL_FILE_REMOVED, SIGNAL_FILE_PARSED, N_SIGNALS };
guint signals[N_SIGNALS];

// The signals that carry a string need marshallers of their own: GLib's generic one
// goes through libffi, which cannot pass the parse result (a ValaReport, a fundamental
// type of libvala's own).
void marshal_VOID__OBJECT_STRING(GClosure *closure, GValue *, guint n_param_values,
                                 const GValue *param_values, gpointer, gpointer marshal_data) noexcept {
    using Callback = void (*)(gpointer data1, gpointer arg1, const char *arg2, gpointer data2);
    g_return_if_fail(n_param_values == 3);
    gpointer data1 = g_value_peek_pointer(param_values + 0);
    gpointer data2 = closure->data;
    if (G_CCLOSURE_SWAP_DATA(closure)) std::swap(data1, data2);
    auto callback = reinterpret_cast<Callback>(
        marshal_data ? marshal_data : reinterpret_cast<GCClosure *>(closure)->callback);
    callback(data1, g_value_get_object(param_values + 1), g_value_get_string(param_values + 2), data2);
}

void marshal_VOID__OBJECT_STRING_REPORT(GClosure *closure, GValue *, guint n_param_values,
                                        const GValue *param_values, gpointer,
                                        gpointer marshal_data) noexcept {
    using Callback = void (*)(gpointer data1, gpointer arg1, const char *arg2, gpointer arg3,
                              gpointer data2);
    g_return_if_fail(n_param_values == 4);
    gpointer data1 = g_value_peek_pointer(param_values + 0);
    gpointer data2 = closure->data;
    if (G_CCLOSURE_SWAP_DATA(closure)) std::swap(data1, data2);
    auto callback = reinterpret_cast<Callback>(
        marshal_data ? marshal_data : reinterpret_cast<GCClosure *>(closure)->callback);
    callback(data1, g_value_get_object(param_values + 1), g_value_get_string(param_values + 2),
             vala_value_get_report(param_values + 3), data2);
}

void get_property(GObject *object, guint prop_id, GValue *value, GParamSpec *pspec) noexcept;
void set_property(GObject *object, guint prop_id, const GValue *value, GParamSpec *pspec) noexcept;

struct EngineFrame {
    using Instance = SorvaneCompletionEngine;
    using Class = SorvaneCompletionEngineClass;
    using Private = SorvaneCompletionEnginePrivate;
    static constexpr const char *type_name = "SorvaneCompletionEngine";
    static GType parent_type() noexcept { return G_TYPE_OBJECT; }
    static void class_init(Class *klass) noexcept;
    static void finalize(Instance *self) noexcept;
};

using Frame = ObjectFrame<EngineFrame>;

void EngineFrame::class_init(Class *klass) noexcept {
    auto *object_class = G_OBJECT_CLASS(klass);
    object_class->get_property = get_property;
    object_class->set_property = set_property;
    GParamSpec *specs[N_PROPS] = {
        nullptr,
        props::boolean("is-parsing", false),
        props::fundamental("codedom", sorvane_param_spec_code_dom, SORVANE_TYPE_CODE_DOM, false),
        g_param_spec_boolean("extended-inference", "extended-inference", "extended-inference",
                             FALSE,
                             static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS |
                                                      G_PARAM_EXPLICIT_NOTIFY)),
    };
    g_object_class_install_properties(object_class, N_PROPS, specs);

    GType type = G_TYPE_FROM_CLASS(klass);
    GType engine = SORVANE_TYPE_COMPLETION_ENGINE;
    signals[SIGNAL_BEGIN_PARSING] =
        g_signal_new("begin_parsing", type, G_SIGNAL_RUN_LAST, 0, nullptr, nullptr,
                     g_cclosure_marshal_VOID__OBJECT, G_TYPE_NONE, 1, engine);
    signals[SIGNAL_END_PARSING] =
        g_signal_new("end_parsing", type, G_SIGNAL_RUN_LAST, 0, nullptr, nullptr,
                     g_cclosure_marshal_VOID__OBJECT, G_TYPE_NONE, 1, engine);
    signals[SIGNAL_FILE_REMOVED] =
        g_signal_new("file_removed", type, G_SIGNAL_RUN_LAST, 0, nullptr, nullptr,
                     marshal_VOID__OBJECT_STRING, G_TYPE_NONE, 2, engine, G_TYPE_STRING);
    signals[SIGNAL_FILE_PARSED] = g_signal_new(
        "file_parsed", type, G_SIGNAL_RUN_LAST, 0, nullptr, nullptr,
        marshal_VOID__OBJECT_STRING_REPORT, G_TYPE_NONE, 3, engine, G_TYPE_STRING,
        SORVANE_TYPE_PARSE_RESULT);
}

void get_property(GObject *object, guint prop_id, GValue *value, GParamSpec *pspec) noexcept {
    auto *self = reinterpret_cast<SorvaneCompletionEngine *>(object);
    switch (prop_id) {
    case PROP_IS_PARSING:
        g_value_set_boolean(value, sorvane_completion_engine_get_is_parsing(self));
        break;
    case PROP_CODEDOM:
        sorvane_value_set_code_dom(value, sorvane_completion_engine_get_codedom(self));
        break;
    case PROP_EXTENDED_INFERENCE:
        g_value_set_boolean(value, self->priv->extended_inference);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
        break;
    }
}

void set_property(GObject *object, guint prop_id, const GValue *value, GParamSpec *pspec) noexcept {
    auto *self = reinterpret_cast<SorvaneCompletionEngine *>(object);
    switch (prop_id) {
    case PROP_EXTENDED_INFERENCE:
        sorvane_completion_engine_set_extended_inference(self, g_value_get_boolean(value));
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
        break;
    }
}

struct TimerDeleter {
    void operator()(GTimer *timer) const noexcept { g_timer_destroy(timer); }
};
using Timer = std::unique_ptr<GTimer, TimerDeleter>;

double seconds(const Timer &timer) noexcept { return g_timer_elapsed(timer.get(), nullptr); }

Timer start_timer() noexcept { return Timer(g_timer_new()); }

// --- libvala's lazily created statics ------------------------------------------------

// libvala creates a few process-wide empty lists on first use (the type-argument list
// of a data type without arguments, the type-parameter list of each grammar's parser).
// Two threads reaching them first at the same time would race, so the main thread
// creates them once before any parser thread runs.
void warm_libvala() noexcept {
    static gsize once = 0;
    if (!g_once_init_enter(&once)) return;
    struct Snippet {
        const char *path, *text;
    };
    static const Snippet snippets[] = {
        {"warm-up.vala", "class Warm<T> : Object { T f; void m () { Warm<int> w = null; } }\n"},
        {"warm-up.gs", "class Warm : Object\n\tdef m ()\n\t\tpass\n"},
    };
    for (const Snippet &snippet : snippets) {
        auto item = adopt(sorvane_source_item_new(snippet.path, SORVANE_SOURCE_TYPE_AUTO));
        item->content = g_strdup(snippet.text);
        item->is_glib = TRUE;
        auto parser = adopt(sorvane_parser_new_with_source(item.get()));
        auto result = adopt(sorvane_parser_parse(parser.get()));
    }
    auto void_type = adopt(reinterpret_cast<ValaDataType *>(vala_void_type_new(nullptr)));
    vala_data_type_get_type_arguments(void_type.get());  // borrowed: the static itself
    // GLib creates the lock of its error-domain table on the first GError of the process
    // (safely, but with atomics ThreadSanitizer does not follow), and libvala's parser
    // raises GErrors even on valid code, as it tries alternatives: no parser thread
    // should be the first.
    g_error_free(g_error_new_literal(G_FILE_ERROR, G_FILE_ERROR_FAILED, "warm-up"));
    g_once_init_leave(&once, 1);
}

// --- the results handler ---------------------------------------------------------------

gboolean on_parse_results(gpointer data) noexcept;
void release_result(SorvaneParseResult *result) noexcept;

// Called with the result queue's lock held.
void schedule_results_handler(SorvaneCompletionEngine *self, GSource *source) noexcept {
    // The source holds no reference to the engine: destruction removes it instead (see
    // finalize), so a pending handler never keeps an engine whose owner has let go.
    g_source_set_priority(source, kLowPriority);
    g_source_set_callback(source, on_parse_results, self, nullptr);
    // Parser threads of several engines attach to the one default context.
    [[maybe_unused]] ScopeBehindUnseenLock unseen;
    self->priv->idle_id = g_source_attach(source, nullptr);
    g_source_unref(source);
}

void sorvane_completion_engine_on_begin_parsing(SorvaneCompletionEngine *self) noexcept {
    if (self->priv->is_parsing) return;
    self->priv->is_parsing = TRUE;
    g_signal_emit(self, signals[SIGNAL_BEGIN_PARSING], 0, self);
}

void sorvane_completion_engine_on_end_parsing(SorvaneCompletionEngine *self) noexcept {
    SorvaneCompletionEnginePrivate *priv = self->priv;
    // The parser is done when no thread is running or about to run (stamp 0: queueing
    // raises it before a new thread takes its batch) and the last one has finished its
    // steps (batch count 0). A thread that is still finishing schedules the handler
    // once more when it is done, so the run's end is never missed.
    bool parser_done = priv->parser_stamp.load() == 0 &&
                       priv->current_parsing_total_file_count.load() == 0;
    priv->begin_parse_event_fired = FALSE;
    // Only a run that began ends: the extra check a finishing thread schedules must
    // not announce a second end.
    if (parser_done && priv->is_parsing) {
        priv->is_parsing = FALSE;
        g_signal_emit(self, signals[SIGNAL_END_PARSING], 0, self);
    }
}

void sorvane_completion_engine_merge_and_resolve(SorvaneCompletionEngine *self,
                                                 SorvaneParseResult *result,
                                                 const TextPrint &print,
                                                 GAsyncReadyCallback callback,
                                                 gpointer user_data) noexcept;
void sorvane_completion_engine_merge_and_resolve_finish(SorvaneCompletionEngine *self,
                                                        GAsyncResult *res) noexcept;

void sorvane_completion_engine_on_merge_and_resolve_ended(GObject *source_object,
                                                          GAsyncResult *res,
                                                          gpointer user_data) noexcept {
    // user_data carries the reference the handler took for this callback.
    auto self = adopt(static_cast<SorvaneCompletionEngine *>(user_data));
    sorvane_completion_engine_merge_and_resolve_finish(self.get(), res);
    std::lock_guard<std::mutex> lock(self->priv->parse_result_list.lock);
    schedule_results_handler(self.get(), g_idle_source_new());
}

// Whether a result of `path` from the queued entry of that number was outdated by a
// removal of the path.
bool outdated_by_removal(SorvaneCompletionEnginePrivate *priv, const char *path, guint64 sequence) noexcept {
    if (!path) return false;
    std::lock_guard<std::mutex> lock(priv->source_queue_mutex);
    auto removal = priv->removed_after.find(path);
    if (removal == priv->removed_after.end()) return false;
    if (sequence <= removal->second) return true;
    // Queued again after the removal: from here on its results count.
    priv->removed_after.erase(removal);
    return false;
}

gboolean on_parse_results(gpointer data) noexcept {
    // A signal handler may drop the plug-in's last reference; the engine stays whole
    // until this run is over.
    auto self = retain(static_cast<SorvaneCompletionEngine *>(data));
    SorvaneCompletionEnginePrivate *priv = self->priv;
    Ref<SorvaneParseResult> result;
    TextPrint print;
    while (true) {
        guint64 sequence = 0;
        {
            std::lock_guard<std::mutex> lock(priv->parse_result_list.lock);
            auto &items = priv->parse_result_list.items;
            if (items.empty()) {
                priv->idle_id = 0;
                break;
            }
            result = std::move(items.front().result);
            print = items.front().print;
            sequence = items.front().sequence;
            priv->parse_result_list.bytes -= items.front().bytes;
            items.pop_front();
            if (items.size() < kMaxPendingResults &&
                priv->parse_result_list.bytes < kMaxPendingBytes)
                priv->banking = false;
        }
        priv->parse_result_list.room.notify_one();
        // A result counts as the run's beginning even when it is dropped, so that the
        // caller who queued it still sees the run end.
        if (!priv->begin_parse_event_fired) {
            priv->begin_parse_event_fired = TRUE;
            sorvane_completion_engine_on_begin_parsing(self.get());
        }
        if (!outdated_by_removal(priv, result->source_path, sequence)) break;
        sorvane_utils_trace("completionengine: engine %s: dropping source %s, removed after it was queued",
                            self->id, result->source_path);
        release_result(result.release());
    }

    if (result) {
        sorvane_completion_engine_merge_and_resolve(
            self.get(), result.get(), print,
            sorvane_completion_engine_on_merge_and_resolve_ended,
            g_object_ref(self.get()));
    } else {
        sorvane_completion_engine_on_end_parsing(self.get());
    }
    return G_SOURCE_REMOVE;
}

// --- the parser thread -----------------------------------------------------------------

void lower_thread_priority() noexcept {
#ifdef __linux__
    // Linux keeps a scheduling policy and a nice value per thread. Parsing is batch work:
    // under SCHED_BATCH the thread never preempts the editor's thread when it wakes, and
    // a nice value 3 above the process's gives it about half the editor's share of a
    // shared core. A larger nice value (10 was tried) starved the thread on a busy
    // machine, where the main loop then sat waiting for its results. Lowering one's own
    // priority never needs a privilege.
    auto tid = static_cast<id_t>(syscall(SYS_gettid));
    struct sched_param param = {};
    param.sched_priority = 0;
    sched_setscheduler(0, SCHED_BATCH, &param); // 0: the calling thread
    errno = 0;
    int nice_value = getpriority(PRIO_PROCESS, tid);
    if (errno == 0) setpriority(PRIO_PROCESS, tid, MIN(nice_value + 3, 19));
#endif
}

gpointer sorvane_completion_engine_parse_sources(gpointer data) noexcept {
    auto *self = static_cast<SorvaneCompletionEngine *>(data);
    SorvaneCompletionEnginePrivate *priv = self->priv;
    lower_thread_priority();
    auto timer = start_timer();
    sorvane_utils_trace("completionengine:256: engine %s: parser thread *** starting ***...", self->id);
    bool first_result = true;

    while (true) {
        int stamp = priv->parser_stamp.load();
        Ref<ValaList> batch;
        std::unordered_map<SorvaneSourceItem *, guint64> sequence_of;
        {
            std::lock_guard<std::mutex> lock(priv->source_queue_mutex);
            // The queue holds the engine's private copies, which nobody else can see:
            // the batch takes them over as they are.
            batch = std::move(priv->source_queue);
            priv->source_queue = adopt(new_owning_list(
                SORVANE_TYPE_SOURCE_ITEM, reinterpret_cast<GBoxedCopyFunc>(sorvane_source_item_ref),
                sorvane_source_item_unref));
            sequence_of.swap(priv->sequence_of);
            int size = list_size(batch.get());
            sorvane_utils_trace("completionengine:270: engine %s: queued %d", self->id, size);
            priv->current_parsing_total_file_count.store(size);
        }

        // Each file's tree is checked for depth while the next file is parsed; a parsed
        // file waits here for its check and hand-over.
        struct Parsed {
            Ref<SorvaneParser> parser;
            Ref<SorvaneParseResult> result;
            SorvaneSourceItem *item;
            double start;   // on the timer
            double parsed;  // the parse's own time
        };
        std::optional<Parsed> pending;
        auto hand_over = [&](Parsed &done) {
            const char *path = sorvane_source_item_get_path(done.item);
            const double checking = seconds(timer);
            parser_check_depth(done.parser.get(), done.result.get());
            // After the depth check, which leaves no tree deeper than the walk may go.
            // The exhaustive mode merges whole trees, so that its census checks this.
            if (done.result->context && !exhaustive_resolution() &&
                priv->parsed_paths.insert(path).second)
                trim_unread_statements(done.result->context);
            const double parsed = done.parsed + (seconds(timer) - checking);
            const TextPrint print = parser_text_print(done.parser.get());
            const std::size_t bytes = parser_input_length(done.parser.get());
            // The parser holds the tree too: it goes before the hand-over, so that the
            // tree's last reference is never this thread's once the main loop reads it.
            done.parser = nullptr;

            {
                std::unique_lock<std::mutex> lock(priv->parse_result_list.lock);
                auto &queue = priv->parse_result_list;
                queue.items.push_back({std::move(done.result), print, sequence_of[done.item], bytes});
                queue.bytes += bytes;
                // The first result of the thread's run waits a little; after that the
                // main loop may have caught up with the thread (see below), and a later
                // result is taken as soon as the loop is idle.
                if (priv->idle_id == 0 && !priv->destroying) {
                    schedule_results_handler(self, first_result
                                                       ? g_timeout_source_new(kFirstResultDelayMs)
                                                       : g_idle_source_new());
                    if (first_result) priv->banking = true;
                }
                first_result = false;
                // Parsing further ahead of the merges would only hold more trees.
                queue.room.wait(lock, [&] {
                    const bool early = priv->banking;
                    return priv->destroying ||
                           (queue.items.size() < (early ? kMaxPendingBeforeFirstTake
                                                        : kMaxPendingResults) &&
                            queue.bytes < (early ? kMaxPendingBytesBeforeFirstTake
                                                 : kMaxPendingBytes));
                });
            }

            // The parse time leaves out the wait for room, which is the main loop's time.
            priv->parse_usec.fetch_add(gint64(parsed * G_USEC_PER_SEC));
            sorvane_utils_trace("completionengine:292: engine %s: parsing source: %s done %g",
                                self->id, path, seconds(timer) - done.start);
        };

        for (SorvaneSourceItem *item : view<SorvaneSourceItem>(batch.get())) {
            const char *path = sorvane_source_item_get_path(item);
            // Each file's trace comes after the one before it is done, although its
            // parse starts while that one is checked.
            if (!pending)
                sorvane_utils_trace("completionengine:278: engine %s: parsing source: %s", self->id, path);
            double start = seconds(timer);
            auto parser = adopt(sorvane_parser_new_with_source(item));
            const double read = seconds(timer) - start;
            ParseRun run(parser.get());
            if (pending) {
                hand_over(*pending);
                pending.reset();
                sorvane_utils_trace("completionengine:278: engine %s: parsing source: %s", self->id, path);
            }
            auto result = adopt(run.finish());
            pending.emplace(Parsed{std::move(parser), std::move(result), item, start, read + run.seconds()});
        }
        if (pending) hand_over(*pending);
        pending.reset();
        batch = nullptr;

        if (!priv->holds_codedom.load()) break;
        if (priv->parser_stamp.compare_exchange_strong(stamp, 0)) break;
    }

    priv->current_parsing_total_file_count.store(0);
    // The results handler may have found the result queue empty while this thread was
    // still finishing; without one more look the run's "end-parsing" would never come.
    {
        std::lock_guard<std::mutex> lock(priv->parse_result_list.lock);
        if (priv->idle_id == 0 && !priv->destroying)
            schedule_results_handler(self, g_idle_source_new());
    }

    sorvane_utils_trace(
        "completionengine:311: engine %s: parser thread *** exiting *** (elapsed time parsing %g)...",
        self->id, seconds(timer));
    return nullptr;
}

void sorvane_completion_engine_create_parser_thread(SorvaneCompletionEngine *self) noexcept {
    SorvaneCompletionEnginePrivate *priv = self->priv;
    warm_libvala();
    // The thread attaches the first results handler to the default main context; the
    // context is made here, before the thread exists, rather than by whichever thread
    // gets there first.
    g_main_context_default();
    // An earlier thread has committed to exit, but may still be in its last steps.
    if (priv->parser_thread) g_thread_join(std::exchange(priv->parser_thread, nullptr));
    GError *error = nullptr;
    priv->parser_thread =
        g_thread_try_new("sorvane-parser", sorvane_completion_engine_parse_sources, self, &error);
    if (!priv->parser_thread)
        g_error("completionengine:245: %s: can't create parser thread: %s", self->id,
                error->message);
}

// --- the queue -------------------------------------------------------------------------

// Index of the queued entry with that path, or -1. Called with the queue's mutex held.
int sorvane_completion_engine_source_queue_contains(SorvaneCompletionEngine *self,
                                                    const char *path) noexcept {
    int index = 0;
    for (SorvaneSourceItem *queued : view<SorvaneSourceItem>(self->priv->source_queue.get())) {
        if (g_strcmp0(sorvane_source_item_get_path(queued), path) == 0) return index;
        ++index;
    }
    return -1;
}

ValaList *new_item_list() noexcept {
    return new_owning_list(SORVANE_TYPE_SOURCE_ITEM,
                           reinterpret_cast<GBoxedCopyFunc>(sorvane_source_item_ref),
                           sorvane_source_item_unref);
}

// --- the merge-and-resolve pipeline ----------------------------------------------------
//
// Each step is a GTask whose source object is the engine, so a running pipeline keeps
// the engine alive. GTask delivers a completion made in the iteration that started the
// step from a later iteration, at the task's priority.

GTask *new_task(SorvaneCompletionEngine *self, GAsyncReadyCallback callback, gpointer user_data,
                gpointer tag) noexcept {
    GTask *task = g_task_new(self, nullptr, callback, user_data);
    g_task_set_priority(task, kLowPriority);
    g_task_set_source_tag(task, tag);
    return task;
}

void complete(GTask *task) noexcept {
    g_task_return_boolean(task, TRUE);
    g_object_unref(task);
}

void finish(GAsyncResult *res) noexcept { g_task_propagate_boolean(G_TASK(res), nullptr); }

SorvaneCompletionEngine *task_engine(GTask *task) noexcept {
    return static_cast<SorvaneCompletionEngine *>(g_task_get_source_object(task));
}

void emit_file_parsed(SorvaneCompletionEngine *self, SorvaneParseResult *result) noexcept {
    g_signal_emit(self, signals[SIGNAL_FILE_PARSED], 0, self, result->source_path, result);
}

// Drops a reference to a result. The last one takes the result's syntax tree with it,
// and that of a large binding left unmerged (glib's, queued again unchanged) holds the
// main loop for tens of milliseconds: the reaper thread frees it, as it does a merged
// tree. Nobody else holds the result then, and nothing of the model points into a tree.
void release_result(SorvaneParseResult *result) noexcept {
    if (result->context && g_atomic_int_get(&result->parent_instance.ref_count) == 1)
        reap(vala_code_context_unref, std::exchange(result->context, nullptr));
    vala_report_unref(result);
}

void destroy_result(gpointer result) noexcept {
    release_result(static_cast<SorvaneParseResult *>(result));
}

SorvaneParseResult *task_result(GTask *task) noexcept {
    return static_cast<SorvaneParseResult *>(g_task_get_task_data(task));
}

void set_task_result(GTask *task, SorvaneParseResult *result) noexcept {
    g_task_set_task_data(task, vala_report_ref(result), destroy_result);
}

// Resolve the whole code DOM in slices: each main-loop callback does about 10 ms of the
// run and schedules the next, so a large run (a re-merged binding that thousands of
// symbols wait for) never holds the editor. The pipeline waits for the whole run, so no
// merge starts before it ends.
struct ResolveStep {
    Ref<SorvaneSymbolResolver> resolver;
    std::unique_ptr<ResolverRun> run;
    Timer timer;
};

gboolean resolve_slice(gpointer user_data) noexcept {
    auto *task = static_cast<GTask *>(user_data);
    auto *step = static_cast<ResolveStep *>(g_task_get_task_data(task));
    SliceBudget budget;
    if (!step->run->step(budget)) return G_SOURCE_CONTINUE;
    step->run = nullptr;
    step->resolver = nullptr;
    SorvaneCompletionEngine *self = task_engine(task);
    double spent = seconds(step->timer);
    self->priv->resolve_usec += gint64(spent * G_USEC_PER_SEC);
    sorvane_utils_trace("completionengine:452: engine %s: resolving ast done %g", self->id, spent);
    complete(task);
    return G_SOURCE_REMOVE;
}

void sorvane_completion_engine_resolve_codedom(SorvaneCompletionEngine *self,
                                               GAsyncReadyCallback callback,
                                               gpointer user_data) noexcept {
    GTask *task = new_task(self, callback, user_data,
                           reinterpret_cast<gpointer>(sorvane_completion_engine_resolve_codedom));
    sorvane_utils_trace("completionengine:446: engine %s: resolving ast", self->id);
    auto *step = new ResolveStep();
    g_task_set_task_data(task, step, [](gpointer p) { delete static_cast<ResolveStep *>(p); });
    step->timer = start_timer();
    step->resolver = adopt(sorvane_symbol_resolver_new());
    step->run = symbol_resolver_start(step->resolver.get(), self->priv->codedom.get());
    // The first slice runs here, in the iteration that started the step, as the whole
    // run did before; the completion still comes in a later iteration.
    if (resolve_slice(task) == G_SOURCE_REMOVE) return;
    GSource *idle = g_idle_source_new();
    g_source_set_priority(idle, kLowPriority);
    g_source_set_callback(idle, resolve_slice, task, nullptr);
    g_source_attach(idle, nullptr);
    g_source_unref(idle);
}

struct MergeStep {
    Ref<SorvaneParseResult> result;
    Ref<SorvaneAstMerger> merger;
    Timer timer;
    double removal_start = 0;
    double merge_start = 0;
    Ref<SorvaneSourceFile> removed;  // the previous version, while its symbols leave
    ValaSourceFile *source = nullptr;  // borrowed from the result's context
    TextPrint print;                   // of the text on disk the result was parsed from
    bool extended_inference = false;   // as the merger was told
};

void on_ast_merged(GObject *, GAsyncResult *res, gpointer user_data) noexcept {
    auto *task = static_cast<GTask *>(user_data);
    auto *step = static_cast<MergeStep *>(g_task_get_task_data(task));
    SorvaneCompletionEngine *self = task_engine(task);
    SorvaneParseResult *result = step->result.get();
    sorvane_ast_merger_merge_vala_context_finish(step->merger.get(), res);
    // The new version records what it was made from, for the next result of its path.
    if (step->print.known) {
        auto merged = adopt(sorvane_code_dom_lookup_source_file(self->priv->codedom.get(),
                                                                result->source_path));
        if (merged) source_file_set_disk_origin(merged.get(), step->print, step->extended_inference);
    }
    // The syntax tree is no longer needed once it is in the code DOM. Its last
    // reference may be this one: the reaper thread frees it, as it does the merger's.
    if (ValaCodeContext *context = std::exchange(result->context, nullptr))
        reap(vala_code_context_unref, context);
    step->merger = nullptr;
    double spent = seconds(step->timer) - step->merge_start;
    self->priv->merge_usec += gint64(spent * G_USEC_PER_SEC);
    sorvane_utils_trace("completionengine:435: engine %s: merging source %s done %g %s", self->id,
                        result->source_path, spent, spent > 0.7 ? " <== Warning" : "");
    complete(task);
}

void start_merge(GTask *task) noexcept {
    auto *step = static_cast<MergeStep *>(g_task_get_task_data(task));
    SorvaneCompletionEngine *self = task_engine(task);
    SorvaneParseResult *result = step->result.get();
    sorvane_utils_trace("completionengine:427: engine %s: merging source %s", self->id,
                        result->source_path);
    step->merge_start = seconds(step->timer);
    if (!step->merger) {  // the merger refused its code DOM and has said why
        complete(task);
        return;
    }
    sorvane_ast_merger_merge_vala_context(step->merger.get(), step->source, result->context,
                                          result->is_glib, result->is_edited, on_ast_merged, task);
}

// The previous version's symbols leave the model in slices; the merge of the new one
// starts once they are all gone, as it would after a removal in one piece.
gboolean removal_slice(gpointer user_data) noexcept {
    auto *task = static_cast<GTask *>(user_data);
    auto *step = static_cast<MergeStep *>(g_task_get_task_data(task));
    {
        SliceBudget budget;
        // As in remove_source: other files' lists are closed up once per slice, before
        // the editor sees them again.
        BulkRemovalScope removals;
        if (!source_file_teardown_step(step->removed.get(), budget)) return G_SOURCE_CONTINUE;
        step->removed = nullptr;
    }
    SorvaneCompletionEngine *self = task_engine(task);
    sorvane_utils_trace("completionengine:423: engine %s: removing source (%p) %s done %g",
                        self->id, static_cast<void *>(step->result.get()),
                        step->result->source_path, seconds(step->timer) - step->removal_start);
    start_merge(task);
    return G_SOURCE_REMOVE;
}

void sorvane_completion_engine_merge_vala_source(SorvaneCompletionEngine *self, ValaSourceFile *s,
                                                 SorvaneParseResult *result, gboolean source_exists,
                                                 const TextPrint &print,
                                                 GAsyncReadyCallback callback,
                                                 gpointer user_data) noexcept {
    GTask *task = new_task(self, callback, user_data,
                           reinterpret_cast<gpointer>(sorvane_completion_engine_merge_vala_source));
    auto *step = new MergeStep();
    g_task_set_task_data(task, step, [](gpointer p) { delete static_cast<MergeStep *>(p); });
    step->result = retain(result);
    step->source = s;
    step->timer = start_timer();
    step->merger = adopt(sorvane_ast_merger_new(self->priv->codedom.get()));
    step->extended_inference = self->priv->extended_inference;
    if (step->merger) ast_merger_set_extended_inference(step->merger.get(), step->extended_inference);
    // A buffer's text is not the file's: its version records no print.
    if (!result->is_edited) step->print = print;

    if (source_exists) {
        sorvane_utils_trace("completionengine:418: engine %s: removing source (%p) %s", self->id,
                            static_cast<void *>(result), result->source_path);
        step->removal_start = seconds(step->timer);
        Ref<SorvaneSourceFile> removed = detach_source(self, result->source_path);
        // Held by nobody else, the old file is taken down here, in slices; a file someone
        // still holds goes when they let go, as any file does.
        if (removed && g_atomic_int_get(&removed->ref_count) == 1) {
            step->removed = std::move(removed);
            if (removal_slice(task) == G_SOURCE_REMOVE) return;
            GSource *idle = g_idle_source_new();
            g_source_set_priority(idle, kLowPriority);
            g_source_set_callback(idle, removal_slice, task, nullptr);
            g_source_attach(idle, nullptr);
            g_source_unref(idle);
            return;
        }
        {
            BulkRemovalScope removals;
            removed = nullptr;
        }
        sorvane_utils_trace("completionengine:423: engine %s: removing source (%p) %s done %g",
                            self->id, static_cast<void *>(result), result->source_path,
                            seconds(step->timer) - step->removal_start);
    }
    start_merge(task);
}

void on_resolved(GObject *, GAsyncResult *res, gpointer user_data) noexcept {
    finish(res);
    complete(static_cast<GTask *>(user_data));
}

gboolean start_resolving(gpointer user_data) noexcept {
    auto *task = static_cast<GTask *>(user_data);
    sorvane_completion_engine_resolve_codedom(task_engine(task), on_resolved, task);
    return G_SOURCE_REMOVE;
}

void on_source_merged(GObject *, GAsyncResult *res, gpointer user_data) noexcept {
    finish(res);
    // The merge completes inside the merger's last slice; resolving the whole code DOM
    // in that same callback would hold the main loop for both. It starts in an
    // iteration of its own.
    GSource *idle = g_idle_source_new();
    g_source_set_priority(idle, kLowPriority);
    g_source_set_callback(idle, start_resolving, user_data, nullptr);
    g_source_attach(idle, nullptr);
    g_source_unref(idle);
}

void sorvane_completion_engine_perform_merge_and_resolve(SorvaneCompletionEngine *self,
                                                         ValaSourceFile *s,
                                                         SorvaneParseResult *result,
                                                         gboolean source_exists,
                                                         const TextPrint &print,
                                                         GAsyncReadyCallback callback,
                                                         gpointer user_data) noexcept {
    GTask *task = new_task(
        self, callback, user_data,
        reinterpret_cast<gpointer>(sorvane_completion_engine_perform_merge_and_resolve));
    sorvane_completion_engine_merge_vala_source(self, s, result, source_exists, print,
                                                on_source_merged, task);
}

void on_performed(GObject *, GAsyncResult *res, gpointer user_data) noexcept {
    auto *task = static_cast<GTask *>(user_data);
    finish(res);
    emit_file_parsed(task_engine(task), task_result(task));
    complete(task);
}

ValaSourceFile *find_source(SorvaneParseResult *result) noexcept {
    if (!result->context || !result->source_path) return nullptr;
    for (ValaSourceFile *file : view<ValaSourceFile>(vala_code_context_get_source_files(result->context)))
        if (g_strcmp0(vala_source_file_get_filename(file), result->source_path) == 0) return file;
    return nullptr;
}

void sorvane_completion_engine_merge_and_resolve(SorvaneCompletionEngine *self,
                                                 SorvaneParseResult *result,
                                                 const TextPrint &print,
                                                 GAsyncReadyCallback callback,
                                                 gpointer user_data) noexcept {
    SorvaneCompletionEnginePrivate *priv = self->priv;
    GTask *task = new_task(self, callback, user_data,
                           reinterpret_cast<gpointer>(sorvane_completion_engine_merge_and_resolve));
    set_task_result(task, result);
    sorvane_utils_trace("completionengine:370: engine %s: async merge and resolve: %s", self->id,
                        result->source_path);

    ValaSourceFile *s = find_source(result);
    if (!s) {
        complete(task);
        return;
    }
    auto existing = adopt(sorvane_code_dom_lookup_source_file(priv->codedom.get(), result->source_path));
    bool source_exists = bool(existing);
    bool need_update = true;
    if (source_exists && result->is_edited && list_size(result->errors) > 0) {
        sorvane_utils_trace("completionengine:392: engine %s: source (live buffer) with errors "
                            "mantaining the previous parsing: %s",
                            self->id, result->source_path);
        need_update = false;
    } else if (source_exists && !result->is_edited) {
        // A time that moved since the version was merged means a new version. The time
        // alone cannot say the rest: the queueing's check has already taken in the time
        // of a file it found changed, and a file queued again before its first result
        // was merged (as the implicit glib packages are when a project lists them too)
        // was never seen with the old one. So a result is merged unless the version in
        // the model came from this very text, with the switch as it is now: merged again,
        // that version would only be torn down and built the same.
        bool time_changed = sorvane_source_file_update_last_modification_time(existing.get());
        need_update = time_changed ||
                      !source_file_merged_from(existing.get(), print, priv->extended_inference);
    }
    // The removal in merge_vala_source must be able to destroy the old file.
    existing = nullptr;

    if (need_update) {
        sorvane_completion_engine_perform_merge_and_resolve(self, s, result, source_exists, print,
                                                            on_performed, task);
        return;
    }
    emit_file_parsed(self, result);
    complete(task);
}

void sorvane_completion_engine_merge_and_resolve_finish(SorvaneCompletionEngine *,
                                                        GAsyncResult *res) noexcept {
    finish(res);
}

// --- destruction -----------------------------------------------------------------------

void EngineFrame::finalize(SorvaneCompletionEngine *self) noexcept {
    SorvaneCompletionEnginePrivate *priv = self->priv;
    sorvane_utils_trace("completionengine:68: Completion %s destroy", self->id);

    // From here on the parser thread schedules nothing for this engine; whatever it
    // still pushes is released with the result queue below.
    {
        std::lock_guard<std::mutex> lock(priv->parse_result_list.lock);
        priv->destroying = true;
    }
    // A parser thread waiting for room in the result queue goes on (and ends).
    priv->parse_result_list.room.notify_all();

    // Dropping the code DOM is the parser thread's stop request.
    priv->holds_codedom.store(false);
    priv->codedom = nullptr;

    if (priv->parser_stamp.load() != 0)
        sorvane_utils_trace("completionengine:73: join the parser thread before exit");
    // A thread that has committed to exit (stamp 0) may still be in its last steps,
    // which read this engine: join whatever handle is held.
    if (priv->parser_thread) g_thread_join(std::exchange(priv->parser_thread, nullptr));

    guint idle_id;
    {
        std::lock_guard<std::mutex> lock(priv->parse_result_list.lock);
        idle_id = std::exchange(priv->idle_id, 0);
    }
    if (idle_id != 0) {
        // The handler's source may already be gone (its last run popped a result and
        // the pipeline has not scheduled the next); only a live one is removed.
        if (GSource *source = g_main_context_find_source_by_id(nullptr, idle_id))
            g_source_destroy(source);
    }

    sorvane_utils_trace("completionengine:81: Completion %s destroyed", self->id);
    g_free(std::exchange(self->id, nullptr));
}

} // namespace

// --- the C interface -------------------------------------------------------------------

GType sorvane_completion_engine_get_type(void) { return Frame::type(); }

SorvaneCompletionEngine *sorvane_completion_engine_construct(GType object_type, const gchar *id) {
    SorvaneCompletionEngine *self = Frame::create(object_type);
    SorvaneCompletionEnginePrivate *priv = self->priv;
    self->id = g_strdup(id ? id : "");
    priv->vapidirs = adopt(new_string_list());
    priv->source_queue = adopt(new_item_list());
    priv->codedom = adopt(sorvane_code_dom_new());
    priv->holds_codedom.store(true);
    return self;
}

SorvaneCompletionEngine *sorvane_completion_engine_new(const gchar *id) {
    return sorvane_completion_engine_construct(SORVANE_TYPE_COMPLETION_ENGINE, id);
}

void sorvane_completion_engine_add_vapi_dir(SorvaneCompletionEngine *self, const gchar *path) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(path != NULL);
    list_add(self->priv->vapidirs.get(), path);
}

void sorvane_completion_engine_remove_vapi_dir(SorvaneCompletionEngine *self, const gchar *path) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(path != NULL);
    ValaList *dirs = self->priv->vapidirs.get();
    int index = 0;
    for (const char *dir : view<const char>(dirs)) {
        if (g_strcmp0(dir, path) == 0) {
            g_free(vala_list_remove_at(dirs, index));
            return;
        }
        ++index;
    }
    g_warning("completionengine:99: remove_vapi_dir: vapidir %s not found", path);
}

void sorvane_completion_engine_queue_source(SorvaneCompletionEngine *self, SorvaneSourceItem *item) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(item != NULL);
    auto sources = adopt(new_item_list());
    auto copy = adopt(sorvane_source_item_copy(item));
    list_add(sources.get(), copy.get());
    sorvane_completion_engine_queue_sources(self, sources.get(), FALSE);
}

void sorvane_completion_engine_queue_sourcefiles(SorvaneCompletionEngine *self, ValaList *paths,
                                                 const gchar *content, gboolean is_vapi,
                                                 gboolean is_glib) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(paths != NULL);
    // is_vapi has no effect: the kind always comes from the path's extension.
    auto sources = adopt(new_item_list());
    for (const char *path : view<const char>(paths)) {
        auto item = adopt(sorvane_source_item_new(path, SORVANE_SOURCE_TYPE_AUTO));
        item->content = g_strdup(content);
        item->is_glib = is_glib;
        list_add(sources.get(), item.get());
    }
    sorvane_completion_engine_queue_sources(self, sources.get(), FALSE);
}

void sorvane_completion_engine_queue_sourcefile(SorvaneCompletionEngine *self, const gchar *path,
                                                const gchar *content, gboolean is_vapi,
                                                gboolean is_glib) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(path != NULL);
    auto paths = adopt(new_string_list());
    list_add(paths.get(), path);
    sorvane_completion_engine_queue_sourcefiles(self, paths.get(), content, is_vapi, is_glib);
}

gboolean sorvane_completion_engine_queue_sources(SorvaneCompletionEngine *self, ValaList *sources,
                                                 gboolean no_update_check) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, FALSE);
    SORVANE_RETURN_VAL_IF_FAIL(sources != NULL, FALSE);
    SorvaneCompletionEnginePrivate *priv = self->priv;
    {
        std::lock_guard<std::mutex> lock(priv->source_queue_mutex);
        // The items to queue, borrowed: the caller's list, or our own glib items held
        // below when the caller's list cannot take them.
        auto order = adopt(new_pointer_list());
        auto glib_items = adopt(new_item_list());
        if (!priv->glib_init) {
            priv->glib_init = true;
            for (const char *pkg : {"glib-2.0", "gobject-2.0"}) {
                auto context = adopt(vala_code_context_new());
                auto paths = adopt(sorvane_utils_get_package_paths(pkg, context.get(), nullptr, 0));
                for (const char *path : view<const char>(paths.get())) {
                    auto item = adopt(sorvane_source_item_new(path, SORVANE_SOURCE_TYPE_AUTO));
                    item->is_glib = TRUE;
                    vala_list_insert(glib_items.get(), 0, item.get());
                }
            }
            // The glib items go in front of the caller's own, in the caller's list. A
            // list that does not hold source items by reference cannot keep ours, so it
            // is left as it is and the items are queued in the same order all the same.
            bool owning = g_type_is_a(vala_iterable_get_element_type(reinterpret_cast<ValaIterable *>(sources)),
                                      SORVANE_TYPE_SOURCE_ITEM);
            int index = 0;
            for (SorvaneSourceItem *item : view<SorvaneSourceItem>(glib_items.get())) {
                if (owning) vala_list_insert(sources, index++, item);
                else list_add(order.get(), item);
            }
        }
        for (SorvaneSourceItem *item : view<SorvaneSourceItem>(sources)) list_add(order.get(), item);

        for (SorvaneSourceItem *item : view<SorvaneSourceItem>(order.get())) {
            if (!item) {  // a hole in the caller's list: refused, the rest is queued
                SORVANE_FAIL_CHECK("sorvane_completion_engine_queue_sources", "item != NULL");
                continue;
            }
            const char *path = sorvane_source_item_get_path(item);
            // A file that gets past this check is parsed, and its merge step compares what
            // it read with what the model's version came from.
            if (!no_update_check && item->content == nullptr && priv->codedom && path) {
                auto existing = adopt(sorvane_code_dom_lookup_source_file(priv->codedom.get(), path));
                if (existing && !sorvane_source_file_update_last_modification_time(existing.get())) {
                    sorvane_utils_trace("completionengine:150: engine %s: skip unchanged source %s",
                                        self->id, path);
                    continue;
                }
            }

            int queued = sorvane_completion_engine_source_queue_contains(self, path);
            if (queued >= 0) {
                auto *entry = list_at<SorvaneSourceItem>(priv->source_queue.get(), queued);
                if (g_strcmp0(entry->content, item->content) == 0) continue;
                priv->sequence_of.erase(entry);
                sorvane_source_item_unref(vala_list_remove_at(priv->source_queue.get(), queued));
            }
            auto copy = adopt(sorvane_source_item_copy(item));
            list_add(priv->source_queue.get(), copy.get());
            priv->sequence_of[copy.get()] = ++priv->queue_sequence;
        }
    }

    // Claim the idle state (0 -> 1) or raise a running thread's stamp, in one atomic
    // step. A failed claim followed by a separate increment leaves a gap: a thread that
    // commits to exit (stamp -> 0) inside it leaves the stamp raised with no thread to
    // take the work, and no later queueing could ever start one again.
    int stamp = priv->parser_stamp.load();
    while (true) {
        if (stamp == 0) {
            if (priv->parser_stamp.compare_exchange_strong(stamp, 1)) {
                sorvane_completion_engine_create_parser_thread(self);
                break;
            }
        } else if (priv->parser_stamp.compare_exchange_strong(stamp, stamp == G_MAXINT ? 1 : stamp + 1)) {
            break;
        }
    }
    return FALSE;
}

namespace {
// Takes the source of that path out of the code DOM, with "file-removed", and hands the
// file over (null when the code DOM did not hold it): its symbols leave the model when
// it is destroyed. The pipeline calls this before it merges a new version; a caller's
// removal goes through the exported function, which also outdates what of the path is
// still queued or parsed.
Ref<SorvaneSourceFile> detach_source(SorvaneCompletionEngine *self, const gchar *source_path) noexcept {
    SorvaneCodeDom *codedom = self->priv->codedom.get();
    auto timer = start_timer();
    sorvane_utils_trace("completionengine:216: engine %s: removing source %s", self->id, source_path);
    // A path the code DOM does not hold is nothing to remove: no signal follows.
    auto source = adopt(sorvane_code_dom_lookup_source_file(codedom, source_path));
    if (!source) return source;
    sorvane_code_dom_remove_source(codedom, source.get());
    g_signal_emit(self, signals[SIGNAL_FILE_REMOVED], 0, self, source_path);
    sorvane_utils_trace("completionengine:226: engine %s: removing source %s done %g", self->id,
                        source_path, seconds(timer));
    return source;
}

void remove_source(SorvaneCompletionEngine *self, const gchar *source_path) noexcept {
    Ref<SorvaneSourceFile> source = detach_source(self, source_path);
    // Its symbols die with the last reference. Specialized copies that lose their last
    // referrer with them sit at the end of the long lists of other files (a generic
    // binding's): those lists are closed up once, not moved on every removal.
    BulkRemovalScope removals;
    source.reset();
}
} // namespace

void sorvane_completion_engine_remove_source_filename(SorvaneCompletionEngine *self,
                                                      const gchar *source_path) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(source_path != NULL);
    SorvaneCompletionEnginePrivate *priv = self->priv;
    {
        // A queued entry stays: it is parsed and dropped, so that the run it started
        // still begins and ends for whoever queued it.
        std::lock_guard<std::mutex> lock(priv->source_queue_mutex);
        priv->removed_after[source_path] = priv->queue_sequence;
    }
    remove_source(self, source_path);
}

gboolean sorvane_completion_engine_get_is_parsing(SorvaneCompletionEngine *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, FALSE);
    return self->priv->is_parsing;
}

SorvaneCodeDom *sorvane_completion_engine_get_codedom(SorvaneCompletionEngine *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return self->priv->codedom.get();
}

gboolean sorvane_completion_engine_get_extended_inference(SorvaneCompletionEngine *self) {
    SORVANE_RETURN_VAL_IF_FAIL(SORVANE_IS_COMPLETION_ENGINE(self), FALSE);
    return self->priv->extended_inference;
}

void sorvane_completion_engine_set_extended_inference(SorvaneCompletionEngine *self,
                                                      gboolean value) {
    SORVANE_RETURN_IF_FAIL(SORVANE_IS_COMPLETION_ENGINE(self));
    bool on = value != FALSE;
    if (self->priv->extended_inference == on) return;
    self->priv->extended_inference = on;
    g_object_notify(G_OBJECT(self), "extended-inference");
}

void sorvane_completion_engine_get_timings(SorvaneCompletionEngine *self, gdouble *parse_seconds,
                                           gdouble *merge_seconds, gdouble *resolve_seconds) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SorvaneCompletionEnginePrivate *priv = self->priv;
    if (parse_seconds) *parse_seconds = double(priv->parse_usec.load()) / G_USEC_PER_SEC;
    if (merge_seconds) *merge_seconds = double(priv->merge_usec) / G_USEC_PER_SEC;
    if (resolve_seconds) *resolve_seconds = double(priv->resolve_usec) / G_USEC_PER_SEC;
}
