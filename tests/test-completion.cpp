// The completion layer through its C interface: member and scope completion at a cursor
// of a buffer, the cursor mapped to the version the model holds, ranking, identify, and
// what the engine's extended inference adds. Fixtures are Vala (or Genie) sources with a
// cursor marker `$0`; several files are separated by `//- name` lines. The cursor's file
// is the buffer; the model holds it as it was before the cursor's line was typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sorvane/sorvane.h>

#include "merge-fixture.hpp"
#include "model.hpp"

using Strings = std::vector<std::string>;

namespace {

// A tiny binding: the simple types and the GLib namespace the fixtures use.
const char *const prelude = R"(//- glib.vapi
[SimpleType] public struct int {}
[SimpleType] public struct bool {}
public class string {
    public int length;
    public string up ();
}
namespace GLib {
    public class Object {
        public void ref_sink ();
        protected void dispose_hook ();
        private int secret;
    }
    public class Error {
        public int code;
        public string message;
    }
    public errordomain IOError { FAILED, NOT_FOUND }
    public static void log_it (string text);
}
)";

void resolve(SorvaneCodeDom *dom) {
    SorvaneSymbolResolver *resolver = sorvane_symbol_resolver_new();
    sorvane_symbol_resolver_resolve(resolver, dom);
    sorvane_symbol_resolver_unref(resolver);
}

struct CompletionUnref {
    void operator()(gpointer p) const noexcept { g_object_unref(p); }
};
using CompletionPtr = Owned<SorvaneCompletion, CompletionUnref>;
using CandidatePtr = Owned<SorvaneCompletionCandidate, CompletionUnref>;

// Sources merged and resolved file by file; the file holding `$0` is the buffer, its
// cursor as the editor gives it (line and character column from 0).
struct Fixture {
    merge::Model model;
    std::string file;
    std::string buffer;
    int line = -1, column = -1;

    // `held`, when given, is the version of the cursor's file the model holds.
    explicit Fixture(const std::string &text, const char *held = nullptr) {
        add_files(prelude);
        add_files(text, held);
    }

    void add_files(const std::string &text, const char *held = nullptr) {
        std::string name = "a.vala", body;
        auto flush = [&] {
            if (body.empty()) return;
            size_t at = body.find("$0");
            const char *merged = body.c_str();
            if (at != std::string::npos) {
                body.erase(at, 2);
                size_t start = at == 0 ? std::string::npos : body.rfind('\n', at - 1);
                start = start == std::string::npos ? 0 : start + 1;
                line = static_cast<int>(std::count(body.begin(), body.begin() + at, '\n'));
                column = static_cast<int>(g_utf8_strlen(body.c_str() + start, at - start));
                file = model.path(name);
                buffer = body;
                // The model holds the version from before the cursor's line was typed.
                size_t end = body.find('\n', at);
                body.erase(start, (end == std::string::npos ? body.size() : end) - start);
                merged = held ? held : body.c_str();
            }
            model.add(name, merged);
            resolve(model.codedom);
            body.clear();
        };
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            std::string l = text.substr(pos, end == std::string::npos ? end : end - pos + 1);
            pos = end == std::string::npos ? text.size() : end + 1;
            if (l.rfind("//- ", 0) == 0) {
                flush();
                name = l.substr(4, l.find_last_not_of("\n ") - 3);
            } else {
                body += l;
            }
        }
        flush();
    }

    CompletionPtr complete() const {
        return CompletionPtr(sorvane_code_dom_complete(model.codedom, nullptr, file.c_str(),
                                                       buffer.c_str(), line, column));
    }

    // The candidates' names, best first.
    Strings names() const {
        CompletionPtr c = complete();
        Strings out;
        GPtrArray *all = sorvane_completion_get_candidates(c.get());
        for (guint i = 0; i < all->len; ++i)
            out.push_back(sorvane_completion_candidate_get_name(
                static_cast<SorvaneCompletionCandidate *>(all->pdata[i])));
        return out;
    }

    CandidatePtr identify() const {
        return CandidatePtr(sorvane_code_dom_identify(model.codedom, nullptr, file.c_str(),
                                                      buffer.c_str(), line, column));
    }
};

bool has(const Strings &names, const std::string &name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// ---- member and scope completion ---------------------------------------------------------

struct OfferCase {
    const char *what;
    std::string source;
    Strings offered;      // each among the candidates
    Strings not_offered;  // none of these
};

class Offers : public ::testing::TestWithParam<OfferCase> {};

TEST_P(Offers, AtTheCursor) {
    const OfferCase &c = GetParam();
    Fixture f(c.source);
    Strings names = f.names();
    std::string listed;
    for (const auto &n : names) listed += n + " ";
    for (const auto &n : c.offered) EXPECT_TRUE(has(names, n)) << n << " missing from: " << listed;
    for (const auto &n : c.not_offered) EXPECT_FALSE(has(names, n)) << n << " offered: " << listed;
}

const char *const shop = R"(
namespace Shop {
    public class Item : GLib.Object {
        public int price;
        public static Item cheapest () { return new Item (); }
        public Item.named (string name) {}
        private int cost;
        public void sell () {}
    }
}
)";

std::string name_of_case(const ::testing::TestParamInfo<OfferCase> &info) {
    return info.param.what;
}

INSTANTIATE_TEST_SUITE_P(
    Completion, Offers,
    ::testing::Values(
        OfferCase{"InstanceMembersAndInherited",
                  "//- shop.vala\n" + std::string(shop) +
                      "//- user.vala\nclass User { void m () { Shop.Item item = null;\n item.$0\n} }",
                  {"price", "sell", "ref_sink"},
                  {"cheapest", "named", "cost", "secret", "dispose_hook", "Item"}},
        OfferCase{"TypeNameOffersStaticsAndCreationMethods",
                  "//- shop.vala\n" + std::string(shop) +
                      "//- user.vala\nclass User { void m () {\n Shop.Item.$0\n} }",
                  {"cheapest", "named"}, {"price", "sell"}},
        OfferCase{"NamespaceMembers",
                  "//- shop.vala\n" + std::string(shop) +
                      "//- user.vala\nclass User { void m () {\n Shop.$0\n} }",
                  {"Item"}, {}},
        OfferCase{"ThisSeesPrivateMembers",
                  "namespace N { class K : GLib.Object { private int own; void m () {\n this.$0\n} } }",
                  {"own", "m", "ref_sink", "dispose_hook"}, {"secret"}},
        OfferCase{"ScopeWithPrefix",
                  "namespace N { class K { int counter; void m (int count) { int cold = 1;\n co$0\n} } }",
                  {"counter", "count", "cold"}, {"m", "K"}}),
    name_of_case);

// ---- the buffer ahead of the model ---------------------------------------------------------

TEST(Buffer, LinesTypedSinceTheMergeStillCompleteInTheMethod) {
    const char *held = "class K {\n    void m () {\n        int total = 0;\n    }\n    void other () {}\n}\n";
    Fixture f("class K {\n    void m () {\n        int total = 0;\n        total += 1;\n\n"
              "        to$0\n    }\n    void other () {}\n}\n",
              held);
    EXPECT_TRUE(has(f.names(), "total"));
}

} // namespace
