#!/usr/bin/python3
"""The library through its introspection data, as a Python plug-in uses it: an engine
loads a small project on the main loop, then a symbol is read and described."""
import os
import sys

import gi

gi.require_version("Sorvane", "1.0")
from gi.repository import GLib, Sorvane  # noqa: E402

failures = 0


def check(ok, what):
    global failures
    if not ok:
        print("FAIL: " + what, file=sys.stderr)
        failures += 1


def check_equal(actual, expected, what):
    check(actual == expected, "%s: expected %r, got %r" % (what, expected, actual))


def cursor(path, needle):
    """The 0-based line of the first line containing needle and the column past it."""
    with open(path, encoding="utf-8") as f:
        for line, text in enumerate(f):
            at = text.find(needle)
            if at >= 0:
                return line, at + len(needle)
    raise AssertionError(needle + " not in " + path)


def main():
    path = os.path.join(os.environ["SORVANE_TEST_FIXTURES"], "bindings", "shelf.vala")
    loop = GLib.MainLoop()
    engine = Sorvane.CompletionEngine.new("python-test")
    # "file-parsed" is not connected: its result derives from libvala's report, a type
    # without introspection data, so PyGObject cannot marshal that signal's arguments.

    def on_end_parsing(e, sender):
        check(sender == engine, "end-parsing passes the engine")
        if e.lookup_symbol("Shelf") is not None:
            loop.quit()

    engine.connect("end-parsing", on_end_parsing)

    def timed_out():
        print("FAIL: no end-parsing within 120 s", file=sys.stderr)
        sys.exit(1)

    GLib.timeout_add_seconds(120, timed_out)
    engine.queue_sourcefile(path, None, False, False)
    loop.run()
    check(not engine.props.is_parsing, "not parsing after end-parsing")

    book = engine.lookup_symbol("Shelf.Book")
    check(book is not None, "Shelf.Book is in the model")
    if book is None:
        return 1
    check_equal(book.get_description(), "public Book : GLib.Object", "description")
    check_equal(book.props.description, "public Book : GLib.Object", "description property")
    check_equal(book.props.member_type, Sorvane.MemberType.CLASS, "kind")
    check(book.props.access & Sorvane.SymbolAccessibility.PUBLIC, "access")
    check_equal(book.get_parent().get_fully_qualified_name(), "Shelf", "parent")
    # A new array of borrowed symbols: they stay alive with the model, not with the array.
    members = book.get_children()
    check_equal([m.get_name() for m in members], ["_title", "pages", ".new", "open", "title"],
                "members")
    check_equal(members[3].props.member_type, Sorvane.MemberType.METHOD, "kind of open")
    del members

    # The code DOM is a fundamental type that PyGObject 3.42 cannot pass: the engine's
    # shortcuts run its queries. Member completion after "first.", from the buffer's text.
    with open(path, encoding="utf-8") as f:
        text = f.read()
    line, column = cursor(path, "first.")
    completion = engine.complete(path, text, line, column)
    check(completion.get_is_member_access(), "member access")
    check_equal(completion.get_receiver(), "first", "receiver")
    candidates = completion.get_candidates()
    check_equal([c.get_name() for c in candidates[:3]], ["title", "open", "pages"],
                "Book's own members first, the one the file uses most first")
    check("notify" in [c.get_name() for c in candidates], "inherited members offered")
    check_equal(candidates[1].get_description(), "public void open ()", "candidate description")
    check_equal(candidates[1].get_symbol().get_fully_qualified_name(), "Shelf.Book.open",
                "candidate symbol")
    check_equal(candidates[1].get_kind(), Sorvane.MemberType.METHOD, "candidate kind")
    del candidates, completion

    # Scope completion in an edited buffer that the model has not seen.
    edited = text.replace("first.open ();", "Bo")
    completion = engine.complete(path, edited, line, column - len("first.") + len("Bo"))
    check(not completion.get_is_member_access(), "scope completion")
    check_equal(completion.get_prefix(), "Bo", "prefix")
    check_equal(completion.get_candidates()[0].get_name(), "Book", "best scope candidate")

    named = engine.identify(path, text, line, column - 2)
    check(named is not None and named.get_name() == "first", "identify the local variable")
    count = engine.lookup_symbol_at(path, line, column)
    check(count is not None and count.get_fully_qualified_name() == "Shelf.count",
          "symbol at the cursor")

    check_equal(Sorvane.utils_symbols_get_symbol_type_description(Sorvane.MemberType.METHOD),
                "Method", "kind name")
    paths = Sorvane.utils_get_package_paths("gobject-2.0", None)
    check(len(paths) == 2 and paths[1].endswith("gobject-2.0.vapi"), "package paths")

    engine.remove_source_filename(path)
    return 0 if failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
