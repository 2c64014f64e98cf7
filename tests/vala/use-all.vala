/* Built, never run: one use of every member of the binding, so that valac's C output
 * meets every declaration of the header once. A binding whose parameter or return type,
 * constness or argument order disagrees with the header fails this build (see the C
 * warnings made errors in meson.build). */

void use_symbol (Sorvane.Symbol s, Sorvane.DataType t, Sorvane.SourceReference r, Sorvane.SourceFile f,
                 Sorvane.QueryOptions o) {
	unowned string? n = s.name;
	s.display_name = s.display_name;
	string q = s.fully_qualified_name;
	bool b = s.is_root || s.is_static || s.has_children || s.has_static_child
		|| s.has_creation_method_child || s.has_parameters || s.has_local_variables
		|| s.has_base_types || s.has_source_references || s.has_resolved_targets
		|| s.has_generic_type_arguments || s.is_generic_type_argument || s.has_specialized_symbols
		|| s.is_virtual || s.is_abstract || s.overrides;
	s.member_type = s.member_type;
	s.access = s.access;
	s.binding = s.binding;
	s.parent = s.parent;
	Vala.List<Sorvane.Symbol>? children = s.children;
	s.add_child (s);
	s.remove_child (s);
	s.static_child_count = s.static_child_count + s.static_child_count_field;
	s.creation_method_child_count = s.creation_method_child_count + s.creation_method_child_count_field;
	s.return_type = s.return_type;
	unowned Sorvane.DataType? st = s.symbol_type;
	s.parameters = s.parameters;
	s.add_parameter (t);
	s.remove_parameter (t);
	s.local_variables = s.local_variables;
	s.add_local_variable (t);
	s.remove_local_variable (t);
	s.base_types = s.base_types;
	s.add_base_type (t);
	s.remove_base_type (t);
	s.source_references = s.source_references;
	s.add_source_reference (r);
	s.remove_source_reference (r);
	unowned Sorvane.SourceReference? r1 = s.lookup_source_reference_filename ("x");
	Sorvane.SourceReference? r2 = s.lookup_source_reference_sourcefile (f);
	unowned Vala.List<unowned Sorvane.Symbol>? targets = s.get_resolved_targets ();
	targets = s.resolved_targets;
	targets = s.resolve_targets;
	s.add_resolved_target (s);
	s.remove_resolved_target (s);
	s.destroy_thyself ();
	Sorvane.Symbol? c = s.lookup_child ("x");
	Sorvane.DataType? d = s.lookup_local_variable ("x");
	d = s.lookup_datatype_for_variable_name (Sorvane.CompareMode.EXACT, "x");
	d = s.lookup_datatype_for_symbol_name (Sorvane.CompareMode.EXACT, "x", Sorvane.SymbolAccessibility.ANY);
	d = s.lookup_datatype_for_name (Sorvane.CompareMode.START_WITH, "x", Sorvane.SymbolAccessibility.ANY);
	d = s.scope_lookup_datatype_for_name (Sorvane.CompareMode.EXACT, "x");
	c = s.get_default_constructor ();
	s.generic_type_arguments = s.generic_type_arguments;
	s.add_generic_type_argument (s);
	s.remove_generic_type_argument (s);
	s.is_generic_type_argument = b;
	c = s.get_generic_type_argument ("T");
	s.generic_parent = s.generic_parent;
	s.add_specialized_symbol (s);
	s.remove_specialized_symbol (s);
	s.specialize_generic_symbol (new Vala.ArrayList<Sorvane.DataType> ());
	Sorvane.Symbol copy = s.copy ();
	string texts = s.access_string + s.binding_string + s.description + s.markup_description
		+ s.info + s.build_info ();
	b = s.check_options (o);
	GenericArray<unowned Sorvane.Symbol> a1 = s.get_children_array ();
	GenericArray<unowned Sorvane.DataType> a2 = s.get_parameters_array ();
	a2 = s.get_local_variables_array ();
	a2 = s.get_base_types_array ();
	GenericArray<unowned Sorvane.SourceReference> a3 = s.get_source_references_array ();
	a1 = s.get_resolved_targets_array ();
	a1 = s.get_generic_type_arguments_array ();
	unowned Sorvane.VoidType v = Sorvane.Symbol.VOID;
	unowned Sorvane.EllipsisType e = Sorvane.Symbol.ELLIPSIS;
	var s2 = new Sorvane.Symbol ("x", Sorvane.MemberType.METHOD);
	var v2 = new Sorvane.VoidType ();
}

void use_types (Sorvane.DataType t, Sorvane.Symbol s, Sorvane.SourceReference r, Sorvane.SourceFile f,
                Sorvane.CodeDom dom) {
	var t2 = new Sorvane.DataType ("int", null);
	var e = new Sorvane.EllipsisType ();
	t.symbol = s;
	unowned Sorvane.Symbol? s1 = t.symbol;
	t.name = t.name;
	t.type_name = t.type_name;
	t.is_array = t.is_array;
	t.is_pointer = t.is_pointer;
	t.is_generic = t.is_generic;
	t.is_nullable = t.is_nullable;
	t.is_out = t.is_out;
	t.is_ref = t.is_ref;
	t.is_dynamic = t.is_dynamic;
	t.is_ellipsis = t.is_ellipsis;
	t.is_iterator = t.is_iterator;
	t.default_expression = t.default_expression;
	t.source_reference = t.source_reference;
	t.generic_types = t.generic_types;
	bool b = t.has_generic_types || t.unresolved;
	t.add_generic_type (t2);
	t.remove_generic_type (t2);
	string d = t.description;
	Sorvane.DataType c = t.copy ();
	GenericArray<unowned Sorvane.DataType> a = t.get_generic_types_array ();

	var r2 = new Sorvane.SourceReference ();
	r.file = r.file;
	r.first_line = r.first_line;
	r.last_line = r.last_line;
	r.first_column = r.first_column;
	r.last_column = r.last_column;
	b = r.contains_position (1, 1) || r.contains_source_reference (r2);

	var f2 = new Sorvane.SourceFile ("x.vala");
	f.filename = f.filename;
	b = f.update_last_modification_time () || f.has_using_directives || f.has_symbols;
	long secs = f.last_modification_time.tv_sec;
	f.using_directives = f.using_directives;
	Sorvane.DataType? u = f.lookup_using_directive ("GLib");
	u = f.add_using_directive ("GLib");
	f.remove_using_directive ("GLib");
	f.symbols = f.symbols;
	f.add_symbol (s);
	f.remove_symbol_from_codedom (s);
	f.remove_symbol (s);
	f.codedom = dom;
	unowned Sorvane.CodeDom? d2 = f.codedom;
	a = f.get_using_directives_array ();
	GenericArray<unowned Sorvane.Symbol> a2 = f.get_symbols_array ();
}

void use_dom (Sorvane.CodeDom dom, Sorvane.Symbol s, Sorvane.SourceFile f, Sorvane.QueryOptions o) {
	var dom2 = new Sorvane.CodeDom ();
	dom.root = dom.root;
	dom.source_files = dom.source_files;
	bool b = dom.has_source_files;
	Sorvane.SourceFile? f2 = dom.lookup_source_file ("x");
	f2 = dom.add_source_file ("x");
	dom.remove_source (f);
	Sorvane.Symbol? s2 = dom.lookup ("x");
	dom.dump_symbols ();
	s2 = dom.lookup_symbol_at ("x", 0, 0);
	s2 = dom.get_symbol_for_source_and_position (f, 0, 0);
	Vala.List<Sorvane.Symbol> visible = dom.lookup_visible_symbols_from_symbol (s, null,
		Sorvane.CompareMode.EXACT, Sorvane.CaseSensitiveness.AUTO);
	Sorvane.QueryResult? q = dom.get_symbol_for_name_and_path (o, "x", "x", 0, 0);
	q = dom.get_symbol_type_for_name_and_path (o, "x", "x", 0, 0);
	q = dom.get_symbols_for_path (o, "x");
	Sorvane.Completion c = dom.complete (o, "x", null, 0, 0);
	Sorvane.CompletionCandidate? id = dom.identify (null, "x", "text", 0, 0);
	GenericArray<unowned Sorvane.SourceFile> a1 = dom.get_source_files_array ();
	GenericArray<Sorvane.Symbol> a2 = dom.lookup_visible_symbols_array (s, "x",
		Sorvane.CompareMode.START_WITH, Sorvane.CaseSensitiveness.CASE_INSENSITIVE);
	unowned Vala.HashMap<unowned string, unowned Sorvane.Symbol>? table = dom.symbols;
	unowned Vala.List<unowned Sorvane.Symbol>? unresolved = dom.unresolved_symbols;

	unowned GenericArray<Sorvane.CompletionCandidate> candidates = c.get_candidates ();
	string text = c.prefix + c.receiver;
	int n = c.prefix_column;
	b = c.is_member_access;
	if (id != null) {
		text = id.name + id.description + id.info + id.file;
		Sorvane.MemberType k = id.kind;
		unowned Sorvane.Symbol? cs = id.symbol;
		unowned Sorvane.DataType? ct = id.data_type;
		n = id.rank + id.line + id.column;
	}

	var o2 = new Sorvane.QueryOptions ();
	o2 = Sorvane.QueryOptions.standard ();
	o2 = Sorvane.QueryOptions.creation_methods ();
	o2 = Sorvane.QueryOptions.factory_methods ();
	o2 = Sorvane.QueryOptions.error_domains ();
	o2.dump_settings ();
	b = o.all_symbols || o.only_creation_methods || o.only_static_factories || o.only_error_domains
		|| o.exclude_creation_methods || o.exclude_code_node || o.auto_member_binding_mode;
	o.access = Sorvane.SymbolAccessibility.PUBLIC | Sorvane.SymbolAccessibility.PROTECTED;
	o.binding = Sorvane.MemberBinding.INSTANCE;
	o.compare_mode = Sorvane.CompareMode.START_WITH;

	var q2 = new Sorvane.QueryResult ();
	Sorvane.ResultItem item = q2.new_result_item (null, s);
	q2.add_result_item (item);
	q2.children = q2.children;
	b = q2.is_empty;
	n = q2.items_created;
	GenericArray<unowned Sorvane.ResultItem> items = q2.get_children_array ();
	var item2 = new Sorvane.ResultItem ();
	item2.add_result_item (item);
	item2.symbol = item2.symbol;
	item2.parent = item2.parent;
	item2.children = item2.children;
	items = item2.get_children_array ();

	var resolver = new Sorvane.SymbolResolver ();
	resolver.resolve (dom);
}

async void use_engine (Sorvane.CompletionEngine engine, Sorvane.CodeDom dom, Sorvane.Symbol s,
                       Vala.SourceFile vala_file, Vala.CodeContext context) {
	engine.add_vapi_dir ("x");
	engine.remove_vapi_dir ("x");
	var item = new Sorvane.SourceItem ("x.vala", Sorvane.SourceType.VALA);
	item.content = "x";
	item.source_type = Sorvane.SourceType.VAPI;
	item.is_glib = true;
	item.context = context;
	unowned string p = item.path;
	Sorvane.SourceItem item2 = item.copy ();
	engine.queue_source (item);
	engine.queue_sourcefile ("x", null, false, false);
	var paths = new Vala.ArrayList<string> (str_equal);
	engine.queue_sourcefiles (paths);
	var items = new Vala.ArrayList<Sorvane.SourceItem> ();
	bool b = engine.queue_sources (items, true);
	engine.queue_sourcefiles_strv ({ "x", "y" });
	var array = new GenericArray<Sorvane.SourceItem> ();
	b = engine.queue_sources_array (array);
	engine.remove_source_filename ("x");
	double parse, merge, resolve;
	engine.get_timings (out parse, out merge, out resolve);
	b = engine.is_parsing || engine.extended_inference;
	engine.extended_inference = true;
	unowned Sorvane.CodeDom d = engine.codedom;
	unowned string id = engine.id;
	Sorvane.Symbol? found = engine.lookup_symbol ("x");
	found = engine.lookup_symbol_at ("x", 0, 0);
	Sorvane.Completion c = engine.complete ("x", null, 0, 0);
	Sorvane.CompletionCandidate? named = engine.identify ("x", null, 0, 0);
	engine.begin_parsing.connect ((sender) => {});
	engine.file_removed.connect ((sender, path) => {});
	engine.file_parsed.connect ((sender, path, result) => {
		int errors = result.errors.size + result.warnings.size + result.notes.size;
		unowned string? source = result.source_path;
		bool flags = result.is_glib || result.is_edited;
		unowned Vala.CodeContext? parsed = result.context;
	});

	var parser = new Sorvane.Parser ();
	parser = new Sorvane.Parser.with_source (item);
	Sorvane.ParseResult result = parser.parse ();
	result = new Sorvane.ParseResult ();

	var dumper = new Sorvane.AstDumper ();
	dumper.dump (dom, null);
	string line = dumper.create_symbol_dump_info (s, true);

	var merger = new Sorvane.AstMerger (dom);
	yield merger.merge_vala_context (vala_file, context, false, true);
}

void use_utils () {
	Sorvane.Utils.trace ("%d", 1);
	Vala.List<string> paths = Sorvane.Utils.get_package_paths ("glib-2.0", null, { "/x" });
	string[] strv = Sorvane.Utils.get_package_paths_strv ("glib-2.0", { "/x" });
	string text = Sorvane.Utils.unescape_xml_string ("&lt;")
		+ Sorvane.Utils.binary_operator_to_string (Vala.BinaryOperator.PLUS)
		+ Sorvane.Utils.unary_operator_to_string (Vala.UnaryOperator.MINUS)
		+ Sorvane.Utils.Symbols.get_symbol_type_description (Sorvane.MemberType.CLASS);
	Sorvane.Utils.Symbols.PredefinedSymbols predefined = Sorvane.Utils.Symbols.get_predefined ();
	unowned Sorvane.Utils.Symbols.PredefinedSymbols? shared = Sorvane.Utils.Symbols._predefined;
	unowned Sorvane.DataType? signal_type = predefined.signal_type;
	predefined = new Sorvane.Utils.Symbols.PredefinedSymbols ();
	Sorvane.SourceType kind = Sorvane.SourceItem.get_source_type ("x.gs");
	Sorvane.LookupMode mode = Sorvane.LookupMode.Symbol;
	mode = Sorvane.LookupMode.Type;
}

void log_through (string format, ...) {
	Sorvane.Utils.log_message (null, format, va_list ());
}

/* Subclasses reach the construct functions. */
class MySourceItem : Sorvane.SourceItem {
	public MySourceItem () {
		base ("x.vala", Sorvane.SourceType.AUTO);
	}
}
class MySourceReference : Sorvane.SourceReference {
	public MySourceReference () {
		base ();
	}
}
class MySourceFile : Sorvane.SourceFile {
	public MySourceFile () {
		base ("x.vala");
	}
}
class MyDataType : Sorvane.DataType {
	public MyDataType () {
		base ("int", null);
	}
}
class MyCodeDom : Sorvane.CodeDom {
	public MyCodeDom () {
		base ();
	}
}
class MyQueryOptions : Sorvane.QueryOptions {
	public MyQueryOptions () {
		base ();
	}
}
class MyQueryResult : Sorvane.QueryResult {
	public MyQueryResult () {
		base ();
	}
}
class MyResultItem : Sorvane.ResultItem {
	public MyResultItem () {
		base ();
	}
}
class MySymbolResolver : Sorvane.SymbolResolver {
	public MySymbolResolver () {
		base ();
	}
}
class MyPredefinedSymbols : Sorvane.Utils.Symbols.PredefinedSymbols {
	public MyPredefinedSymbols () {
		base ();
	}
}
class MySymbol : Sorvane.Symbol {
	public MySymbol () {
		base ("x", Sorvane.MemberType.CLASS);
	}
}
class MyVoidType : Sorvane.VoidType {
	public MyVoidType () {
		base ();
	}
}
class MyEllipsisType : Sorvane.EllipsisType {
	public MyEllipsisType () {
		base ();
	}
}
class MyParser : Sorvane.Parser {
	public MyParser () {
		base ();
	}
}
class MyParseResult : Sorvane.ParseResult {
	public MyParseResult () {
		base ();
	}
}
class MyCompletionEngine : Sorvane.CompletionEngine {
	public MyCompletionEngine () {
		base ("x");
	}
}
class MyAstDumper : Sorvane.AstDumper {
	public MyAstDumper () {
		base ();
	}
}
class MyAstMerger : Sorvane.AstMerger {
	public MyAstMerger () {
		base (new Sorvane.CodeDom ());
	}
}
class MyParserWithSource : Sorvane.Parser {
	public MyParserWithSource (Sorvane.SourceItem item) {
		base.with_source (item);
	}
}

/* Properties of the fundamental types reach their param specs; values, the value functions. */
class Holder : Object {
	public Sorvane.SourceItem? p_sourceitem { get; set; }
	public Sorvane.SourceReference? p_sourcereference { get; set; }
	public Sorvane.SourceFile? p_sourcefile { get; set; }
	public Sorvane.DataType? p_datatype { get; set; }
	public Sorvane.CodeDom? p_codedom { get; set; }
	public Sorvane.QueryOptions? p_queryoptions { get; set; }
	public Sorvane.QueryResult? p_queryresult { get; set; }
	public Sorvane.ResultItem? p_resultitem { get; set; }
	public Sorvane.SymbolResolver? p_symbolresolver { get; set; }
	public Sorvane.Utils.Symbols.PredefinedSymbols? p_predefinedsymbols { get; set; }
}
void use_values (Holder h) {
	Value v_sourceitem = h.p_sourceitem;
	unowned Sorvane.SourceItem? g_sourceitem = (Sorvane.SourceItem) v_sourceitem;
	Sorvane.SourceItem? o_sourceitem = h.p_sourceitem;
	Value t_sourceitem = (owned) o_sourceitem;
	Value v_sourcereference = h.p_sourcereference;
	unowned Sorvane.SourceReference? g_sourcereference = (Sorvane.SourceReference) v_sourcereference;
	Sorvane.SourceReference? o_sourcereference = h.p_sourcereference;
	Value t_sourcereference = (owned) o_sourcereference;
	Value v_sourcefile = h.p_sourcefile;
	unowned Sorvane.SourceFile? g_sourcefile = (Sorvane.SourceFile) v_sourcefile;
	Sorvane.SourceFile? o_sourcefile = h.p_sourcefile;
	Value t_sourcefile = (owned) o_sourcefile;
	Value v_datatype = h.p_datatype;
	unowned Sorvane.DataType? g_datatype = (Sorvane.DataType) v_datatype;
	Sorvane.DataType? o_datatype = h.p_datatype;
	Value t_datatype = (owned) o_datatype;
	Value v_codedom = h.p_codedom;
	unowned Sorvane.CodeDom? g_codedom = (Sorvane.CodeDom) v_codedom;
	Sorvane.CodeDom? o_codedom = h.p_codedom;
	Value t_codedom = (owned) o_codedom;
	Value v_queryoptions = h.p_queryoptions;
	unowned Sorvane.QueryOptions? g_queryoptions = (Sorvane.QueryOptions) v_queryoptions;
	Sorvane.QueryOptions? o_queryoptions = h.p_queryoptions;
	Value t_queryoptions = (owned) o_queryoptions;
	Value v_queryresult = h.p_queryresult;
	unowned Sorvane.QueryResult? g_queryresult = (Sorvane.QueryResult) v_queryresult;
	Sorvane.QueryResult? o_queryresult = h.p_queryresult;
	Value t_queryresult = (owned) o_queryresult;
	Value v_resultitem = h.p_resultitem;
	unowned Sorvane.ResultItem? g_resultitem = (Sorvane.ResultItem) v_resultitem;
	Sorvane.ResultItem? o_resultitem = h.p_resultitem;
	Value t_resultitem = (owned) o_resultitem;
	Value v_symbolresolver = h.p_symbolresolver;
	unowned Sorvane.SymbolResolver? g_symbolresolver = (Sorvane.SymbolResolver) v_symbolresolver;
	Sorvane.SymbolResolver? o_symbolresolver = h.p_symbolresolver;
	Value t_symbolresolver = (owned) o_symbolresolver;
	Value v_predefinedsymbols = h.p_predefinedsymbols;
	unowned Sorvane.Utils.Symbols.PredefinedSymbols? g_predefinedsymbols = (Sorvane.Utils.Symbols.PredefinedSymbols) v_predefinedsymbols;
	Sorvane.Utils.Symbols.PredefinedSymbols? o_predefinedsymbols = h.p_predefinedsymbols;
	Value t_predefinedsymbols = (owned) o_predefinedsymbols;
}
Type[] all_types () {
	return { typeof (Sorvane.SourceItem),
		typeof (Sorvane.SourceReference),
		typeof (Sorvane.SourceFile),
		typeof (Sorvane.DataType),
		typeof (Sorvane.CodeDom),
		typeof (Sorvane.QueryOptions),
		typeof (Sorvane.QueryResult),
		typeof (Sorvane.ResultItem),
		typeof (Sorvane.SymbolResolver),
		typeof (Sorvane.Utils.Symbols.PredefinedSymbols),
		typeof (Sorvane.Symbol),
		typeof (Sorvane.VoidType),
		typeof (Sorvane.EllipsisType),
		typeof (Sorvane.Parser),
		typeof (Sorvane.ParseResult),
		typeof (Sorvane.CompletionEngine),
		typeof (Sorvane.AstDumper),
		typeof (Sorvane.AstMerger),
		typeof (Sorvane.Completion),
		typeof (Sorvane.CompletionCandidate),
		typeof (Sorvane.MemberType),
		typeof (Sorvane.SymbolAccessibility),
		typeof (Sorvane.MemberBinding),
		typeof (Sorvane.CompareMode),
		typeof (Sorvane.CaseSensitiveness),
		typeof (Sorvane.LookupMode),
		typeof (Sorvane.SourceType) };
}

int main () {
	var engine = new Sorvane.CompletionEngine (null);
	return 0;
}
