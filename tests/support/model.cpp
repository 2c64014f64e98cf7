/*
 * Builds small code models by hand and reads them back as plain strings. A builder makes each
 * object in an owning holder, hands it to a parent, symbol or file, and returns the bare pointer
 * while the holder drops the reference it was made with. Such a result therefore lives only as
 * long as the owner that took it in, and a test must keep the code DOM or root symbol alive while
 * using it. Declarations also need real files, which come from one temporary directory shared by
 * the whole process. The two observers at the end hook into GObject notifications and unhook
 * themselves unless the object went first.
 */
#include "model.hpp"

#include <glib/gstdio.h>

std::string take_string(gchar *s) {
    std::string out = s ? s : "(null)";
    // The text is copied before this; g_free accepts null, so the null case needs no branch.
    g_free(s);
    return out;
}

SymbolPtr retain(SorvaneSymbol *s) {
    // The holder adopts the reference taken here without adding one, so its release balances
    // exactly this g_object_ref.
    return SymbolPtr(static_cast<SorvaneSymbol *>(g_object_ref(s)));
}

SymbolPtr make_symbol(const char *name, SorvaneMemberType type, SorvaneSymbolAccessibility access,
                      SorvaneMemberBinding binding) {
    SymbolPtr s(sorvane_symbol_new(name, type));
    sorvane_symbol_set_access(s.get(), access);
    s->binding = binding;
    return s;
}

SorvaneSymbol *add_child(SorvaneSymbol *parent, const char *name, SorvaneMemberType type,
                         SorvaneSymbolAccessibility access, SorvaneMemberBinding binding) {
    SymbolPtr s = make_symbol(name, type, access, binding);
    sorvane_symbol_add_child(parent, s.get());
    // The pointer is read before the holder's destructor gives up its reference; from then on the
    // parent's reference is what keeps the symbol alive.
    return s.get();
}

SorvaneSymbol *add_type_parameter(SorvaneSymbol *generic, const char *name) {
    SymbolPtr s = make_symbol(name, SORVANE_MEMBER_TYPE_TYPE_PARAMETER,
                              SORVANE_SYMBOL_ACCESSIBILITY_ANY);
    sorvane_symbol_add_generic_type_argument(generic, s.get());
    return s.get();
}

DataTypePtr make_type(const char *type_name, const char *name) {
    return DataTypePtr(sorvane_data_type_new(type_name, name));
}

SorvaneDataType *set_return_type(SorvaneSymbol *s, const char *type_name) {
    DataTypePtr t = make_type(type_name);
    sorvane_symbol_set_return_type(s, t.get());
    return t.get();
}

SorvaneDataType *add_parameter(SorvaneSymbol *s, const char *type_name, const char *name) {
    DataTypePtr t = make_type(type_name, name);
    sorvane_symbol_add_parameter(s, t.get());
    return t.get();
}

SorvaneDataType *add_local_variable(SorvaneSymbol *s, const char *type_name, const char *name) {
    DataTypePtr t = make_type(type_name, name);
    sorvane_symbol_add_local_variable(s, t.get());
    return t.get();
}

SorvaneDataType *add_base_type(SorvaneSymbol *s, const char *type_name) {
    DataTypePtr t = make_type(type_name);
    sorvane_symbol_add_base_type(s, t.get());
    return t.get();
}

SorvaneDataType *add_generic_type(SorvaneDataType *type, const char *type_name) {
    DataTypePtr t = make_type(type_name);
    sorvane_data_type_add_generic_type(type, t.get());
    return t.get();
}

SorvaneDataType *bind(SorvaneDataType *type, SorvaneSymbol *target, SorvaneSymbol *referrer) {
    sorvane_data_type_set_symbol(type, target);
    // This is the reverse link: `referrer` joins the list of symbols that refer to `target`.
    // Setting only the type's symbol would leave that list without it.
    sorvane_symbol_add_resolved_target(target, referrer);
    return type;
}

namespace {

struct TempDir {
    std::string path;
    std::vector<std::string> files;
    TempDir() {
        gchar *dir = g_dir_make_tmp("sorvane-model-XXXXXX", nullptr);
        path = dir ? dir : g_get_tmp_dir();
        g_free(dir);
    }
    ~TempDir() {
        // g_rmdir removes only an empty directory, so the files have to go first.
        for (const std::string &f : files) g_remove(f.c_str());
        g_rmdir(path.c_str());
    }
};

} // namespace

std::string source_path(const char *filename) {
    if (g_path_is_absolute(filename)) return filename;
    // Made at the first bare name and destroyed at process exit, so a given name maps to the same
    // path in every test of the process.
    static TempDir dir;
    std::string path = dir.path + G_DIR_SEPARATOR_S + filename;
    // A file already there keeps its content and is not listed again: two calls for "a.vala"
    // create it once and record it once for removal.
    if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
        g_file_set_contents(path.c_str(), "", 0, nullptr);
        dir.files.push_back(path);
    }
    return path;
}

CodeDomPtr make_code_dom() { return CodeDomPtr(sorvane_code_dom_new()); }

SorvaneSymbol *root_of(SorvaneCodeDom *dom) { return sorvane_code_dom_get_root(dom); }

SorvaneSourceReference *declare_in(SorvaneCodeDom *dom, SorvaneSymbol *s, const char *filename,
                                   int first_line, int last_line) {
    SourceFilePtr file(sorvane_code_dom_add_source_file(dom, source_path(filename).c_str()));
    SourceReferencePtr ref(sorvane_source_reference_new());
    sorvane_source_reference_set_file(ref.get(), file.get());
    sorvane_source_reference_set_first_line(ref.get(), first_line);
    sorvane_source_reference_set_last_line(ref.get(), last_line);
    // The reference has its file and lines before the symbol gets it, and the symbol has its
    // reference before the file takes the symbol in. Declaring a symbol in a second file adds
    // another reference, as for a namespace spread over files.
    sorvane_symbol_add_source_reference(s, ref.get());
    sorvane_source_file_add_symbol(file.get(), s);
    return ref.get();
}

SorvaneSymbol *add_declared(SorvaneCodeDom *dom, SorvaneSymbol *parent, const char *name,
                            SorvaneMemberType type, const char *filename,
                            SorvaneSymbolAccessibility access, SorvaneMemberBinding binding) {
    // Attached to its parent first, so the symbol already has its place in the tree when the file
    // takes it in.
    SorvaneSymbol *s = add_child(parent, name, type, access, binding);
    declare_in(dom, s, filename);
    return s;
}

SorvaneSourceFile *file_of(SorvaneCodeDom *dom, const char *filename) {
    // source_path creates a missing bare-named file on disk even when the code DOM does not know
    // it. An unknown file leaves the holder empty, and null is returned.
    SourceFilePtr file(sorvane_code_dom_lookup_source_file(dom, source_path(filename).c_str()));
    return file.get(); // the code DOM keeps its own reference
}

std::string fqn(SorvaneSymbol *s) { return take_string(sorvane_symbol_get_fully_qualified_name(s)); }

std::vector<std::string> child_names(SorvaneSymbol *s) {
    std::vector<std::string> out;
    for (SorvaneSymbol *c : items<SorvaneSymbol>(sorvane_symbol_get_children(s))) {
        const char *n = sorvane_symbol_get_name(c);
        out.push_back(n ? n : "(null)");
    }
    return out;
}

std::vector<std::string> symbol_names(ValaList *symbols) {
    std::vector<std::string> out;
    for (SorvaneSymbol *s : items<SorvaneSymbol>(symbols)) out.push_back(fqn(s));
    return out;
}

namespace {
void count_notify(GObject *, GParamSpec *, gpointer data) noexcept { ++*static_cast<int *>(data); }
} // namespace

NotifyCounter::NotifyCounter(gpointer object, const char *property) : object_(object) {
    // The signal detail limits the handler to one property: "name" connects to "notify::name". The
    // handler gets the address of count_, so the counter must stay where it is while connected,
    // which the deleted copies ensure.
    std::string signal = std::string("notify::") + property;
    handler_ = g_signal_connect(object, signal.c_str(), G_CALLBACK(count_notify), &count_);
    g_object_weak_ref(G_OBJECT(object), gone, this);
}

NotifyCounter::~NotifyCounter() {
    // A null object_ means the object went first and took its handlers along. Otherwise both hooks
    // must go, or a later emission would write into a dead counter.
    if (!object_) return;
    g_signal_handler_disconnect(object_, handler_);
    g_object_weak_unref(G_OBJECT(object_), gone, this);
}

void NotifyCounter::gone(gpointer data, GObject *) noexcept {
    static_cast<NotifyCounter *>(data)->object_ = nullptr;
}

FinalizeWatch::FinalizeWatch(gpointer object) : object_(object) {
    // The weak reference does not keep the object alive; its notification, sent as the object is
    // disposed of, clears object_, which is what finalized() tests.
    g_object_weak_ref(G_OBJECT(object), gone, this);
}

FinalizeWatch::~FinalizeWatch() {
    // A weak notification fires once and is then gone, so it is withdrawn only while still
    // pending.
    if (object_) g_object_weak_unref(G_OBJECT(object_), gone, this);
}

void FinalizeWatch::gone(gpointer data, GObject *) noexcept {
    static_cast<FinalizeWatch *>(data)->object_ = nullptr;
}
