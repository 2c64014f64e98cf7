/* sorvane-1.0.vapi: the Vala binding of libsorvane (sorvane/sorvane.h).
 *
 * Ownership follows the header: getters of properties and fields borrow (unowned), lookups
 * and constructors hand over a new reference (owned). Model lists are libvala's lists; a
 * list that points at its elements without holding them has an unowned type argument, so
 * reading it takes no reference.
 */
[CCode (cprefix = "Sorvane", lower_case_cprefix = "sorvane_", cheader_filename = "sorvane/sorvane.h")]
namespace Sorvane {
	[CCode (cprefix = "SORVANE_MEMBER_TYPE_", type_id = "sorvane_member_type_get_type ()")]
	public enum MemberType {
		NONE,
		VOID,
		CONSTANT,
		ENUM,
		ENUM_VALUE,
		FIELD,
		PROPERTY,
		LOCAL_VARIABLE,
		SIGNAL,
		CREATION_METHOD,
		CONSTRUCTOR,
		DESTRUCTOR,
		METHOD,
		DELEGATE,
		PARAMETER,
		TYPE_PARAMETER,
		ERROR_DOMAIN,
		ERROR_CODE,
		NAMESPACE,
		STRUCT,
		CLASS,
		INTERFACE,
		SCOPED_CODE_NODE
	}

	[CCode (cprefix = "SORVANE_SYMBOL_ACCESSIBILITY_", type_id = "sorvane_symbol_accessibility_get_type ()")]
	[Flags]
	public enum SymbolAccessibility {
		PRIVATE,
		INTERNAL,
		PROTECTED,
		PUBLIC,
		ANY
	}

	[CCode (cprefix = "SORVANE_MEMBER_BINDING_", type_id = "sorvane_member_binding_get_type ()")]
	[Flags]
	public enum MemberBinding {
		INSTANCE,
		CLASS,
		STATIC,
		ANY
	}

	[CCode (cprefix = "SORVANE_COMPARE_MODE_", type_id = "sorvane_compare_mode_get_type ()")]
	public enum CompareMode {
		EXACT,
		START_WITH
	}

	[CCode (cprefix = "SORVANE_CASE_SENSITIVENESS_", type_id = "sorvane_case_sensitiveness_get_type ()")]
	public enum CaseSensitiveness {
		CASE_SENSITIVE,
		CASE_INSENSITIVE,
		AUTO
	}

	[CCode (cprefix = "SORVANE_LOOKUP_MODE_", type_id = "sorvane_lookup_mode_get_type ()")]
	public enum LookupMode {
		[CCode (cname = "SORVANE_LOOKUP_MODE_Symbol")]
		Symbol,
		[CCode (cname = "SORVANE_LOOKUP_MODE_Type")]
		Type
	}

	[CCode (cprefix = "SORVANE_SOURCE_TYPE_", type_id = "sorvane_source_type_get_type ()")]
	public enum SourceType {
		AUTO,
		VALA,
		GENIE,
		VAPI,
		UNKNOWN
	}

	/* ---- utilities ---------------------------------------------------------------- */

	[CCode (lower_case_cprefix = "sorvane_utils_")]
	namespace Utils {
		[PrintfFormat]
		public static void trace (string format, ...);
		[PrintfFormat]
		public static void log_message (string? log_domain, string format, va_list args);
		/* The binding files of pkg's dependencies, found recursively, then its own. */
		public static Vala.List<string> get_package_paths (string pkg, Vala.CodeContext? context = null, string[]? vapi_dirs = null);
		[CCode (array_length = false, array_null_terminated = true)]
		public static string[] get_package_paths_strv (string pkg, [CCode (array_length = false, array_null_terminated = true, type = "const gchar* const*")] string[]? vapi_dirs = null);
		public static string unescape_xml_string (string text);
		public static string binary_operator_to_string (Vala.BinaryOperator op);
		public static string unary_operator_to_string (Vala.UnaryOperator op);

		[CCode (lower_case_cprefix = "sorvane_utils_symbols_")]
		namespace Symbols {
			[CCode (ref_function = "sorvane_utils_symbols_predefined_symbols_ref", unref_function = "sorvane_utils_symbols_predefined_symbols_unref", type_id = "sorvane_utils_symbols_predefined_symbols_get_type ()", param_spec_function = "sorvane_utils_symbols_param_spec_predefined_symbols", get_value_function = "sorvane_utils_symbols_value_get_predefined_symbols", set_value_function = "sorvane_utils_symbols_value_set_predefined_symbols", take_value_function = "sorvane_utils_symbols_value_take_predefined_symbols")]
			public class PredefinedSymbols {
				public Sorvane.DataType? signal_type;
				public PredefinedSymbols ();
			}

			/* The process-wide instance: null until the first get_predefined (). */
			[CCode (cname = "sorvane_utils_symbols__predefined")]
			public static unowned PredefinedSymbols? _predefined;
			public static PredefinedSymbols get_predefined ();
			public static string get_symbol_type_description (Sorvane.MemberType member_type);
		}
	}

	/* ---- sources and parsing ------------------------------------------------------ */

	[CCode (ref_function = "sorvane_source_item_ref", unref_function = "sorvane_source_item_unref", type_id = "sorvane_source_item_get_type ()", param_spec_function = "sorvane_param_spec_source_item", get_value_function = "sorvane_value_get_source_item", set_value_function = "sorvane_value_set_source_item", take_value_function = "sorvane_value_take_source_item")]
	public class SourceItem {
		public string? content;
		public Sorvane.SourceType source_type;
		public bool is_glib;
		public Vala.CodeContext? context;
		public SourceItem (string path, Sorvane.SourceType source_type);
		public string path { get; }
		/* The kind a path's extension names. */
		public static Sorvane.SourceType get_source_type (string path);
		public Sorvane.SourceItem copy ();
	}

	/* A Vala.Report: the diagnostics of one parse, and the context with its tree. */
	[CCode (type_id = "sorvane_parse_result_get_type ()")]
	public class ParseResult : Vala.Report {
		public Vala.List<string> warnings;
		public Vala.List<string> errors;
		public Vala.List<string> notes;
		public string? source_path;
		public bool is_glib;
		public Vala.CodeContext? context;
		public bool is_edited;
		public ParseResult ();
	}

	[CCode (type_id = "sorvane_parser_get_type ()")]
	public class Parser : GLib.Object {
		public Parser ();
		public Parser.with_source (Sorvane.SourceItem source_item);
		public Sorvane.ParseResult parse ();
	}

	/* ---- source positions and files ----------------------------------------------- */

	/* A span of one source file; a column of 0 is unset. */
	[CCode (ref_function = "sorvane_source_reference_ref", unref_function = "sorvane_source_reference_unref", type_id = "sorvane_source_reference_get_type ()", param_spec_function = "sorvane_param_spec_source_reference", get_value_function = "sorvane_value_get_source_reference", set_value_function = "sorvane_value_set_source_reference", take_value_function = "sorvane_value_take_source_reference")]
	public class SourceReference {
		public SourceReference ();
		/* Not held: the code DOM keeps the file alive. */
		public unowned Sorvane.SourceFile? file { get; set; }
		public int first_line { get; set; }
		public int last_line { get; set; }
		public int first_column { get; set; }
		public int last_column { get; set; }
		public bool contains_position (int line, int column);
		public bool contains_source_reference (Sorvane.SourceReference child);
	}

	[CCode (ref_function = "sorvane_source_file_ref", unref_function = "sorvane_source_file_unref", type_id = "sorvane_source_file_get_type ()", param_spec_function = "sorvane_param_spec_source_file", get_value_function = "sorvane_value_get_source_file", set_value_function = "sorvane_value_set_source_file", take_value_function = "sorvane_value_take_source_file")]
	public class SourceFile {
		public GLib.TimeVal last_modification_time;
		public SourceFile (string filename);
		public string filename { get; set; }
		/* True when the time on disk changed since the last call, or cannot be read. */
		public bool update_last_modification_time ();
		public Vala.List<Sorvane.DataType>? using_directives { get; set; }
		public bool has_using_directives { get; }
		public Sorvane.DataType? lookup_using_directive (string name);
		public Sorvane.DataType add_using_directive (string name);
		public void remove_using_directive (string name);
		/* The symbols declared in the file; the list holds no references. */
		public Vala.List<unowned Sorvane.Symbol>? symbols { get; set; }
		public bool has_symbols { get; }
		public void add_symbol (Sorvane.Symbol symbol);
		public void remove_symbol_from_codedom (Sorvane.Symbol symbol);
		public void remove_symbol (Sorvane.Symbol symbol);
		/* Not held; cleared by the code DOM when it is destroyed. */
		public unowned Sorvane.CodeDom? codedom { get; set; }
		/* Array forms of the lists: new arrays of borrowed elements. */
		public GLib.GenericArray<unowned Sorvane.DataType> get_using_directives_array ();
		public GLib.GenericArray<unowned Sorvane.Symbol> get_symbols_array ();
	}

	/* ---- data types --------------------------------------------------------------- */

	[CCode (ref_function = "sorvane_data_type_ref", unref_function = "sorvane_data_type_unref", type_id = "sorvane_data_type_get_type ()", param_spec_function = "sorvane_param_spec_data_type", get_value_function = "sorvane_value_get_data_type", set_value_function = "sorvane_value_set_data_type", take_value_function = "sorvane_value_take_data_type")]
	public class DataType {
		public DataType (string type_name, string? name);
		/* Not held: the symbol the type is bound to. */
		public unowned Sorvane.Symbol? symbol { get; set; }
		public string? name { get; set; }
		public string? type_name { get; set; }
		public bool is_array { get; set; }
		public bool is_pointer { get; set; }
		public bool is_generic { get; set; }
		public bool is_nullable { get; set; }
		public bool is_out { get; set; }
		public bool is_ref { get; set; }
		public bool is_dynamic { get; set; }
		public bool is_ellipsis { get; set; }
		public bool is_iterator { get; set; }
		public string? default_expression { get; set; }
		public Sorvane.SourceReference? source_reference { get; set; }
		public Vala.List<Sorvane.DataType>? generic_types { get; set; }
		public bool has_generic_types { get; }
		public GLib.GenericArray<unowned Sorvane.DataType> get_generic_types_array ();
		public void add_generic_type (Sorvane.DataType type);
		public void remove_generic_type (Sorvane.DataType type);
		public bool unresolved { get; }
		public string description { owned get; }
		public Sorvane.DataType copy ();
	}

	[CCode (type_id = "sorvane_ellipsis_type_get_type ()")]
	public class EllipsisType : Sorvane.DataType {
		public EllipsisType ();
	}

	[CCode (type_id = "sorvane_void_type_get_type ()")]
	public class VoidType : Sorvane.Symbol {
		public VoidType ();
	}

	/* ---- symbols ------------------------------------------------------------------ */

	[CCode (type_id = "sorvane_symbol_get_type ()")]
	public class Symbol : GLib.Object {
		/* Created with the symbol class, never released. */
		[CCode (cname = "sorvane_symbol_VOID")]
		public static unowned Sorvane.VoidType VOID;
		[CCode (cname = "sorvane_symbol_ELLIPSIS")]
		public static unowned Sorvane.EllipsisType ELLIPSIS;

		/* Symbols bound to this one, and symbols this one is bound to; neither holds them. */
		public Vala.List<unowned Sorvane.Symbol>? resolved_targets;
		public Vala.List<unowned Sorvane.Symbol>? resolve_targets;
		public Sorvane.MemberBinding binding;
		public bool is_virtual;
		public bool is_abstract;
		public bool overrides;
		[CCode (cname = "static_child_count")]
		public int static_child_count_field;
		[CCode (cname = "creation_method_child_count")]
		public int creation_method_child_count_field;

		public Symbol (string? name, Sorvane.MemberType member_type);

		public string? name { get; }
		public string? display_name { get; set; }
		public string fully_qualified_name { owned get; }
		public bool is_root { get; }
		public Sorvane.MemberType member_type { get; set; }
		public Sorvane.SymbolAccessibility access { get; set; }
		public bool is_static { get; }

		/* Not held: the enclosing symbol. */
		public unowned Sorvane.Symbol? parent { get; set; }
		public Vala.List<Sorvane.Symbol>? children { get; }
		public bool has_children { get; }
		public void add_child (Sorvane.Symbol child);
		public void remove_child (Sorvane.Symbol child);
		public int static_child_count { get; set; }
		public bool has_static_child { get; }
		public int creation_method_child_count { get; set; }
		public bool has_creation_method_child { get; }

		public Sorvane.DataType? return_type { get; set; }
		/* The symbol's own type, else its return type. */
		public Sorvane.DataType? symbol_type { get; }

		public Vala.List<Sorvane.DataType>? parameters { get; set; }
		public bool has_parameters { get; }
		public void add_parameter (Sorvane.DataType par);
		public void remove_parameter (Sorvane.DataType par);
		public Vala.List<Sorvane.DataType>? local_variables { get; set; }
		public bool has_local_variables { get; }
		public void add_local_variable (Sorvane.DataType variable);
		public void remove_local_variable (Sorvane.DataType variable);
		public Vala.List<Sorvane.DataType>? base_types { get; set; }
		public bool has_base_types { get; }
		public void add_base_type (Sorvane.DataType type);
		public void remove_base_type (Sorvane.DataType type);

		public Vala.List<Sorvane.SourceReference>? source_references { get; set; }
		public bool has_source_references { get; }
		public void add_source_reference (Sorvane.SourceReference reference);
		public void remove_source_reference (Sorvane.SourceReference reference);
		/* Borrowed: the reference stays in the symbol's list. */
		public unowned Sorvane.SourceReference? lookup_source_reference_filename (string filename);
		public Sorvane.SourceReference? lookup_source_reference_sourcefile (Sorvane.SourceFile source);

		[CCode (cname = "sorvane_symbol_get_resolved_targets")]
		public unowned Vala.List<unowned Sorvane.Symbol>? get_resolved_targets ();
		public bool has_resolved_targets { get; }
		public void add_resolved_target (Sorvane.Symbol resolve_target);
		public void remove_resolved_target (Sorvane.Symbol resolve_target);

		/* Run by the symbol's finalization; unlinks it from the rest of the model. */
		public void destroy_thyself ();

		/* Lookups: each returns a new reference, or null. */
		public Sorvane.Symbol? lookup_child (string name);
		public Sorvane.DataType? lookup_local_variable (string name);
		public Sorvane.DataType? lookup_datatype_for_variable_name (Sorvane.CompareMode mode, string name);
		public Sorvane.DataType? lookup_datatype_for_symbol_name (Sorvane.CompareMode mode, string name, Sorvane.SymbolAccessibility access);
		public Sorvane.DataType? lookup_datatype_for_name (Sorvane.CompareMode mode, string name, Sorvane.SymbolAccessibility access);
		public Sorvane.DataType? scope_lookup_datatype_for_name (Sorvane.CompareMode mode, string name);
		public Sorvane.Symbol? get_default_constructor ();

		/* Generics and copying. */
		public Vala.List<Sorvane.Symbol>? generic_type_arguments { get; set; }
		public bool has_generic_type_arguments { get; }
		public void add_generic_type_argument (Sorvane.Symbol sym);
		public void remove_generic_type_argument (Sorvane.Symbol sym);
		public bool is_generic_type_argument { get; set; }
		/* A new reference, or null; searches the enclosing symbols too. */
		public Sorvane.Symbol? get_generic_type_argument (string name);
		/* Not held. */
		public unowned Sorvane.Symbol? generic_parent { get; set; }
		public bool has_specialized_symbols { get; }
		public void add_specialized_symbol (Sorvane.Symbol item);
		public void remove_specialized_symbol (Sorvane.Symbol item);
		public void specialize_generic_symbol (Vala.List<Sorvane.DataType> types);
		public Sorvane.Symbol copy ();

		/* Texts. */
		public string access_string { owned get; }
		public string binding_string { owned get; }
		public string description { owned get; }
		public string markup_description { owned get; }
		public string info { owned get; }
		public string build_info ();

		/* Whether the symbol passes the options' filter; null options accept nothing. */
		public bool check_options (Sorvane.QueryOptions? options);

		/* Array forms of the lists: new arrays of borrowed elements. */
		public GLib.GenericArray<unowned Sorvane.Symbol> get_children_array ();
		public GLib.GenericArray<unowned Sorvane.DataType> get_parameters_array ();
		public GLib.GenericArray<unowned Sorvane.DataType> get_local_variables_array ();
		public GLib.GenericArray<unowned Sorvane.DataType> get_base_types_array ();
		public GLib.GenericArray<unowned Sorvane.SourceReference> get_source_references_array ();
		public GLib.GenericArray<unowned Sorvane.Symbol> get_resolved_targets_array ();
		public GLib.GenericArray<unowned Sorvane.Symbol> get_generic_type_arguments_array ();
	}

	/* ---- the code DOM and its queries --------------------------------------------- */

	[CCode (ref_function = "sorvane_code_dom_ref", unref_function = "sorvane_code_dom_unref", type_id = "sorvane_code_dom_get_type ()", param_spec_function = "sorvane_param_spec_code_dom", get_value_function = "sorvane_value_get_code_dom", set_value_function = "sorvane_value_set_code_dom", take_value_function = "sorvane_value_take_code_dom")]
	public class CodeDom {
		/* Fully qualified name -> symbol; the entries hold neither. Change it only through
		 * SourceFile.add_symbol and SourceFile.remove_symbol_from_codedom. */
		public Vala.HashMap<unowned string, unowned Sorvane.Symbol>? symbols;
		/* Symbols waiting for the resolver, not held. */
		public Vala.List<unowned Sorvane.Symbol>? unresolved_symbols;

		public CodeDom ();
		public Sorvane.Symbol? root { get; set; }
		public Vala.List<Sorvane.SourceFile>? source_files { get; set; }
		public bool has_source_files { get; }
		public Sorvane.SourceFile? lookup_source_file (string filename);
		public Sorvane.SourceFile add_source_file (string filename);
		public void remove_source (Sorvane.SourceFile source);
		public Sorvane.Symbol? lookup (string fully_qualified_name);
		public void dump_symbols ();

		/* Lines count from 0, as the editor counts them. Results point into the model
		 * without holding it: use them before the model next changes. */
		public Sorvane.Symbol? lookup_symbol_at (string filename, int line, int column);
		public Sorvane.Symbol? get_symbol_for_source_and_position (Sorvane.SourceFile source, int line, int column);
		/* A new list holding each symbol; a null name lists everything. */
		public Vala.List<Sorvane.Symbol> lookup_visible_symbols_from_symbol (Sorvane.Symbol symbol, string? name, Sorvane.CompareMode mode, Sorvane.CaseSensitiveness case_sensitiveness);
		public Sorvane.QueryResult? get_symbol_for_name_and_path (Sorvane.QueryOptions options, string symbol_qualified_name, string path, int line, int column);
		public Sorvane.QueryResult? get_symbol_type_for_name_and_path (Sorvane.QueryOptions options, string symbol_qualified_name, string path, int line, int column);
		/* The outline of one file. */
		public Sorvane.QueryResult? get_symbols_for_path (Sorvane.QueryOptions options, string path);
		/* What can be typed at a cursor of the buffer's current text (null: the file on
		 * disk); line from 0, column from 0 in characters. */
		public Sorvane.Completion complete (Sorvane.QueryOptions? options, string path, string? text, int line, int column);
		/* What the identifier under the cursor denotes; null when nothing is known. */
		public Sorvane.CompletionCandidate? identify (Sorvane.QueryOptions? options, string path, string? text, int line, int column);

		/* Array forms: a new array of borrowed files; a new array holding each symbol. */
		public GLib.GenericArray<unowned Sorvane.SourceFile> get_source_files_array ();
		public GLib.GenericArray<Sorvane.Symbol> lookup_visible_symbols_array (Sorvane.Symbol symbol, string? name, Sorvane.CompareMode mode, Sorvane.CaseSensitiveness case_sensitiveness);
	}

	/* The answer of CodeDom.complete: candidates ranked best first. */
	[CCode (type_id = "sorvane_completion_get_type ()")]
	public class Completion : GLib.Object {
		public unowned GLib.GenericArray<Sorvane.CompletionCandidate> get_candidates ();
		public string prefix { get; }
		public int prefix_column { get; }
		public bool is_member_access { get; }
		public string? receiver { get; }
	}

	[CCode (type_id = "sorvane_completion_candidate_get_type ()")]
	public class CompletionCandidate : GLib.Object {
		public string name { get; }
		public Sorvane.MemberType kind { get; }
		public string? description { get; }
		public string? info { get; }
		public Sorvane.Symbol? symbol { get; }
		public Sorvane.DataType? data_type { get; }
		public int rank { get; }
		public string? file { get; }
		public int line { get; }
		public int column { get; }
	}

	/* No private part. */
	[CCode (ref_function = "sorvane_query_options_ref", unref_function = "sorvane_query_options_unref", type_id = "sorvane_query_options_get_type ()", param_spec_function = "sorvane_param_spec_query_options", get_value_function = "sorvane_value_get_query_options", set_value_function = "sorvane_value_set_query_options", take_value_function = "sorvane_value_take_query_options")]
	public class QueryOptions {
		public bool all_symbols;
		public bool only_creation_methods;
		public bool only_static_factories;
		public bool only_error_domains;
		public bool exclude_creation_methods;
		public bool exclude_code_node;
		public Sorvane.SymbolAccessibility access;
		public bool auto_member_binding_mode;
		public Sorvane.MemberBinding binding;
		public Sorvane.CompareMode compare_mode;

		public QueryOptions ();
		public static Sorvane.QueryOptions standard ();
		public static Sorvane.QueryOptions creation_methods ();
		public static Sorvane.QueryOptions factory_methods ();
		public static Sorvane.QueryOptions error_domains ();
		public void dump_settings ();
	}

	[CCode (ref_function = "sorvane_query_result_ref", unref_function = "sorvane_query_result_unref", type_id = "sorvane_query_result_get_type ()", param_spec_function = "sorvane_param_spec_query_result", get_value_function = "sorvane_value_get_query_result", set_value_function = "sorvane_value_set_query_result", take_value_function = "sorvane_value_take_query_result")]
	public class QueryResult {
		public int items_created;
		public QueryResult ();
		/* A new item, counted but added nowhere. */
		public Sorvane.ResultItem new_result_item (Sorvane.ResultItem? parent, Sorvane.Symbol? symbol);
		public void add_result_item (Sorvane.ResultItem item);
		/* The top items. */
		public Vala.List<Sorvane.ResultItem>? children { get; set; }
		public bool is_empty { get; }
		public GLib.GenericArray<unowned Sorvane.ResultItem> get_children_array ();
	}

	[CCode (ref_function = "sorvane_result_item_ref", unref_function = "sorvane_result_item_unref", type_id = "sorvane_result_item_get_type ()", param_spec_function = "sorvane_param_spec_result_item", get_value_function = "sorvane_value_get_result_item", set_value_function = "sorvane_value_set_result_item", take_value_function = "sorvane_value_take_result_item")]
	public class ResultItem {
		public ResultItem ();
		public void add_result_item (Sorvane.ResultItem item);
		/* Neither the symbol nor the parent is held by the item. */
		public unowned Sorvane.Symbol? symbol { get; set; }
		public unowned Sorvane.ResultItem? parent { get; set; }
		public Vala.List<Sorvane.ResultItem>? children { get; set; }
		public GLib.GenericArray<unowned Sorvane.ResultItem> get_children_array ();
	}

	[CCode (ref_function = "sorvane_symbol_resolver_ref", unref_function = "sorvane_symbol_resolver_unref", type_id = "sorvane_symbol_resolver_get_type ()", param_spec_function = "sorvane_param_spec_symbol_resolver", get_value_function = "sorvane_value_get_symbol_resolver", set_value_function = "sorvane_value_set_symbol_resolver", take_value_function = "sorvane_value_take_symbol_resolver")]
	public class SymbolResolver {
		public SymbolResolver ();
		/* One run: binds the using directives of every file and the data types of the
		 * symbols on the code DOM's unresolved list. */
		public void resolve (Sorvane.CodeDom codedom);
	}

	/* ---- the engine --------------------------------------------------------------- */

	[CCode (type_id = "sorvane_completion_engine_get_type ()")]
	public class CompletionEngine : GLib.Object {
		public string id;
		public CompletionEngine (string? id);
		public void add_vapi_dir (string path);
		public void remove_vapi_dir (string path);
		public void queue_source (Sorvane.SourceItem item);
		public void queue_sourcefile (string path, string? content = null, bool is_vapi = false, bool is_glib = false);
		public void queue_sourcefiles (Vala.List<string> paths, string? content = null, bool is_vapi = false, bool is_glib = false);
		public bool queue_sources (Vala.List<Sorvane.SourceItem> sources, bool no_update_check = false);
		public void queue_sourcefiles_strv ([CCode (array_length = false, array_null_terminated = true, type = "const gchar* const*")] string[] paths, string? content = null, bool is_vapi = false, bool is_glib = false);
		public bool queue_sources_array (GLib.GenericArray<Sorvane.SourceItem> sources, bool no_update_check = false);
		public void remove_source_filename (string source_path);
		/* Seconds spent since creation: parsing, merging, resolving. */
		public void get_timings (out double parse_seconds, out double merge_seconds, out double resolve_seconds);
		public bool is_parsing { get; }
		/* The engine keeps its code DOM for its whole life. */
		public Sorvane.CodeDom codedom { get; }
		/* Off by default: when on, merges record what the plain model leaves out (var
		 * types from casts and "as", first names found in enclosing scopes, a setter's
		 * implicit value). */
		public bool extended_inference { get; set; }
		/* CodeDom.lookup, lookup_symbol_at, complete and identify (default options) on the
		 * engine's code DOM. */
		public Sorvane.Symbol? lookup_symbol (string fully_qualified_name);
		public Sorvane.Symbol? lookup_symbol_at (string path, int line, int column);
		public Sorvane.Completion complete (string path, string? text, int line, int column);
		public Sorvane.CompletionCandidate? identify (string path, string? text, int line, int column);

		/* Each passes the engine again as its first argument. */
		public signal void begin_parsing (Sorvane.CompletionEngine sender);
		public signal void end_parsing (Sorvane.CompletionEngine sender);
		public signal void file_removed (Sorvane.CompletionEngine sender, string source_path);
		public signal void file_parsed (Sorvane.CompletionEngine sender, string source_path, Sorvane.ParseResult result);
	}

	/* ---- the dumper and the merger (both Vala.CodeVisitor) ------------------------ */

	[CCode (type_id = "sorvane_ast_dumper_get_type ()")]
	public class AstDumper : Vala.CodeVisitor {
		public AstDumper ();
		/* Prints the symbol tree (only the top-level symbol named filter_symbol when that
		 * is neither null nor empty) and the source files. */
		public void dump (Sorvane.CodeDom ast, string? filter_symbol = null);
		/* One listing line for s at the current indentation; "(empty)" for null. */
		public string create_symbol_dump_info (Sorvane.Symbol? s, bool update_counters);
	}

	[CCode (type_id = "sorvane_ast_merger_get_type ()")]
	public class AstMerger : Vala.CodeVisitor {
		public AstMerger (Sorvane.CodeDom codedom);
		public async void merge_vala_context (Vala.SourceFile source, Vala.CodeContext context, bool merge_glib, bool merge_edited_file);
	}
}
