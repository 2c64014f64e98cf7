// A file known to the code DOM: its path and modification time, the using directives
// written in it and the symbols declared in it. Adding a symbol to a file registers it
// in the code DOM; destroying the file takes its symbols out of the model again.
#include "sorvane.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <cstring>
#include <vector>

#include "private/check.hpp"
#include "private/codedom.hpp"
#include "private/datatype.hpp"
#include "private/fundamental.hpp"
#include "private/leftovers.hpp"
#include "private/list.hpp"
#include "private/ref.hpp"
#include "private/slices.hpp"
#include "private/sourcefile.hpp"
#include "private/symbol.hpp"
#include "private/symbolresolver.hpp"
#include "private/symbol.hpp"

using namespace sorvane;


struct _SorvaneSourceFilePrivate {
    GStr filename;
    std::uint32_t filename_hash = 0;  // see source_file_filename_hash
    ValaList *using_directives = nullptr; // owns its data types
    ValaList *symbols = nullptr;          // points at its symbols
    SorvaneCodeDom *codedom = nullptr;    // not owned
    // Symbols listed here without a source reference into this file. Their own teardown
    // would not take them out of this file's list or the code DOM's tables, so the file
    // watches them (a GObject weak reference each) until they leave. Empty in a model
    // the merger built, where every listed symbol has its reference here.
    std::vector<SorvaneSymbol *> watched;
    // The merged version's text (see source_file_set_text).
    GStr text;
    // See source_file_set_disk_origin.
    TextPrint disk_print;
    bool disk_extended_inference = false;
    // See source_file_begin_bulk_removal: while set, a removal from `symbols` leaves a
    // null hole, closed up when the removal ends.
    //  - Most bulk removals are a challenge releasing a copy or two from the long list of
    //    a binding file, and copies sit at the end of it: a removal first looks for its
    //    symbol among the last slots, and takes the nearest listing there.
    //  - Past that window `places` is built: (symbol, index) for every listing, sorted,
    //    so that the removals of a whole tree find their first listing without a scan.
    // A symbol listed twice must lose its first listing, so the end of the removal moves
    // a hole taken from the end to the first listing when the two differ (`removed`
    // keeps every hole made, with its symbol, for that). Only a symbol that was listed
    // more than once, in any file, can differ (`repeated`).
    bool bulk = false;
    bool indexed = false;
    std::vector<std::pair<SorvaneSymbol *, int>> places;
    std::vector<std::pair<SorvaneSymbol *, int>> removed;
    std::vector<SorvaneSymbol *> repeated;  // taken from the end while listed elsewhere too
    int first_hole = INT_MAX;  // the list is closed up from here
    // Set while the file itself is destroyed, or taken down before that (see
    // source_file_begin_teardown): its own list is emptied from the front then, one
    // symbol at a time, and must never turn into holes (or be held by a removal scope
    // past the file's end).
    bool finalizing = false;
    // While finalizing, a symbol taken from the list leaves a null in its slot instead of
    // moving the rest of the list down: a generic type's file lists every member of its
    // copies, tens of thousands, and the teardown takes its first symbol each time while
    // the copies going with it leave from further on. `gaps` counts the nulls, and the
    // first `front` slots are all nulls; the public getter and every addition close the
    // gaps up first.
    int front = 0;
    int gaps = 0;
    // The symbol the teardown is taking down in slices (see source_file_teardown_step).
    std::unique_ptr<SymbolTeardown> going;
};

namespace {

struct SourceFileFrame {
    using Instance = SorvaneSourceFile;
    using Class = SorvaneSourceFileClass;
    using Private = SorvaneSourceFilePrivate;
    static constexpr const char *type_name = "SorvaneSourceFile";
    static constexpr const char *type_macro = "SORVANE_TYPE_SOURCE_FILE";

    static void finalize(SorvaneSourceFile *self) noexcept;
};

using Frame = Fundamental<SourceFileFrame>;

// See source_file_generation. A file may be dropped on another thread than the main one.
std::atomic<unsigned> file_generation{0};

ValaList *new_directive_list() noexcept {
    return new_owning_list(SORVANE_TYPE_DATA_TYPE,
                           reinterpret_cast<GBoxedCopyFunc>(sorvane_data_type_ref),
                           sorvane_data_type_unref);
}

// Replaces a list held in a raw field: a reference to the new one, the old one dropped.
void replace_list(ValaList *&field, ValaList *value) noexcept {
    if (value) vala_iterable_ref(value);
    if (ValaList *old = std::exchange(field, value)) vala_iterable_unref(old);
}

// Asked for every symbol added to a file, so the references are only looked at, not
// held.
bool has_reference_into(SorvaneSymbol *symbol, SorvaneSourceFile *file) noexcept {
    // From the newest: a symbol is mostly asked about right after it got its reference
    // into the file (a namespace declared in every file of a project has hundreds).
    const SourceReferenceList &references = symbol_source_references(symbol);
    for (int i = references.size() - 1; i >= 0; --i)
        if (sorvane_source_reference_get_file(references[i]) == file) return true;
    return false;
}

// The slots of a (non-owning) symbol list, for the bulk removal's holes.
gpointer *slots_of(ValaList *list) noexcept {
    return reinterpret_cast<ValaArrayList *>(list)->_items;
}

// The symbols listed, without the nulls left by the file's teardown.
int live_size(SorvaneSourceFilePrivate *p) noexcept {
    return list_size(p->symbols) - p->gaps;
}

// The first listed symbol, past the nulls at the front.
SorvaneSymbol *first_listed(SorvaneSourceFilePrivate *p) noexcept {
    return list_at<SorvaneSymbol>(p->symbols, p->front);
}

// Drops an emptied list, nulls at the front included.
void clear_if_empty(SorvaneSourceFilePrivate *p) noexcept {
    if (p->symbols && live_size(p) == 0) {
        list_clear(p->symbols);
        p->front = 0;
        p->gaps = 0;
    }
}

// A symbol's slot in its file's list, noted where a close-up moved it.
void set_file_slot(gpointer symbol, int slot) noexcept {
    static_cast<SorvaneSymbol *>(symbol)->priv->file_slot = slot;
}

// The first of the slots from `from` to `size` that lists `symbol`, or -1. A symbol
// listed once, anywhere, is at the slot it was put in or, moved down by removals ahead
// of it since, below it: a specialized copy released outside a bulk removal sits near
// the end of a long binding-file list. The exhaustive resolution scans from `from`, so
// that comparing it with the normal mode checks this.
int first_listing(gpointer *slots, int from, int size, SorvaneSymbol *symbol) noexcept {
    const int hint = symbol->priv->file_slot;
    if (symbol->priv->file_listings == 1 && hint >= from && !exhaustive_resolution()) {
        for (int i = MIN(hint, size - 1); i >= from; --i)
            if (slots[i] == symbol) return i;
        for (int i = hint + 1; i < size; ++i)
            if (slots[i] == symbol) return i;
        return -1;
    }
    for (int i = from; i < size; ++i)
        if (slots[i] == symbol) return i;
    return -1;
}

// Moves the symbols down over the teardown's nulls, as single removals would have.
void close_gaps(SorvaneSourceFilePrivate *p) noexcept {
    if (p->gaps == 0) return;
    // The slots before `front` are all nulls.
    list_close_up(p->symbols, 0, set_file_slot);
    p->front = 0;
    p->gaps = 0;
}

// Drops every occurrence of `symbol` from the file's list (absent once empty).
void forget_symbol(SorvaneSourceFile *self, SorvaneSymbol *symbol) noexcept {
    ValaList *&list = self->priv->symbols;
    if (self->priv->bulk) {
        gpointer *slots = list ? slots_of(list) : nullptr;
        for (int i = list_size(list) - 1; i >= 0; --i) {
            if (slots[i] == symbol) {
                slots[i] = nullptr;
                note_file_unlisting(symbol);
                self->priv->first_hole = MIN(self->priv->first_hole, i);
            }
        }
        return;
    }
    for (int i = list_size(list) - 1; i >= 0; --i) {
        if (list_at<SorvaneSymbol>(list, i) == symbol) {
            vala_list_remove_at(list, i);
            note_file_unlisting(symbol);
        }
    }
    clear_if_empty(self->priv);
}

void on_watched_symbol_disposed(gpointer data, GObject *where) noexcept;

void watch(SorvaneSourceFile *self, SorvaneSymbol *symbol) noexcept {
    auto &watched = self->priv->watched;
    if (std::find(watched.begin(), watched.end(), symbol) != watched.end()) return;
    watched.push_back(symbol);
    g_object_weak_ref(G_OBJECT(symbol), on_watched_symbol_disposed, self);
}

void unwatch(SorvaneSourceFile *self, SorvaneSymbol *symbol) noexcept {
    auto &watched = self->priv->watched;
    auto it = std::find(watched.begin(), watched.end(), symbol);
    if (it == watched.end()) return;
    watched.erase(it);
    g_object_weak_unref(G_OBJECT(symbol), on_watched_symbol_disposed, self);
}

// Runs while the symbol is disposed, before its teardown; the object is still intact.
void on_watched_symbol_disposed(gpointer data, GObject *where) noexcept {
    auto *self = static_cast<SorvaneSourceFile *>(data);
    auto *symbol = reinterpret_cast<SorvaneSymbol *>(where);
    auto &watched = self->priv->watched;
    watched.erase(std::remove(watched.begin(), watched.end(), symbol), watched.end());
    // A symbol that gained its reference here since will leave through its teardown.
    if (has_reference_into(symbol, self)) return;
    forget_symbol(self, symbol);
    if (self->priv->codedom) code_dom_bury_symbol(self->priv->codedom, symbol);
}

} // namespace

namespace {
// The files the open scope has put in bulk removal, each with a reference; null while no
// scope is open.
std::vector<SorvaneSourceFile *> *scope_files = nullptr;
} // namespace

sorvane::BulkRemovalScope::BulkRemovalScope() noexcept : outermost_(scope_files == nullptr) {
    if (!outermost_) return;
    scope_files = new std::vector<SorvaneSourceFile *>();
    symbol_begin_bulk_links();
}

sorvane::BulkRemovalScope::~BulkRemovalScope() {
    if (!outermost_) return;
    std::vector<SorvaneSourceFile *> *files = std::exchange(scope_files, nullptr);
    for (SorvaneSourceFile *file : *files) {
        source_file_end_bulk_removal(file);
        sorvane_source_file_unref(file);
    }
    delete files;
    // Last: the files let go above may still drop links.
    symbol_end_bulk_links();
}

namespace {
// How far from the end a removal in a bulk removal looks before indexing the list.
constexpr int kBulkWindow = 2048;

// Every listing of `symbol` is nulled or kept so that, of the listings it had when the
// bulk removal began, the first `holes.size()` are the ones gone.
void first_listings_go(gpointer *slots, SorvaneSymbol *symbol, std::vector<int> &holes,
                       std::vector<int> &present, int &first_hole) {
    std::vector<int> all(holes);
    all.insert(all.end(), present.begin(), present.end());
    std::sort(all.begin(), all.end());
    for (std::size_t k = 0; k < all.size(); ++k)
        slots[all[k]] = k < holes.size() ? nullptr : symbol;
    if (!holes.empty()) first_hole = MIN(first_hole, all[0]);
}

// After removals that took the nearest listing from the end: the symbols listed more than
// once lose their first listings instead.
void move_holes_to_first_listings(SorvaneSourceFilePrivate *p, gpointer *slots, int size) {
    std::vector<SorvaneSymbol *> &repeated = p->repeated;
    std::sort(repeated.begin(), repeated.end());
    repeated.erase(std::unique(repeated.begin(), repeated.end()), repeated.end());
    // Only the holes of the symbols listed more than once can move: a whole file's
    // teardown leaves one per symbol, of which a few are of those.
    std::vector<std::pair<SorvaneSymbol *, int>> &removed = p->removed;
    removed.erase(std::remove_if(removed.begin(), removed.end(),
                                 [&repeated](const std::pair<SorvaneSymbol *, int> &r) {
                                     return !std::binary_search(repeated.begin(), repeated.end(), r.first);
                                 }),
                  removed.end());
    std::sort(removed.begin(), removed.end());
    // A cheap filter on the pass over the list: most slots hold no such symbol.
    guint64 mask = 0;
    auto bit = [](gconstpointer s) { return guint64(1) << ((reinterpret_cast<guintptr>(s) >> 4) & 63); };
    for (SorvaneSymbol *r : repeated) mask |= bit(r);
    std::vector<std::pair<SorvaneSymbol *, int>> present;
    for (int i = 0; i < size; ++i) {
        gpointer s = slots[i];
        if (!s || !(mask & bit(s))) continue;
        if (std::binary_search(repeated.begin(), repeated.end(), static_cast<SorvaneSymbol *>(s)))
            present.emplace_back(static_cast<SorvaneSymbol *>(s), i);
    }
    if (present.empty()) return;
    std::sort(present.begin(), present.end());
    std::vector<int> holes, listed;
    for (auto it = present.begin(); it != present.end();) {
        SorvaneSymbol *symbol = it->first;
        listed.clear();
        for (; it != present.end() && it->first == symbol; ++it) listed.push_back(it->second);
        holes.clear();
        auto r = std::lower_bound(removed.begin(), removed.end(), std::make_pair(symbol, -1));
        for (; r != removed.end() && r->first == symbol; ++r) holes.push_back(r->second);
        first_listings_go(slots, symbol, holes, listed, p->first_hole);
    }
}
} // namespace

void sorvane::source_file_unlist_symbol(SorvaneSourceFile *self, SorvaneSymbol *symbol) noexcept {
    SorvaneSourceFilePrivate *p = self->priv;
    // One file fewer declares the symbol: the resolver's leftovers that read its files
    // (their using directives) see that.
    if (p->codedom) code_dom_leftovers(p->codedom).changed(symbol);
    ValaList *list = p->symbols;
    if (!list) return;
    if (!p->bulk && scope_files && !p->finalizing) {
        source_file_begin_bulk_removal(self);
        scope_files->push_back(static_cast<SorvaneSourceFile *>(sorvane_source_file_ref(self)));
    }
    if (!p->bulk) {
        // The first listing goes, as a collection removal would take it; found with a
        // plain scan (the list's own compares through a function per element).
        gpointer *slots = slots_of(list);
        const int size = list_size(list);
        // In the file's teardown the first listing turns into a null (not in the
        // exhaustive resolution, so that comparing the two checks it).
        if (p->finalizing && !exhaustive_resolution()) {
            const int at = first_listing(slots, p->front, size, symbol);
            if (at >= 0) {
                slots[at] = nullptr;
                ++p->gaps;
                while (p->front < size && !slots[p->front]) ++p->front;
                note_file_unlisting(symbol);
            }
            clear_if_empty(p);
            return;
        }
        const int at = first_listing(slots, 0, size, symbol);
        if (at >= 0) {
            vala_list_remove_at(list, at);
            note_file_unlisting(symbol);
        }
        clear_if_empty(p);
        return;
    }
    gpointer *slots = slots_of(list);
    const int size = list_size(list);
    auto hole = [p, slots, symbol](int i) {
        slots[i] = nullptr;
        p->removed.emplace_back(symbol, i);
        p->first_hole = MIN(p->first_hole, i);
        note_file_unlisting(symbol);
    };
    // The slot the symbol was put in, where it has not moved since: most removals find
    // it there, and need neither the search near the end nor the index. The exhaustive
    // resolution searches, so that comparing it with the normal mode checks the hint.
    const int hint = symbol->priv->file_slot;
    if (hint >= 0 && hint < size && slots[hint] == symbol && !exhaustive_resolution()) {
        // Another listing may come first; the end of the removal moves the hole there.
        if (symbol->priv->file_listings > 1) p->repeated.push_back(symbol);
        hole(hint);
        return;
    }
    if (!p->indexed) {
        for (int i = size - 1; i >= 0 && i >= size - kBulkWindow; --i) {
            if (slots[i] == symbol) {
                // Listed nowhere else, the symbol has no earlier slot here either.
                if (symbol->priv->file_listings > 1) p->repeated.push_back(symbol);
                hole(i);
                return;
            }
        }
        p->indexed = true;
        auto &places = p->places;
        places.reserve(size);
        for (int i = 0; i < size; ++i)
            if (slots[i]) places.emplace_back(static_cast<SorvaneSymbol *>(slots[i]), i);
        std::sort(places.begin(), places.end());
    }
    auto &places = p->places;
    auto it = std::lower_bound(places.begin(), places.end(), std::make_pair(symbol, -1));
    for (; it != places.end() && it->first == symbol; ++it) {
        if (it->second >= 0 && slots[it->second] == symbol) {
            hole(it->second);
            it->second = -1;
            return;
        }
    }
    // Listed after the index was built: nothing does that, but a slot is never left
    // pointing at a dead symbol.
    for (int i = size - 1; i >= 0; --i) {
        if (slots[i] == symbol) {
            hole(i);
            return;
        }
    }
}

void sorvane::source_file_begin_bulk_removal(SorvaneSourceFile *self) noexcept {
    SorvaneSourceFilePrivate *p = self->priv;
    p->bulk = true;
    p->indexed = false;
    p->repeated.clear();
    p->first_hole = INT_MAX;
    p->places.clear();
    p->removed.clear();
}

void sorvane::source_file_end_bulk_removal(SorvaneSourceFile *self) noexcept {
    SorvaneSourceFilePrivate *p = self->priv;
    if (!p->bulk) return;
    p->bulk = false;
    p->indexed = false;
    std::vector<std::pair<SorvaneSymbol *, int>>().swap(p->places);
    ValaList *list = p->symbols;
    if (list && !p->repeated.empty()) move_holes_to_first_listings(p, slots_of(list), list_size(list));
    std::vector<std::pair<SorvaneSymbol *, int>>().swap(p->removed);
    std::vector<SorvaneSymbol *>().swap(p->repeated);
    const int first_hole = std::exchange(p->first_hole, INT_MAX);
    if (!list) return;
    // Everything before the first hole stays where it is.
    if (list_close_up(list, first_hole, set_file_slot) == 0) list_clear(p->symbols);
}

namespace {

// Takes the first listed symbol out of the file, with what depends on it.
void remove_first_symbol(SorvaneSourceFile *self) noexcept {
    SorvaneSourceFilePrivate *p = self->priv;
    int before = live_size(p);
    Ref<SorvaneSymbol> symbol = retain(first_listed(p));
    sorvane_source_file_remove_symbol(self, symbol.get());
    // remove_symbol always takes the symbol out of this list; should anything put it
    // back, drop it here so the loop still ends.
    if (G_UNLIKELY(live_size(p) >= before)) forget_symbol(self, symbol.get());
}

void SourceFileFrame::finalize(SorvaneSourceFile *self) noexcept {
    SorvaneSourceFilePrivate *p = self->priv;
    file_generation.fetch_add(1, std::memory_order_relaxed);
    // A file taken down in slices has written this already.
    if (!p->finalizing)
        sorvane_utils_trace("sourcefile:71: SourceFile destroying: %s", p->filename.get());
    p->finalizing = true;
    p->going = nullptr;
    while (live_size(p)) remove_first_symbol(self);
    sorvane_utils_trace("sourcefile:76: SourceFile destroyed: %s", p->filename.get());
    while (!p->watched.empty()) unwatch(self, p->watched.back());
    if (p->codedom) code_dom_detach_file(std::exchange(p->codedom, nullptr), self);
    for (SorvaneDataType *directive : view<SorvaneDataType>(p->using_directives))
        release_using_directive_binding(directive);
    list_clear(p->using_directives);
    list_clear(p->symbols);
    p->front = 0;
    p->gaps = 0;
}

} // namespace

void sorvane::source_file_begin_teardown(SorvaneSourceFile *self) noexcept {
    SorvaneSourceFilePrivate *p = self->priv;
    if (p->finalizing) return;
    p->finalizing = true;
    sorvane_utils_trace("sourcefile:71: SourceFile destroying: %s", p->filename.get());
}

bool sorvane::source_file_teardown_step(SorvaneSourceFile *self, SliceBudget &budget) noexcept {
    SorvaneSourceFilePrivate *p = self->priv;
    source_file_begin_teardown(self);
    while (p->going || live_size(p)) {
        // A symbol that goes with the file (a fundamental type of a binding file that tens
        // of thousands of data types name, a generic one with hundreds of copies) is taken
        // down a budget at a time, as it would have been at once.
        if (p->going) {
            if (!p->going->step(budget)) return false;
            p->going = nullptr;
        } else {
            SorvaneSymbol *first = first_listed(p);
            if (symbol_tears_down_ahead(first)) {
                Ref<SorvaneSymbol> hold = retain(first);
                remove_first_symbol(self);
                // Held by nobody else, it would go now.
                if (g_atomic_int_get(&G_OBJECT(hold.get())->ref_count) == 1) {
                    p->going = std::make_unique<SymbolTeardown>(std::move(hold));
                    continue;
                }
            } else {
                remove_first_symbol(self);
            }
        }
        if (budget.spent()) return !p->going && live_size(p) == 0;
    }
    return true;
}

void sorvane::source_file_reference_dropped(SorvaneSourceFile *file, SorvaneSymbol *symbol) noexcept {
    if (list_contains(file->priv->symbols, symbol) && !has_reference_into(symbol, file))
        watch(file, symbol);
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

SORVANE_FUNDAMENTAL_DEFINE(Frame, sorvane_source_file, sorvane_, source_file)

SorvaneSourceFile *sorvane_source_file_construct(GType object_type, const gchar *filename) {
    SORVANE_RETURN_VAL_IF_FAIL(filename != NULL, nullptr);
    SorvaneSourceFile *self = Frame::create(object_type);
    sorvane_source_file_set_filename(self, filename);
    return self;
}

SorvaneSourceFile *sorvane_source_file_new(const gchar *filename) {
    SORVANE_RETURN_VAL_IF_FAIL(filename != NULL, nullptr);
    return sorvane_source_file_construct(SORVANE_TYPE_SOURCE_FILE, filename);
}

const gchar *sorvane_source_file_get_filename(SorvaneSourceFile *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return self->priv->filename.get();
}

// The file name is the code DOM's key for the file and the path read from disk, so a
// file never goes without one.
void sorvane_source_file_set_filename(SorvaneSourceFile *self, const gchar *value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(value != NULL);
    self->priv->filename.reset(g_strdup(value));
    self->priv->filename_hash = source_file_filename_hash(value);
    file_generation.fetch_add(1, std::memory_order_relaxed);
    sorvane_source_file_update_last_modification_time(self);
}

std::uint32_t sorvane::source_file_filename_hash(const char *filename) noexcept {
    // FNV-1a: the paths of one project share long prefixes, and this only has to tell
    // most of them apart before the full comparison.
    std::uint32_t h = 2166136261u;
    for (const char *c = filename; *c; ++c) h = (h ^ static_cast<unsigned char>(*c)) * 16777619u;
    return h;
}

std::uint32_t sorvane::source_file_filename_hash(SorvaneSourceFile *file) noexcept {
    return file->priv->filename_hash;
}

unsigned sorvane::source_file_generation() noexcept {
    return file_generation.load(std::memory_order_relaxed);
}

gboolean sorvane_source_file_update_last_modification_time(SorvaneSourceFile *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, FALSE);
    Ref<GFile> file = adopt(g_file_new_for_path(self->priv->filename.get()));
    GError *error = nullptr;
    Ref<GFileInfo> info = adopt(g_file_query_info(
        file.get(), G_FILE_ATTRIBUTE_TIME_MODIFIED "," G_FILE_ATTRIBUTE_TIME_MODIFIED_USEC,
        G_FILE_QUERY_INFO_NONE, nullptr, &error));
    if (!info) {
        GErrorPtr owned(error);
        // Also for a buffer that was never saved: the file has no time on disk, and the
        // merge takes that as changed.
        g_critical("sourcefile:64: error while updating last modification time: %s",
                   owned->message);
        return TRUE;
    }
    GTimeVal now;
    now.tv_sec = static_cast<glong>(
        g_file_info_get_attribute_uint64(info.get(), G_FILE_ATTRIBUTE_TIME_MODIFIED));
    now.tv_usec = static_cast<glong>(
        g_file_info_get_attribute_uint32(info.get(), G_FILE_ATTRIBUTE_TIME_MODIFIED_USEC));
    GTimeVal &stored = self->last_modification_time;
    bool changed = now.tv_sec != stored.tv_sec || now.tv_usec != stored.tv_usec;
    stored = now;
    return changed;
}

G_GNUC_END_IGNORE_DEPRECATIONS

// ---- using directives -------------------------------------------------------------------

ValaList *sorvane_source_file_get_using_directives(SorvaneSourceFile *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return self->priv->using_directives;
}

// The resolver retries the directives only of the files its code DOM was told of
// (see code_dom_note_directive_file).
void sorvane_source_file_set_using_directives(SorvaneSourceFile *self, ValaList *value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    for (SorvaneDataType *directive : view<SorvaneDataType>(value))
        if (directive) data_type_mark_directive(directive);
    replace_list(self->priv->using_directives, value);
    if (self->priv->codedom) code_dom_note_directive_file(self->priv->codedom, self);
}

gboolean sorvane_source_file_get_has_using_directives(SorvaneSourceFile *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, FALSE);
    return self->priv->using_directives != nullptr;
}

static SorvaneDataType *find_directive(SorvaneSourceFile *self, const char *name) noexcept {
    for (SorvaneDataType *d : view<SorvaneDataType>(self->priv->using_directives))
        if (g_strcmp0(sorvane_data_type_get_type_name(d), name) == 0) return d;
    return nullptr;
}

SorvaneDataType *sorvane_source_file_lookup_using_directive(SorvaneSourceFile *self,
                                                            const gchar *name) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(name != NULL, nullptr);
    return retain(find_directive(self, name)).release();
}

SorvaneDataType *sorvane_source_file_add_using_directive(SorvaneSourceFile *self,
                                                         const gchar *name) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(name != NULL, nullptr);
    if (SorvaneDataType *existing = find_directive(self, name))
        return retain(existing).release();
    Ref<SorvaneDataType> directive = adopt(sorvane_data_type_new(name, "UsingDirective"));
    data_type_mark_directive(directive.get());
    list_add_lazily(self->priv->using_directives, directive.get(), new_directive_list);
    if (self->priv->codedom) code_dom_note_directive_file(self->priv->codedom, self);
    return directive.release();
}

void sorvane_source_file_remove_using_directive(SorvaneSourceFile *self, const gchar *name) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(name != NULL);
    if (SorvaneDataType *directive = find_directive(self, name))
        list_remove_and_drop_if_empty(self->priv->using_directives, directive);
}

// ---- symbols ----------------------------------------------------------------------------

ValaList *sorvane_source_file_get_symbols(SorvaneSourceFile *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    close_gaps(self->priv);
    return self->priv->symbols;
}

void sorvane_source_file_set_symbols(SorvaneSourceFile *self, ValaList *value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    // The symbols' listing counts follow the lists swapped (null slots are holes).
    int slot = 0;
    for (SorvaneSymbol *symbol : view<SorvaneSymbol>(value)) {
        if (symbol) {
            note_file_listing(symbol);
            symbol->priv->file_slot = slot;
        }
        ++slot;
    }
    for (SorvaneSymbol *symbol : view<SorvaneSymbol>(self->priv->symbols))
        if (symbol) note_file_unlisting(symbol);
    close_gaps(self->priv);
    replace_list(self->priv->symbols, value);
}

gboolean sorvane_source_file_get_has_symbols(SorvaneSourceFile *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, FALSE);
    return self->priv->symbols != nullptr;
}

void sorvane_source_file_add_symbol(SorvaneSourceFile *self, SorvaneSymbol *symbol) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(symbol != NULL);
    close_gaps(self->priv);
    list_add_lazily(self->priv->symbols, symbol, new_pointer_list);
    note_file_listing(symbol);
    symbol->priv->file_slot = list_size(self->priv->symbols) - 1;
    if (SorvaneCodeDom *codedom = self->priv->codedom)
        code_dom_register_symbol(codedom, symbol, code_dom_key_of(codedom, symbol));
    if (!has_reference_into(symbol, self)) watch(self, symbol);
}

void sorvane_source_file_remove_symbol_from_codedom(SorvaneSourceFile *self,
                                                    SorvaneSymbol *symbol) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(symbol != NULL);
    if (self->priv->codedom) code_dom_unregister_symbol(self->priv->codedom, symbol);
}

void sorvane_source_file_remove_symbol(SorvaneSourceFile *self, SorvaneSymbol *symbol) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(symbol != NULL);
    // Leaving its parent may drop the last reference; the steps after it still read it.
    Ref<SorvaneSymbol> hold = retain(symbol);

    if (Ref<SorvaneSourceReference> sr =
            adopt(sorvane_symbol_lookup_source_reference_sourcefile(symbol, self))) {
        sorvane_symbol_remove_source_reference(symbol, sr.get());
    } else {
        // Listed without a reference into this file: nothing above would shrink the list,
        // so the symbol is dropped from it here and the removal goes on.
        SORVANE_FAIL_CHECK("sorvane_source_file_remove_symbol", "sr != NULL");
    }
    // A symbol listed more than once leaves with its last reference into the file.
    if (!has_reference_into(symbol, self)) {
        forget_symbol(self, symbol);
        unwatch(self, symbol);
    }
    clear_if_empty(self->priv);

    if (sorvane_symbol_get_has_source_references(symbol)) return; // another file declares it
    if (self->priv->codedom) sorvane_source_file_remove_symbol_from_codedom(self, symbol);

    if (SorvaneSymbol *parent = sorvane_symbol_get_parent(symbol)) {
        if (sorvane_symbol_get_is_generic_type_argument(symbol)) {
            if (sorvane_symbol_get_has_generic_type_arguments(parent))
                sorvane_symbol_remove_generic_type_argument(parent, symbol);
        } else if (sorvane_symbol_get_has_children(parent)) {
            sorvane_symbol_remove_child(parent, symbol);
        }
    }
    if (SorvaneSymbol *generic = sorvane_symbol_get_generic_parent(symbol))
        if (sorvane_symbol_get_has_specialized_symbols(generic))
            sorvane_symbol_remove_specialized_symbol(generic, symbol);
}

// ---- code DOM ---------------------------------------------------------------------------

SorvaneCodeDom *sorvane_source_file_get_codedom(SorvaneSourceFile *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return self->priv->codedom;
}

void sorvane_source_file_set_codedom(SorvaneSourceFile *self, SorvaneCodeDom *value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SorvaneCodeDom *old = std::exchange(self->priv->codedom, value);
    if (old == value) return;
    if (old) code_dom_detach_file(old, self);
    if (value) code_dom_attach_file(value, self);
}

namespace sorvane {

void source_file_set_text(SorvaneSourceFile *file, const char *text, gsize length) noexcept {
    file->priv->text.reset(text ? g_strndup(text, length) : nullptr);
}

const char *source_file_get_text(SorvaneSourceFile *file) noexcept { return file->priv->text.get(); }

void source_file_set_disk_origin(SorvaneSourceFile *file, const TextPrint &print,
                                 bool extended_inference) noexcept {
    file->priv->disk_print = print;
    file->priv->disk_extended_inference = extended_inference;
}

bool source_file_merged_from(SorvaneSourceFile *file, const TextPrint &print,
                             bool extended_inference) noexcept {
    return file->priv->disk_print.same_as(print) &&
           file->priv->disk_extended_inference == extended_inference;
}

} // namespace sorvane
