#!/usr/bin/env python3
"""sorvane-lsp over stdio: raw JSON-RPC written and read by the test.

usage: test-lsp.py SERVER FIXTURE_FOLDER
"""
import os
import shutil
import sys
import tempfile
import time
import unittest
import warnings

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lspclient import Server  # noqa: E402

BINARY = None
FIXTURE = None


def copy_fixture():
    """A private copy of the fixture project, so tests may change files on disk."""
    folder = tempfile.mkdtemp(prefix="sorvane-lsp-")
    root = os.path.join(os.path.realpath(folder), "shelf")
    shutil.copytree(FIXTURE, root)
    return root


def uri(root, name):
    return "file://" + os.path.join(root, name)


def utf16(text):
    return len(text.encode("utf-16-le")) // 2


def pos(line, character):
    return {"line": line, "character": character}


class Lifecycle(unittest.TestCase):
    def test_requests_before_initialize_are_refused(self):
        s = Server(BINARY)
        reply = s.request("textDocument/documentSymbol", {"textDocument": {"uri": "file:///x.vala"}})
        self.assertEqual(reply["error"]["code"], -32002)
        reply = s.request("shutdown")
        self.assertEqual(reply["error"]["code"], -32002)
        s.notify("exit")
        self.assertEqual(s.proc.wait(10), 1)

    def test_initialize_declares_what_is_implemented(self):
        s = Server(BINARY)
        caps = s.initialize()["result"]["capabilities"]
        self.assertEqual(caps["textDocumentSync"]["change"], 2)
        self.assertTrue(caps["textDocumentSync"]["openClose"])
        self.assertTrue(caps["documentSymbolProvider"])
        for absent in ("referencesProvider", "renameProvider", "codeActionProvider", "formattingProvider"):
            self.assertNotIn(absent, caps)
        self.assertEqual(s.request("initialize", {"capabilities": {}})["error"]["code"], -32600)
        self.assertIsNone(s.request("shutdown")["result"])
        # After shutdown only exit is served.
        self.assertEqual(s.request("textDocument/documentSymbol",
                                   {"textDocument": {"uri": "file:///x.vala"}})["error"]["code"], -32600)
        s.notify("exit")
        self.assertEqual(s.proc.wait(10), 0)

    def test_whole_texts_on_request(self):
        s = Server(BINARY)
        reply = s.request("initialize", {"capabilities": {}, "initializationOptions": {"textDocumentSync": "full"}})
        self.assertEqual(reply["result"]["capabilities"]["textDocumentSync"]["change"], 1)
        s.notify("exit")
        self.assertEqual(s.proc.wait(10), 1)

    def test_exit_without_shutdown_and_disconnect_end_with_status_1(self):
        s = Server(BINARY)
        s.initialize()
        s.notify("exit")
        self.assertEqual(s.proc.wait(10), 1)

        s = Server(BINARY)
        s.initialize()
        self.assertEqual(s.close(), 1)  # the client just goes away
        time.sleep(0.1)
        self.assertIn("sorvane-lsp: client disconnected", s.stderr_lines)


class Robustness(unittest.TestCase):
    def setUp(self):
        self.s = Server(BINARY)
        self.s.initialize()

    def tearDown(self):
        self.s.request("shutdown")
        self.s.notify("exit")
        self.assertEqual(self.s.proc.wait(10), 0)

    def alive(self):
        reply = self.s.request("textDocument/documentSymbol", {"textDocument": {"uri": "file:///nonexistent/a.vala"}})
        self.assertEqual(reply["error"]["code"], -32602)

    def test_bad_messages_get_errors_and_the_server_keeps_serving(self):
        s = self.s
        cases = [
            # (raw bytes, expected error code of the reply with id null)
            (b'Content-Length: 10\r\n\r\n{"id": 1, ', -32700),       # not JSON
            (b'Content-Length: 5\r\n\r\n[1,2]', -32600),             # not an object
            (b'Content-Length: 2\r\n\r\n{}', -32600),                # no method
            (b'Content-Type: text/plain\r\n\r\n{"id": 7}', -32700),  # no Content-Length
            (b'Content-Length: many\r\n\r\n{}', -32700),             # not a number
            (b'Content-Length: 99999999999\r\n\r\n{}', -32700),      # absurd
        ]
        for raw, code in cases:
            with self.subTest(raw=raw):
                s.write_raw(raw)
                reply = s.response(None)
                self.assertEqual(reply["error"]["code"], code)
                self.alive()
        # The message may have changed a document: the user is told, once in a while.
        shown = [n for n in s.notifications if n["method"] == "window/showMessage"]
        self.assertEqual(len(shown), 1)
        self.assertIn("close and reopen", shown[0]["params"]["message"])

    def test_bodies_json_glib_cannot_take(self):
        # json-glib makes a string that is no UTF-8 of a lone surrogate escape, of bytes
        # that are no UTF-8 and of an octal escape (also behind a quote in a
        # single-quoted string, which it takes too); it reads 1e999 as an infinity it
        # writes back as no JSON; deep nesting overflowed its recursive parser. Each
        # gets a parse error, in UTF-8 even where json-glib's message is not.
        def hover(uri):
            return (b'{"jsonrpc":"2.0","id":5,"method":"textDocument/hover","params":{"textDocument":'
                    b'{"uri":"' + uri + b'"},"position":{"line":0,"character":0}}}')
        bodies = [
            hover(b"file:///tmp/\\ud800.vala"),
            hover(b"file:///tmp/\xbf\xff.vala"),
            hover(b"file:///tmp/\\214.vala"),
            hover(b"file:///tmp/\\x41.vala"),
            b'{"jsonrpc":"2.0","method":"x","params":[\'"\', "\\214"]}',
            b'{"jsonrpc":"2.0","id":1e999,"method":"shutdown"}',
            # Not JSON, though json-glib takes it.
            b'{"jsonrpc":"2.0","id":7,"method":"shutdown"} trailing',
            b'{"jsonrpc":"2.0","id":0x10,"method":"shutdown"}',
            # json-glib's message quotes the string cut inside the emoji's UTF-8.
            b'{"jsonrpc":"2.0","method":"' + b"x" * 26 + b'\\ud83d\\ude00": 1}',
            b'{"jsonrpc":"2.0","id":6,"method":"completionItem/resolve","params":{"label":"a","x":-1e999}}',
            b"[" * 200000 + b"]" * 200000,
            b'{"a":' * 100000 + b"1" + b"}" * 100000,
        ]
        for body in bodies:
            with self.subTest(body=body[:40]):
                self.s.write_raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)
                error = self.s.response(None)["error"]
                self.assertEqual(error["code"], -32700)
                self.assertTrue(error["message"])
                self.alive()

    def test_pipes_and_devices_are_not_read(self):
        folder = tempfile.mkdtemp(prefix="sorvane-lsp-")
        fifo = os.path.join(folder, "pipe.vala")
        os.mkfifo(fifo)
        for path in (fifo, "/dev/zero"):
            with self.subTest(path=path):
                reply = self.s.request("textDocument/hover", {"textDocument": {"uri": "file://" + path},
                                                              "position": pos(0, 0)})
                self.assertEqual(reply["error"]["code"], -32602)
        shutil.rmtree(folder)

    def test_edits_at_odd_places(self):
        doc = "file:///nonexistent/odd.vala"
        self.s.notify("textDocument/didOpen", {"textDocument": {"uri": doc, "languageId": "vala", "version": 1,
                                                                 "text": "// \U0001F389\0x\nclass A {}\n"}})
        edits = [
            # Inside the surrogate pair of the emoji: the edit goes after the character.
            ({"start": pos(0, 4), "end": pos(0, 4)}, "\nclass Mid {} //"),
            # Past the end of the text: appended.
            ({"start": pos(40, 3), "end": pos(90, 0)}, "class End {}\n"),
            # Reversed: the same range the right way round.
            ({"start": pos(2, 10), "end": pos(2, 0)}, "class B {}"),
            # After a NUL, read as U+FFFD (one UTF-16 unit, like the NUL): the server's
            # text is not cut short there, so the edit lands where the client put it.
            ({"start": pos(1, 16), "end": pos(1, 17)}, "\nclass Nul {}"),
            # Not a range: skipped.
            ({"start": pos(-1, 0), "end": pos(0, 0)}, "class Never {}"),
            ({"start": pos(0, 0)}, "class Never {}"),
        ]
        for version, (rng, text) in enumerate(edits, start=2):
            self.s.notify("textDocument/didChange", {"textDocument": {"uri": doc, "version": version},
                                                     "contentChanges": [{"range": rng, "text": text}]})
        deadline = time.time() + 20
        names = None
        while time.time() < deadline:
            reply = self.s.request("textDocument/documentSymbol", {"textDocument": {"uri": doc}})
            names = [sym["name"] for sym in reply.get("result") or []]
            if names == ["Mid", "Nul", "B", "End"]:
                break
            time.sleep(0.1)
        self.assertEqual(names, ["Mid", "Nul", "B", "End"])

    def test_documents_without_a_source_extension(self):
        # The engine reads a file by the grammar its extension names: such a buffer is
        # kept and asked about, but never handed to the engine (which would refuse it
        # with a critical, at the opening and again at the closing).
        doc = "file:///nonexistent/script"
        self.s.notify("textDocument/didOpen", {"textDocument": {"uri": doc, "languageId": "vala", "version": 1,
                                                                 "text": "class Script { void f () { this. } }\n"}})
        self.s.notify("textDocument/didChange", {"textDocument": {"uri": doc, "version": 2},
                                                 "contentChanges": [{"text": "class Script {}\n"}]})
        self.assertEqual(self.s.request("textDocument/documentSymbol", {"textDocument": {"uri": doc}})["result"], [])
        reply = self.s.request("textDocument/completion", {"textDocument": {"uri": doc}, "position": pos(0, 5)})
        self.assertIn("items", reply["result"])
        self.s.notify("textDocument/didClose", {"textDocument": {"uri": doc}})
        self.alive()
        self.assertFalse([line for line in self.s.stderr_lines if "sourceitem:" in line])

    def test_unknown_methods_and_notifications(self):
        reply = self.s.request("textDocument/noSuchThing", {})
        self.assertEqual(reply["error"]["code"], -32601)
        self.s.notify("$/cancelRequest", {"id": 3})
        self.s.notify("workspace/noSuchNotification", {"x": [1, 2]})
        self.alive()

    def test_bad_params(self):
        cases = [
            ("textDocument/documentSymbol", {}),
            ("textDocument/documentSymbol", {"textDocument": {"uri": 7}}),
            ("textDocument/documentSymbol", {"textDocument": {"uri": "http://example/a.vala"}}),
            ("textDocument/documentSymbol", {"textDocument": {"uri": "file:///never/opened.vala"}}),
        ]
        for method, params in cases:
            with self.subTest(params=params):
                self.assertEqual(self.s.request(method, params)["error"]["code"], -32602)
        # Notifications about documents never opened are logged, not answered.
        self.s.notify("textDocument/didChange", {"textDocument": {"uri": "file:///never/opened.vala", "version": 2},
                                                 "contentChanges": [{"text": "x"}]})
        self.s.notify("textDocument/didClose", {"textDocument": {"uri": "file:///never/opened.vala"}})
        self.alive()


class NotUtf8(unittest.TestCase):
    def test_outline_of_a_latin1_file_counts_each_odd_byte_once(self):
        # A file on disk in Latin-1: each byte that is no UTF-8 is one character to the
        # client (shown as U+FFFD), before the name as everywhere else.
        root = os.path.join(os.path.realpath(tempfile.mkdtemp(prefix="sorvane-lsp-")), "latin")
        os.mkdir(root)
        with open(os.path.join(root, "e.vala"), "wb") as f:
            f.write(b"/* \xe9\xe9\xe9\xe9 */ public class Note { }\n")
        s = Server(BINARY, root=root)
        s.initialize()
        s.wait_indexed()
        reply = s.request("textDocument/documentSymbol", {"textDocument": {"uri": uri(root, "e.vala")}})
        note = reply["result"][0]
        self.assertEqual(note["name"], "Note")
        self.assertEqual(note["selectionRange"], {"start": pos(0, 24), "end": pos(0, 28)})
        s.request("shutdown")
        s.notify("exit")
        self.assertEqual(s.proc.wait(10), 0)
        shutil.rmtree(os.path.dirname(root))


class Indexed:
    """One indexed server on a copy of the fixture project, shared by the tests of a
    class."""

    @classmethod
    def setUpClass(cls):
        cls.root = copy_fixture()
        cls.s = Server(BINARY, cls.root)
        cls.s.initialize()
        cls.s.wait_indexed()

    @classmethod
    def tearDownClass(cls):
        cls.s.request("shutdown")
        cls.s.notify("exit")
        assert cls.s.proc.wait(10) == 0
        shutil.rmtree(os.path.dirname(cls.root))

    def lines(self, name):
        with open(os.path.join(self.root, name), encoding="utf-8") as f:
            return f.read().split("\n")

    def open(self, name, text=None):
        text = text if text is not None else "\n".join(self.lines(name))
        self.s.notify("textDocument/didOpen", {"textDocument": {"uri": uri(self.root, name), "languageId": "vala",
                                                                 "version": 1, "text": text}})
        return text

    def close(self, name):
        self.s.notify("textDocument/didClose", {"textDocument": {"uri": uri(self.root, name)}})

    def at(self, method, name, line, character):
        return self.s.request(method, {"textDocument": {"uri": uri(self.root, name)},
                                       "position": pos(line, character)})["result"]



class Workspace(Indexed, unittest.TestCase):
    def test_hover_and_definition(self):
        main = self.lines("src/main.vala")
        book = self.lines("src/book.vala")
        describe = main[5].index("describe") + 2
        hover = self.at("textDocument/hover", "src/main.vala", 5, describe)
        self.assertEqual(hover["contents"]["kind"], "markdown")
        self.assertTrue(hover["contents"]["value"].startswith("```vala\npublic string describe ()\n```"))
        self.assertEqual(hover["range"], {"start": pos(5, main[5].index("describe")),
                                          "end": pos(5, main[5].index("describe") + 8)})
        self.assertIsNone(self.at("textDocument/hover", "src/main.vala", 1, 0))  # a blank line
        cases = [
            # (line, column in main.vala, file, line, name it points at)
            (3, main[3].index("Book") + 1, "src/book.vala", 1, "Book"),      # a type name
            (4, main[4].index("book") + 1, "src/main.vala", 3, "book"),      # a local
            (5, describe, "src/book.vala", 10, "describe"),                    # a member after a dot
            (4, main[4].index("pages") + 1, "src/book.vala", 3, "pages"),
        ]
        for line, column, file, target, name in cases:
            with self.subTest(name=name, line=line):
                where = self.at("textDocument/definition", "src/main.vala", line, column)
                text = (book if file == "src/book.vala" else main)[target]
                start = utf16(text[:text.index(name)])
                self.assertEqual(where, {"uri": uri(self.root, file),
                                         "range": {"start": pos(target, start), "end": pos(target, start + utf16(name))}})

    def test_positions_past_the_end_are_clamped(self):
        self.assertIsInstance(self.at("textDocument/completion", "src/main.vala", 400, 3)["items"], list)
        self.assertIsInstance(self.at("textDocument/completion", "src/main.vala", 0, 999)["items"], list)
        reply = self.s.request("textDocument/hover", {"textDocument": {"uri": uri(self.root, "src/main.vala")},
                                                      "position": pos(-1, 0)})
        self.assertEqual(reply["error"]["code"], -32602)

    def test_indexing_reports_progress(self):
        kinds = [n["params"]["value"]["kind"] for n in self.s.notifications if n["method"] == "$/progress"]
        self.assertEqual(kinds[0], "begin")
        self.assertIn("report", kinds)
        self.assertEqual(kinds[-1], "end")
        created = [r for r in self.s.requests if r["method"] == "window/workDoneProgress/create"]
        self.assertEqual(len(created), 1)
        last = [n for n in self.s.notifications if n["method"] == "$/progress"
                and n["params"]["value"]["kind"] == "report"][-1]["params"]["value"]
        # src/book.vala, src/main.vala and the binding files of gio-2.0 named by
        # meson.build; build/generated.vala is in a build folder and left out.
        self.assertRegex(last["message"], r"^(\d+)/\1 files$")
        self.assertEqual(last["percentage"], 100)

    def test_document_symbols_form_the_outline(self):
        reply = self.s.request("textDocument/documentSymbol", {"textDocument": {"uri": uri(self.root, "src/book.vala")}})
        top = reply["result"]
        self.assertEqual([t["name"] for t in top], ["Shelf"])
        shelf = top[0]
        self.assertEqual(shelf["kind"], 3)
        self.assertEqual(shelf["range"]["start"], pos(0, 0))
        self.assertEqual(shelf["range"]["end"]["line"], 19)
        self.assertEqual([c["name"] for c in shelf["children"]], ["Book", "Genre"])
        names = {c["name"]: c for c in shelf["children"]}
        book = names["Book"]
        self.assertEqual(book["kind"], 5)
        self.assertEqual(book["selectionRange"], {"start": pos(1, 17), "end": pos(1, 21)})
        self.assertEqual(book["detail"], "public Book : GLib.Object")
        members = [(c["name"], c["kind"]) for c in book["children"]]
        self.assertEqual(members, [("title", 7), ("pages", 8), ("MARK", 14), ("LIMIT", 14),
                                   ("Book", 9), ("describe", 6)])
        # LIMIT stands after a string of non-ASCII characters, one of them outside the
        # BMP: libvala counts the literal in characters, the protocol in UTF-16 units.
        line = self.lines("src/book.vala")[4]
        limit = [c for c in book["children"] if c["name"] == "LIMIT"][0]
        self.assertEqual(limit["selectionRange"]["start"], pos(4, utf16(line[:line.index("LIMIT")])))
        self.assertEqual([c["name"] for c in names["Genre"]["children"]], ["NOVEL", "POETRY"])
        # Every child lies inside its parent's range.
        def inside(child, parent):
            start = lambda r: (r["start"]["line"], r["start"]["character"])
            end = lambda r: (r["end"]["line"], r["end"]["character"])
            return start(parent) <= start(child) and end(child) <= end(parent)
        for child in book["children"]:
            self.assertTrue(inside(child["range"], book["range"]), child)
            self.assertTrue(inside(child["selectionRange"], child["range"]), child)

    def test_flat_symbols_for_clients_without_hierarchy(self):
        s = Server(BINARY, self.root)
        s.initialize({})
        s.notify("textDocument/didOpen", {"textDocument": {"uri": uri(self.root, "src/book.vala"), "languageId": "vala",
                                                            "version": 1, "text": open(os.path.join(self.root, "src/book.vala")).read()}})
        deadline = time.time() + 20
        while time.time() < deadline:
            result = s.request("textDocument/documentSymbol", {"textDocument": {"uri": uri(self.root, "src/book.vala")}})["result"]
            if len(result) > 5:
                break
            time.sleep(0.1)
        by_name = {r["name"]: r for r in result}
        self.assertEqual(by_name["describe"]["containerName"], "Shelf.Book")
        self.assertEqual(by_name["describe"]["kind"], 6)
        self.assertEqual(by_name["describe"]["location"]["uri"], uri(self.root, "src/book.vala"))
        s.request("shutdown")
        s.notify("exit")
        self.assertEqual(s.proc.wait(10), 0)


class Editing(Indexed, unittest.TestCase):
    """Edits documents, so it gets a server of its own: the others read a model that
    does not change under them."""

    def test_completion_after_a_dot_reads_the_current_text(self):
        self.open("src/main.vala")
        # Typed just now, after a string with non-ASCII characters (one outside the BMP);
        # the model has not seen this text and does not need to.
        typed = '    print ("Été 🎉"); book.'
        self.s.notify("textDocument/didChange", {"textDocument": {"uri": uri(self.root, "src/main.vala"), "version": 2},
                                                 "contentChanges": [{"range": {"start": pos(5, 0), "end": pos(5, 0)},
                                                                     "text": typed + "\n"}]})
        end = utf16(typed)
        items = self.at("textDocument/completion", "src/main.vala", 5, end)["items"]
        by_label = {i["label"]: i for i in items}
        self.assertEqual([i["label"] for i in items[:3]], ["describe", "pages", "title"])
        self.assertEqual(by_label["describe"]["kind"], 2)
        self.assertEqual(by_label["pages"]["kind"], 5)
        self.assertEqual(by_label["title"]["kind"], 10)
        self.assertEqual(by_label["describe"]["detail"], "public string describe ()")
        self.assertIn("bind_property", by_label)  # inherited from GLib.Object
        self.assertEqual(by_label["pages"]["textEdit"], {"range": {"start": pos(5, end), "end": pos(5, end)},
                                                         "newText": "pages"})
        self.assertEqual(sorted(items, key=lambda i: i["sortText"]), items)
        # The documentation comes with resolve.
        self.assertNotIn("documentation", by_label["describe"])
        resolved = self.s.request("completionItem/resolve", by_label["describe"])["result"]
        self.assertEqual(resolved["documentation"], "Method: describe\n\nstring describe  ()")
        self.assertEqual(resolved["label"], "describe")
        # A typed prefix is what the edit replaces.
        self.s.notify("textDocument/didChange", {"textDocument": {"uri": uri(self.root, "src/main.vala"), "version": 3},
                                                 "contentChanges": [{"range": {"start": pos(5, end), "end": pos(5, end)},
                                                                     "text": "pa"}]})
        items = self.at("textDocument/completion", "src/main.vala", 5, end + 2)["items"]
        self.assertEqual(items[0]["label"], "pages")
        self.assertEqual(items[0]["textEdit"]["range"], {"start": pos(5, end), "end": pos(5, end + 2)})
        self.assertEqual(items[0]["filterText"], "pages")
        self.close("src/main.vala")


    # A buffer that exists only in the editor, asking what Shelf holds.
    def shelf_probe(self, name):
        self.open(name, "void probe () {\n    Shelf.\n}\n")
        return lambda: {i["label"] for i in self.at("textDocument/completion", name, 1, 10)["items"]}

    def eventually(self, condition, what):
        deadline = time.time() + 20
        while time.time() < deadline:
            if condition():
                return
            time.sleep(0.1)
        self.fail(what)

    def test_closing_an_unsaved_buffer_brings_back_the_file(self):
        shelf_members = self.shelf_probe("src/probe-close.vala")
        self.eventually(lambda: "Genre" in shelf_members(), "Shelf's members never offered")
        edited = "\n".join(self.lines("src/book.vala")).replace("enum Genre", "enum Kind")
        self.open("src/book.vala", edited)
        self.eventually(lambda: "Kind" in shelf_members(), "the edited buffer never reached the model")
        # Closed without saving: the file on disk, whose time has not moved, is the truth.
        self.close("src/book.vala")
        self.eventually(lambda: "Genre" in shelf_members() and "Kind" not in shelf_members(),
                   "the closed buffer's text stayed in the model")
        self.close("src/probe-close.vala")

    def test_files_changed_on_disk_are_followed(self):
        shelf_members = self.shelf_probe("src/probe.vala")
        self.eventually(lambda: "Book" in shelf_members(), "Shelf's members never offered")
        self.assertNotIn("Lamp", shelf_members())
        lamp = os.path.join(self.root, "src", "lamp.vala")
        with open(lamp, "w", encoding="utf-8") as f:
            f.write("namespace Shelf { public class Lamp : Object { public int watts; } }\n")
        self.eventually(lambda: "Lamp" in shelf_members(), "a file created on disk never reached the model")
        os.unlink(lamp)
        self.eventually(lambda: "Lamp" not in shelf_members(), "a file deleted on disk stayed in the model")
        reply = self.s.request("textDocument/documentSymbol", {"textDocument": {"uri": uri(self.root, "src/lamp.vala")}})
        self.assertEqual(reply["error"]["code"], -32602)  # gone, and never opened
        # A file in a build folder is not the project's.
        with open(os.path.join(self.root, "build", "late.vala"), "w", encoding="utf-8") as f:
            f.write("namespace Shelf { public class Late {} }\n")
        time.sleep(1)
        self.assertNotIn("Late", shelf_members())
        self.close("src/probe.vala")


class Diagnostics(unittest.TestCase):
    def test_syntax_errors_are_published_and_cleared(self):
        root = copy_fixture()
        s = Server(BINARY, root)
        s.initialize()
        s.wait_indexed()
        doc = uri(root, "src/main.vala")
        text = open(os.path.join(root, "src/main.vala")).read()
        s.notify("textDocument/didOpen", {"textDocument": {"uri": doc, "languageId": "vala", "version": 1, "text": text}})
        # Break line 4 after a non-ASCII string: "Été" is 3 characters, 3 UTF-16 units.
        s.notify("textDocument/didChange", {"textDocument": {"uri": doc, "version": 2}, "contentChanges": [
            {"range": {"start": pos(3, 30), "end": pos(3, 31)}, "text": ") +"}]})
        published = s.wait_notification(lambda n: n["method"] == "textDocument/publishDiagnostics"
                                        and n["params"]["uri"] == doc and n["params"]["diagnostics"])
        self.assertEqual(published["params"]["version"], 2)
        d = published["params"]["diagnostics"][0]
        self.assertEqual(d["severity"], 1)
        self.assertIn("syntax error", d["message"])
        self.assertEqual(d["range"]["start"]["line"], 3)
        # Fixed again: the list is cleared.
        s.notify("textDocument/didChange", {"textDocument": {"uri": doc, "version": 3}, "contentChanges": [{"text": text}]})
        s.wait_notification(lambda n: n["method"] == "textDocument/publishDiagnostics"
                            and n["params"]["uri"] == doc and not n["params"]["diagnostics"])
        s.request("shutdown")
        s.notify("exit")
        self.assertEqual(s.proc.wait(10), 0)
        shutil.rmtree(os.path.dirname(root))


if __name__ == "__main__":
    BINARY, FIXTURE = sys.argv[1], sys.argv[2]
    warnings.simplefilter("ignore", ResourceWarning)
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[3:])
