// One completion candidate: its name, kind, rank, what it denotes and where that is
// declared. The span of the declaration is held and its file's name kept, so a
// candidate kept past the next merge still tells them; the descriptions are written from the symbol when
// they are first asked for, since most candidates of a long list are never shown.
#include "sorvane.h"

#include "private/check.hpp"
#include "private/completer.hpp"
#include "private/list.hpp"
#include "private/object.hpp"
#include "private/ref.hpp"
#include "private/symbol.hpp"

using namespace sorvane;
using namespace sorvane::completer;

// candidate_new sets everything but the two texts, which their getters may write on the first
// call. They do so without a lock, so a candidate must not be read from two threads at once.
struct _SorvaneCompletionCandidatePrivate {
    std::string name;
    SorvaneMemberType kind = SORVANE_MEMBER_TYPE_NONE;
    Ref<SorvaneSymbol> symbol;
    Ref<SorvaneDataType> data_type;
    int rank = 0;
    // Where it is declared: the span is held, its file's name shared (holding the file
    // would delay its teardown, and with it the model's).
    Ref<SorvaneSourceReference> where;
    // One reference of the candidate's own, or null when no span was found or its file had no name
    // to give.
    char *file = nullptr;  // a GRefString

    ~_SorvaneCompletionCandidatePrivate() {
        if (file) g_ref_string_release(file);
    }
    // Written on first request.
    bool described = false;
    // Null once described is set means that the symbol gave no text. The flag, not the pointer,
    // says whether it was asked, so a null answer is not asked for again.
    GStr description;
    bool informed = false;
    GStr info;
};

namespace {

// As ids and as indexes into specs these must keep one order: PROP_LINE is 9, and specs[9] is
// "line". A property added to one list needs the same place in the other.
enum {
    PROP_0,
    PROP_NAME,
    PROP_KIND,
    PROP_DESCRIPTION,
    PROP_INFO,
    PROP_SYMBOL,
    PROP_DATA_TYPE,
    PROP_RANK,
    PROP_FILE,
    PROP_LINE,
    PROP_COLUMN,
    N_PROPS
};

void get_property(GObject *object, guint prop_id, GValue *value, GParamSpec *pspec) noexcept;

struct CandidateFrame {
    using Instance = SorvaneCompletionCandidate;
    using Class = SorvaneCompletionCandidateClass;
    using Private = SorvaneCompletionCandidatePrivate;
    static constexpr const char *type_name = "SorvaneCompletionCandidate";
    static constexpr GTypeFlags flags = G_TYPE_FLAG_FINAL;
    static GType parent_type() noexcept { return G_TYPE_OBJECT; }
    static void class_init(Class *klass) noexcept {
        auto *object_class = G_OBJECT_CLASS(klass);
        object_class->get_property = get_property;
        GParamSpec *specs[N_PROPS] = {
            nullptr,
            props::string("name", false),
            props::enumeration("kind", SORVANE_TYPE_MEMBER_TYPE, false),
            props::string("description", false),
            props::string("info", false),
            props::object("symbol", SORVANE_TYPE_SYMBOL, false),
            props::fundamental("data-type", sorvane_param_spec_data_type, SORVANE_TYPE_DATA_TYPE,
                               false),
            props::integer("rank", false),
            props::string("file", false),
            props::integer("line", false),
            props::integer("column", false),
        };
        g_object_class_install_properties(object_class, N_PROPS, specs);
    }
};

using Frame = ObjectFrame<CandidateFrame>;

// Reading goes through the public getters, so asking for "description" or "info" as a property
// writes the text on first use, just as a direct call does.
void get_property(GObject *object, guint prop_id, GValue *value, GParamSpec *pspec) noexcept {
    auto *self = reinterpret_cast<SorvaneCompletionCandidate *>(object);
    switch (prop_id) {
    case PROP_NAME: g_value_set_string(value, sorvane_completion_candidate_get_name(self)); break;
    case PROP_KIND: g_value_set_enum(value, sorvane_completion_candidate_get_kind(self)); break;
    case PROP_DESCRIPTION:
        g_value_set_string(value, sorvane_completion_candidate_get_description(self));
        break;
    case PROP_INFO: g_value_set_string(value, sorvane_completion_candidate_get_info(self)); break;
    case PROP_SYMBOL: g_value_set_object(value, sorvane_completion_candidate_get_symbol(self)); break;
    case PROP_DATA_TYPE:
        // A data type is a fundamental type of its own, not a GObject, so it needs its own setter
        // where the symbol above uses g_value_set_object.
        sorvane_value_set_data_type(value, sorvane_completion_candidate_get_data_type(self));
        break;
    case PROP_RANK: g_value_set_int(value, self->priv->rank); break;
    case PROP_FILE: g_value_set_string(value, sorvane_completion_candidate_get_file(self)); break;
    case PROP_LINE: g_value_set_int(value, sorvane_completion_candidate_get_line(self)); break;
    case PROP_COLUMN: g_value_set_int(value, sorvane_completion_candidate_get_column(self)); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec); break;
    }
}

// The first span of a declaration: of the symbol, or of the variable for a local. A span
// does not keep its file alive, and the candidate may outlive the file's place in the
// model: the file's name is kept instead.
void locate(SorvaneCompletionCandidatePrivate *p, FileNames &files) noexcept {
    SorvaneSourceReference *where = nullptr;
    // The data type is consulted only when there is no symbol. A symbol without spans does not
    // fall back to it: the place stays unset, the file reads as null, and line and column read as
    // 0.
    if (p->symbol) {
        SourceReferenceList &references = symbol_source_references(p->symbol.get());
        if (!references.empty()) where = references.at(0);
    } else if (p->data_type) {
        where = sorvane_data_type_get_source_reference(p->data_type.get());
    }
    if (!where) return;
    p->where = retain(where);
    // The name may come back null while the span is held, so a candidate can have a line and
    // column but no file.
    p->file = files.acquire(sorvane_source_reference_get_file(where));
}

} // namespace

namespace sorvane::completer {

// Releases the table's own references only. Names handed to candidates live on through theirs.
FileNames::~FileNames() {
    for (auto &entry : names_) g_ref_string_release(entry.second);
}

// Returns a new reference the caller must release, or null. With two candidates from one file, the
// first makes the string (count 1, the table's) and acquires it (2), the second finds it (3), and
// the table's end leaves 2, one for each candidate. Entries are matched by the file's address, so
// a table must not outlive the files it has seen; the completion calls make one for each call.
char *FileNames::acquire(SorvaneSourceFile *file) noexcept {
    if (!file) return nullptr;
    const char *name = sorvane_source_file_get_filename(file);
    if (!name) return nullptr;
    for (auto &entry : names_)
        if (entry.first == file) return g_ref_string_acquire(entry.second);
    char *shared = g_ref_string_new(name);
    names_.emplace_back(file, shared);
    return g_ref_string_acquire(shared);
}

// Consumes the candidate: its symbol and data type are moved out, and the caller owns the returned
// object. The rank is copied as it stands, so ranking has to come first, as it does in both entry
// points.
SorvaneCompletionCandidate *candidate_new(Candidate &&c, FileNames &files) noexcept {
    SorvaneCompletionCandidate *self = Frame::create(Frame::type());
    SorvaneCompletionCandidatePrivate *p = self->priv;
    p->name.assign(c.name);
    p->kind = c.kind;
    p->symbol = std::move(c.symbol);
    p->data_type = std::move(c.data_type);
    p->rank = c.rank;
    // Two cases fix the text now: the gatherer brought one, or there is no symbol to ask later. A
    // local with no symbol and an empty description therefore gets "", not null. The test reads
    // p->symbol because c.symbol has already been moved from.
    if (!c.description.empty() || !p->symbol) {
        p->description.reset(g_strdup(c.description.c_str()));
        p->described = true;
        p->informed = true;  // nothing longer to tell
    }
    // Must follow the moves above, since it looks for the place in p->symbol and p->data_type.
    locate(p, files);
    return self;
}

} // namespace sorvane::completer

GType sorvane_completion_candidate_get_type(void) { return Frame::type(); }

// Relies on a parameter named self and returns val from the function that uses it.
#define CANDIDATE_CHECK(val) SORVANE_RETURN_VAL_IF_FAIL(SORVANE_IS_COMPLETION_CANDIDATE(self), val)

const gchar *sorvane_completion_candidate_get_name(SorvaneCompletionCandidate *self) {
    CANDIDATE_CHECK(nullptr);
    return self->priv->name.c_str();
}

SorvaneMemberType sorvane_completion_candidate_get_kind(SorvaneCompletionCandidate *self) {
    CANDIDATE_CHECK(SORVANE_MEMBER_TYPE_NONE);
    return self->priv->kind;
}

// The string is borrowed and the same one comes back on each later call. It tells the symbol as it
// was at the first request; changes after that do not show.
const gchar *sorvane_completion_candidate_get_description(SorvaneCompletionCandidate *self) {
    CANDIDATE_CHECK(nullptr);
    SorvaneCompletionCandidatePrivate *p = self->priv;
    if (!p->described) {
        p->described = true;
        if (p->symbol) p->description.reset(sorvane_symbol_get_description(p->symbol.get()));
    }
    return p->description.get();
}

// Null for a candidate whose description was fixed at creation, because candidate_new marks it
// informed without setting a text.
const gchar *sorvane_completion_candidate_get_info(SorvaneCompletionCandidate *self) {
    CANDIDATE_CHECK(nullptr);
    SorvaneCompletionCandidatePrivate *p = self->priv;
    if (!p->informed) {
        p->informed = true;
        if (p->symbol) p->info.reset(sorvane_symbol_get_info(p->symbol.get()));
    }
    return p->info.get();
}

// Borrowed, and null for a candidate that has no symbol, such as a local known by its data type
// alone.
SorvaneSymbol *sorvane_completion_candidate_get_symbol(SorvaneCompletionCandidate *self) {
    CANDIDATE_CHECK(nullptr);
    return self->priv->symbol.get();
}

SorvaneDataType *sorvane_completion_candidate_get_data_type(SorvaneCompletionCandidate *self) {
    CANDIDATE_CHECK(nullptr);
    return self->priv->data_type.get();
}

gint sorvane_completion_candidate_get_rank(SorvaneCompletionCandidate *self) {
    CANDIDATE_CHECK(0);
    return self->priv->rank;
}

// A borrowed GRefString that lasts as long as the candidate: callers must not free it, and copy it
// to keep it longer.
const gchar *sorvane_completion_candidate_get_file(SorvaneCompletionCandidate *self) {
    CANDIDATE_CHECK(nullptr);
    return self->priv->file;
}

// Read from the held span, so it still answers when the file has left the model. 0 stands for no
// known place, and for a failed check too.
gint sorvane_completion_candidate_get_line(SorvaneCompletionCandidate *self) {
    CANDIDATE_CHECK(0);
    SorvaneSourceReference *where = self->priv->where.get();
    return where ? sorvane_source_reference_get_first_line(where) : 0;
}

gint sorvane_completion_candidate_get_column(SorvaneCompletionCandidate *self) {
    CANDIDATE_CHECK(0);
    SorvaneSourceReference *where = self->priv->where.get();
    return where ? sorvane_source_reference_get_first_column(where) : 0;
}
