/* The library through its Vala binding: an engine loads a small project on the main loop,
 * then the model is read and queried with the binding's ownership rules (owned lookups,
 * borrowed getters, lists that hold or merely point at their elements). */

int failures = 0;

void check (bool ok, string what) {
	if (!ok) {
		stderr.printf ("FAIL: %s\n", what);
		failures++;
	}
}

void check_text (string? actual, string expected, string what) {
	check (actual == expected, "%s: expected [%s], got [%s]".printf (what, expected, actual ?? "(null)"));
}

/* The 0-based line of the first line of path that contains needle, and the column just
 * past it. */
void find_cursor (string path, string needle, out int line, out int column) {
	string text;
	try {
		FileUtils.get_contents (path, out text);
	} catch (FileError e) {
		error ("%s", e.message);
	}
	string[] lines = text.split ("\n");
	for (line = 0; line < lines.length; line++) {
		int at = lines[line].index_of (needle);
		if (at >= 0) {
			column = at + needle.length;
			return;
		}
	}
	error ("%s not found in %s", needle, path);
}

string[] names_of (Vala.List<Sorvane.Symbol> symbols) {
	string[] names = {};
	foreach (var s in symbols)
		names += s.name;
	return names;
}

int main (string[] args) {
	string fixtures = Environment.get_variable ("SORVANE_TEST_FIXTURES");
	string path = Path.build_filename (fixtures, "bindings", "shelf.vala");

	var loop = new MainLoop ();
	var engine = new Sorvane.CompletionEngine ("vala-test");
	/* The handlers see the engine unowned: a closure that owned it would keep it (and
	 * its parser thread) alive past the end of main. */
	unowned Sorvane.CompletionEngine watched = engine;
	int parsed_errors = -1;
	bool ended = false;
	engine.file_parsed.connect ((sender, source_path, result) => {
		check (sender == watched, "file-parsed passes the engine");
		if (source_path == path)
			parsed_errors = result.errors.size;
	});
	engine.end_parsing.connect ((sender) => {
		check (sender == watched, "end-parsing passes the engine");
		if (watched.codedom.lookup_source_file (path) != null) {
			ended = true;
			loop.quit ();
		}
	});
	Timeout.add_seconds (120, () => {
		stderr.printf ("FAIL: no end-parsing within 120 s\n");
		loop.quit ();
		return Source.REMOVE;
	});
	engine.queue_sourcefile (path);
	loop.run ();
	if (!ended)
		return 1;
	check (!engine.is_parsing, "not parsing after end-parsing");
	check (parsed_errors == 0, "the fixture parses without errors");

	unowned Sorvane.CodeDom dom = engine.codedom;
	Sorvane.Symbol? book = dom.lookup ("Shelf.Book");
	check (book != null, "Shelf.Book is in the model");
	if (book == null)
		return 1;
	check_text (book.description, "public Book : GLib.Object", "description");
	check (book.member_type == Sorvane.MemberType.CLASS, "kind of Shelf.Book");
	check ((book.access & Sorvane.SymbolAccessibility.PUBLIC) != 0, "access of Shelf.Book");
	check_text (book.parent.fully_qualified_name, "Shelf", "parent");
	check_text (string.joinv (",", names_of (book.children)), "_title,pages,.new,open,title", "members");
	check_text (book.base_types[0].type_name, "Object", "base type");

	/* The file's symbol list points at its symbols: reading it takes nothing from them. */
	Sorvane.SourceFile? file = dom.lookup_source_file (path);
	string[] declared = {};
	foreach (unowned Sorvane.Symbol s in file.symbols)
		declared += s.fully_qualified_name;
	check ("Shelf.Book.open" in declared, "the file lists Shelf.Book.open");
	var declared_array = file.get_symbols_array ();
	check (declared_array.length == file.symbols.size && declared_array[0] == file.symbols[0],
	       "the file's symbols as an array");
	check (file.symbols.size > 0 && file.symbols[0].get_type ().is_a (typeof (Sorvane.Symbol)),
	       "the file's symbols are symbols");

	/* The expression before a dot, inside count (): first is a Shelf.Book. */
	int line, column;
	find_cursor (path, "first.", out line, out column);
	var options = Sorvane.QueryOptions.standard ();
	Sorvane.QueryResult? answer = dom.get_symbol_type_for_name_and_path (options, "first", path, line, column);
	check (answer != null && !answer.is_empty, "first has a type");
	if (answer != null && !answer.is_empty) {
		unowned Sorvane.Symbol? type = answer.children[0].symbol;
		check_text (type.fully_qualified_name, "Shelf.Book", "type of first");
	}

	/* Member completion after "first.", from the buffer's text. */
	string text;
	try {
		FileUtils.get_contents (path, out text);
	} catch (FileError e) {
		error ("%s", e.message);
	}
	Sorvane.Completion completion = dom.complete (null, path, text, line, column);
	check (completion.is_member_access && completion.receiver == "first", "member access on first");
	unowned GenericArray<Sorvane.CompletionCandidate> candidates = completion.get_candidates ();
	check (candidates.length > 3, "candidates offered");
	if (candidates.length > 3) {
		check_text ("%s,%s,%s".printf (candidates[0].name, candidates[1].name, candidates[2].name),
		            "title,open,pages", "Book's own members first, the one the file uses most first");
		check_text (candidates[1].description, "public void open ()", "candidate description");
		check (candidates[1].symbol != null && candidates[1].symbol.fully_qualified_name == "Shelf.Book.open",
		       "candidate symbol");
	}
	/* The same through the engine, and the identifier under the cursor. */
	check (engine.complete (path, text, line, column).get_candidates ().length == candidates.length,
	       "the engine's shortcut answers alike");
	Sorvane.CompletionCandidate? named = dom.identify (null, path, text, line, column - 2);
	check (named != null && named.name == "first" && named.data_type != null, "identify the local variable");

	/* What is visible from count (): the function itself, its namespace's class. */
	Sorvane.Symbol? count = dom.lookup_symbol_at (path, line, column);
	check (count != null && count.fully_qualified_name == "Shelf.count", "symbol at the cursor");
	if (count != null) {
		Vala.List<Sorvane.Symbol> visible = dom.lookup_visible_symbols_from_symbol (
			count, "Bo", Sorvane.CompareMode.START_WITH, Sorvane.CaseSensitiveness.CASE_SENSITIVE);
		check ("Book" in names_of (visible), "Book is visible from count ()");
		/* The array forms: borrowed elements, and held ones for the visible symbols. */
		GenericArray<Sorvane.Symbol> held = dom.lookup_visible_symbols_array (
			count, "Bo", Sorvane.CompareMode.START_WITH, Sorvane.CaseSensitiveness.CASE_SENSITIVE);
		check (held.length == visible.size && held[0] == visible[0], "visible symbols as an array");
		GenericArray<unowned Sorvane.DataType> locals = count.get_local_variables_array ();
		check (locals.length == count.local_variables.size && locals[0].name == "first",
		       "local variables as an array");
		Sorvane.DataType? first = count.lookup_local_variable ("first");
		check (first != null && first.type_name == "Book", "the local variable first");
	}

	check_text (Sorvane.Utils.Symbols.get_symbol_type_description (Sorvane.MemberType.METHOD), "Method",
	            "kind name");
	var paths = Sorvane.Utils.get_package_paths ("gobject-2.0");
	check (paths.size == 2 && paths[1].has_suffix ("gobject-2.0.vapi"), "package paths of gobject-2.0");
	string[] strv = Sorvane.Utils.get_package_paths_strv ("gobject-2.0");
	check (strv.length == 2 && strv[1] == paths[1], "package paths as a string array");
	var item = new Sorvane.SourceItem ("x.gs", Sorvane.SourceType.AUTO);
	check (Sorvane.SourceItem.get_source_type (item.path) == Sorvane.SourceType.GENIE, "source type");

	engine.remove_source_filename (path);
	return failures == 0 ? 0 : 1;
}
