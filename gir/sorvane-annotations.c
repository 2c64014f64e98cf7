/* Introspection annotations of sorvane/sorvane.h, read only by g-ir-scanner.
 *
 * They sit here rather than in the header so that the header stays plain C to read. What
 * introspection cannot describe is skipped: the frame functions of the fundamental
 * classes (bindings use the ref, unref and value functions named on each class), the
 * construct functions (for subclasses written in Vala), and everything that takes or
 * gives a libvala type; the list calls among those have array forms that take their
 * names (rename-to).
 */

/**
 * SorvaneSourceItem: (ref-func sorvane_source_item_ref) (unref-func sorvane_source_item_unref) (set-value-func sorvane_value_set_source_item) (get-value-func sorvane_value_get_source_item)
 *
 * A source to parse: a path, its kind, and optionally the live text of a buffer.
 */
/**
 * SorvaneSourceReference: (ref-func sorvane_source_reference_ref) (unref-func sorvane_source_reference_unref) (set-value-func sorvane_value_set_source_reference) (get-value-func sorvane_value_get_source_reference)
 *
 * A span of one source file; a column of 0 is unset.
 */
/**
 * SorvaneSourceFile: (ref-func sorvane_source_file_ref) (unref-func sorvane_source_file_unref) (set-value-func sorvane_value_set_source_file) (get-value-func sorvane_value_get_source_file)
 *
 * A file of the code model, with its using directives and the symbols it declares.
 */
/**
 * SorvaneDataType: (ref-func sorvane_data_type_ref) (unref-func sorvane_data_type_unref) (set-value-func sorvane_value_set_data_type) (get-value-func sorvane_value_get_data_type)
 *
 * A type as written in the source, and the symbol it is bound to once resolved.
 */
/**
 * SorvaneCodeDom: (ref-func sorvane_code_dom_ref) (unref-func sorvane_code_dom_unref) (set-value-func sorvane_value_set_code_dom) (get-value-func sorvane_value_get_code_dom)
 *
 * The code model of one engine, and its queries.
 */
/**
 * SorvaneQueryOptions: (ref-func sorvane_query_options_ref) (unref-func sorvane_query_options_unref) (set-value-func sorvane_value_set_query_options) (get-value-func sorvane_value_get_query_options)
 *
 * The filter of a query.
 */
/**
 * SorvaneQueryResult: (ref-func sorvane_query_result_ref) (unref-func sorvane_query_result_unref) (set-value-func sorvane_value_set_query_result) (get-value-func sorvane_value_get_query_result)
 *
 * The answer of a query: a tree of result items.
 */
/**
 * SorvaneResultItem: (ref-func sorvane_result_item_ref) (unref-func sorvane_result_item_unref) (set-value-func sorvane_value_set_result_item) (get-value-func sorvane_value_get_result_item)
 *
 * One symbol of a query's answer, with its child items.
 */
/**
 * SorvaneSymbolResolver: (ref-func sorvane_symbol_resolver_ref) (unref-func sorvane_symbol_resolver_unref) (set-value-func sorvane_value_set_symbol_resolver) (get-value-func sorvane_value_get_symbol_resolver)
 *
 * Binds the data types of a code model to their symbols.
 */
/**
 * SorvaneUtilsSymbolsPredefinedSymbols: (ref-func sorvane_utils_symbols_predefined_symbols_ref) (unref-func sorvane_utils_symbols_predefined_symbols_unref) (set-value-func sorvane_utils_symbols_value_set_predefined_symbols) (get-value-func sorvane_utils_symbols_value_get_predefined_symbols)
 *
 * The symbols every model shares (the signal type).
 */
/**
 * SorvaneParseResult: (skip)
 *
 * Derives from libvala's report, which has no introspection data.
 */
/**
 * SorvaneAstDumper: (skip)
 *
 * Derives from libvala's code visitor, which has no introspection data.
 */
/**
 * SorvaneAstMerger: (skip)
 *
 * Derives from libvala's code visitor, which has no introspection data.
 */
/**
 * sorvane_utils_trace: (skip)
 */
/**
 * sorvane_utils_log_message: (skip)
 */
/**
 * sorvane_utils_get_package_paths: (skip)
 */
/**
 * sorvane_source_item_ref: (skip)
 */
/**
 * sorvane_source_item_unref: (skip)
 */
/**
 * sorvane_param_spec_source_item: (skip)
 */
/**
 * sorvane_value_set_source_item: (skip)
 */
/**
 * sorvane_value_take_source_item: (skip)
 */
/**
 * sorvane_value_get_source_item: (skip)
 */
/**
 * sorvane_source_item_new:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_source_item_construct: (skip)
 */
/**
 * sorvane_source_item_get_path:
 *
 * Returns: (transfer none)
 */
/**
 * sorvane_source_item_copy:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_parse_result_new:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_parse_result_construct: (skip)
 */
/**
 * sorvane_parser_new:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_parser_construct: (skip)
 */
/**
 * sorvane_parser_new_with_source:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_parser_construct_with_source: (skip)
 */
/**
 * sorvane_parser_parse:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_source_reference_ref: (skip)
 */
/**
 * sorvane_source_reference_unref: (skip)
 */
/**
 * sorvane_param_spec_source_reference: (skip)
 */
/**
 * sorvane_value_set_source_reference: (skip)
 */
/**
 * sorvane_value_take_source_reference: (skip)
 */
/**
 * sorvane_value_get_source_reference: (skip)
 */
/**
 * sorvane_source_reference_new:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_source_reference_construct: (skip)
 */
/**
 * sorvane_source_reference_get_file:
 *
 * Returns: (transfer none) (nullable)
 */
/**
 * sorvane_source_reference_set_file:
 * @value: (nullable)
 */
/**
 * sorvane_source_file_ref: (skip)
 */
/**
 * sorvane_source_file_unref: (skip)
 */
/**
 * sorvane_param_spec_source_file: (skip)
 */
/**
 * sorvane_value_set_source_file: (skip)
 */
/**
 * sorvane_value_take_source_file: (skip)
 */
/**
 * sorvane_value_get_source_file: (skip)
 */
/**
 * sorvane_source_file_new:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_source_file_construct: (skip)
 */
/**
 * sorvane_source_file_get_filename:
 *
 * Returns: (transfer none)
 */
/**
 * sorvane_source_file_get_using_directives: (skip)
 */
/**
 * sorvane_source_file_set_using_directives: (skip)
 */
/**
 * sorvane_source_file_lookup_using_directive:
 *
 * Returns: (transfer full) (nullable)
 */
/**
 * sorvane_source_file_add_using_directive:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_source_file_get_symbols: (skip)
 */
/**
 * sorvane_source_file_set_symbols: (skip)
 */
/**
 * sorvane_source_file_get_codedom:
 *
 * Returns: (transfer none) (nullable)
 */
/**
 * sorvane_source_file_set_codedom:
 * @value: (nullable)
 */
/**
 * sorvane_data_type_ref: (skip)
 */
/**
 * sorvane_data_type_unref: (skip)
 */
/**
 * sorvane_param_spec_data_type: (skip)
 */
/**
 * sorvane_value_set_data_type: (skip)
 */
/**
 * sorvane_value_take_data_type: (skip)
 */
/**
 * sorvane_value_get_data_type: (skip)
 */
/**
 * sorvane_data_type_new:
 * @name: (nullable)
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_data_type_construct: (skip)
 */
/**
 * sorvane_data_type_get_symbol:
 *
 * Returns: (transfer none) (nullable)
 */
/**
 * sorvane_data_type_set_symbol:
 * @value: (nullable)
 */
/**
 * sorvane_data_type_get_name:
 *
 * Returns: (transfer none) (nullable)
 */
/**
 * sorvane_data_type_set_name:
 * @value: (nullable)
 */
/**
 * sorvane_data_type_get_type_name:
 *
 * Returns: (transfer none) (nullable)
 */
/**
 * sorvane_data_type_set_type_name:
 * @value: (nullable)
 */
/**
 * sorvane_data_type_get_default_expression:
 *
 * Returns: (transfer none) (nullable)
 */
/**
 * sorvane_data_type_set_default_expression:
 * @value: (nullable)
 */
/**
 * sorvane_data_type_get_source_reference:
 *
 * Returns: (transfer none) (nullable)
 */
/**
 * sorvane_data_type_set_source_reference:
 * @value: (nullable)
 */
/**
 * sorvane_data_type_get_generic_types: (skip)
 */
/**
 * sorvane_data_type_set_generic_types: (skip)
 */
/**
 * sorvane_data_type_get_description:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_data_type_copy:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_ellipsis_type_new:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_ellipsis_type_construct: (skip)
 */
/**
 * sorvane_void_type_new:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_void_type_construct: (skip)
 */
/**
 * sorvane_symbol_new:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_symbol_construct: (skip)
 */
/**
 * sorvane_symbol_get_name:
 *
 * Returns: (transfer none) (nullable)
 */
/**
 * sorvane_symbol_get_display_name:
 *
 * Returns: (transfer none) (nullable)
 */
/**
 * sorvane_symbol_set_display_name:
 * @value: (nullable)
 */
/**
 * sorvane_symbol_get_fully_qualified_name:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_symbol_get_parent:
 *
 * Returns: (transfer none) (nullable)
 */
/**
 * sorvane_symbol_set_parent:
 * @value: (nullable)
 */
/**
 * sorvane_symbol_get_children: (skip)
 */
/**
 * sorvane_symbol_get_return_type:
 *
 * Returns: (transfer none) (nullable)
 */
/**
 * sorvane_symbol_set_return_type:
 * @value: (nullable)
 */
/**
 * sorvane_symbol_get_symbol_type:
 *
 * Returns: (transfer none) (nullable)
 */
/**
 * sorvane_symbol_get_parameters: (skip)
 */
/**
 * sorvane_symbol_set_parameters: (skip)
 */
/**
 * sorvane_symbol_get_local_variables: (skip)
 */
/**
 * sorvane_symbol_set_local_variables: (skip)
 */
/**
 * sorvane_symbol_get_base_types: (skip)
 */
/**
 * sorvane_symbol_set_base_types: (skip)
 */
/**
 * sorvane_symbol_get_source_references: (skip)
 */
/**
 * sorvane_symbol_set_source_references: (skip)
 */
/**
 * sorvane_symbol_lookup_source_reference_filename:
 *
 * Returns: (transfer none) (nullable)
 */
/**
 * sorvane_symbol_lookup_source_reference_sourcefile:
 *
 * Returns: (transfer full) (nullable)
 */
/**
 * sorvane_symbol_get_resolved_targets: (skip)
 */
/**
 * sorvane_symbol_lookup_child:
 *
 * Returns: (transfer full) (nullable)
 */
/**
 * sorvane_symbol_lookup_local_variable:
 *
 * Returns: (transfer full) (nullable)
 */
/**
 * sorvane_symbol_lookup_datatype_for_variable_name:
 *
 * Returns: (transfer full) (nullable)
 */
/**
 * sorvane_symbol_lookup_datatype_for_symbol_name:
 *
 * Returns: (transfer full) (nullable)
 */
/**
 * sorvane_symbol_lookup_datatype_for_name:
 *
 * Returns: (transfer full) (nullable)
 */
/**
 * sorvane_symbol_scope_lookup_datatype_for_name:
 *
 * Returns: (transfer full) (nullable)
 */
/**
 * sorvane_symbol_get_default_constructor: (skip)
 */
/**
 * sorvane_symbol_get_generic_type_arguments: (skip)
 */
/**
 * sorvane_symbol_set_generic_type_arguments: (skip)
 */
/**
 * sorvane_symbol_get_generic_type_argument:
 *
 * Returns: (transfer full) (nullable)
 */
/**
 * sorvane_symbol_get_generic_parent:
 *
 * Returns: (transfer none) (nullable)
 */
/**
 * sorvane_symbol_set_generic_parent:
 * @value: (nullable)
 */
/**
 * sorvane_symbol_specialize_generic_symbol: (skip)
 */
/**
 * sorvane_symbol_copy:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_symbol_get_access_string:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_symbol_get_binding_string:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_symbol_get_description:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_symbol_get_markup_description:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_symbol_get_info:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_symbol_build_info:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_utils_symbols_get_symbol_type_description:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_utils_symbols_predefined_symbols_ref: (skip)
 */
/**
 * sorvane_utils_symbols_predefined_symbols_unref: (skip)
 */
/**
 * sorvane_utils_symbols_param_spec_predefined_symbols: (skip)
 */
/**
 * sorvane_utils_symbols_value_set_predefined_symbols: (skip)
 */
/**
 * sorvane_utils_symbols_value_take_predefined_symbols: (skip)
 */
/**
 * sorvane_utils_symbols_value_get_predefined_symbols: (skip)
 */
/**
 * sorvane_utils_symbols_predefined_symbols_new:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_utils_symbols_predefined_symbols_construct: (skip)
 */
/**
 * sorvane_utils_symbols_get_predefined:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_code_dom_ref: (skip)
 */
/**
 * sorvane_code_dom_unref: (skip)
 */
/**
 * sorvane_param_spec_code_dom: (skip)
 */
/**
 * sorvane_value_set_code_dom: (skip)
 */
/**
 * sorvane_value_take_code_dom: (skip)
 */
/**
 * sorvane_value_get_code_dom: (skip)
 */
/**
 * sorvane_code_dom_new:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_code_dom_construct: (skip)
 */
/**
 * sorvane_code_dom_get_root:
 *
 * Returns: (transfer none) (nullable)
 */
/**
 * sorvane_code_dom_set_root:
 * @value: (nullable)
 */
/**
 * sorvane_code_dom_get_source_files: (skip)
 */
/**
 * sorvane_code_dom_set_source_files: (skip)
 */
/**
 * sorvane_code_dom_lookup_source_file:
 *
 * Returns: (transfer full) (nullable)
 */
/**
 * sorvane_code_dom_add_source_file:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_code_dom_lookup:
 *
 * Returns: (transfer full) (nullable)
 */
/**
 * sorvane_code_dom_lookup_symbol_at:
 *
 * Returns: (transfer full) (nullable)
 */
/**
 * sorvane_code_dom_get_symbol_for_source_and_position:
 *
 * Returns: (transfer full) (nullable)
 */
/**
 * sorvane_code_dom_lookup_visible_symbols_from_symbol: (skip)
 */
/**
 * sorvane_code_dom_get_symbol_for_name_and_path:
 *
 * Returns: (transfer full) (nullable)
 */
/**
 * sorvane_code_dom_get_symbol_type_for_name_and_path:
 *
 * Returns: (transfer full) (nullable)
 */
/**
 * sorvane_code_dom_get_symbols_for_path:
 *
 * Returns: (transfer full) (nullable)
 */
/**
 * sorvane_query_options_ref: (skip)
 */
/**
 * sorvane_query_options_unref: (skip)
 */
/**
 * sorvane_param_spec_query_options: (skip)
 */
/**
 * sorvane_value_set_query_options: (skip)
 */
/**
 * sorvane_value_take_query_options: (skip)
 */
/**
 * sorvane_value_get_query_options: (skip)
 */
/**
 * sorvane_query_options_new:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_query_options_construct: (skip)
 */
/**
 * sorvane_query_options_standard:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_query_options_creation_methods:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_query_options_factory_methods:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_query_options_error_domains:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_query_result_ref: (skip)
 */
/**
 * sorvane_query_result_unref: (skip)
 */
/**
 * sorvane_param_spec_query_result: (skip)
 */
/**
 * sorvane_value_set_query_result: (skip)
 */
/**
 * sorvane_value_take_query_result: (skip)
 */
/**
 * sorvane_value_get_query_result: (skip)
 */
/**
 * sorvane_query_result_new:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_query_result_construct: (skip)
 */
/**
 * sorvane_query_result_new_result_item:
 * @parent: (nullable)
 * @symbol: (nullable)
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_query_result_get_children: (skip)
 */
/**
 * sorvane_query_result_set_children: (skip)
 */
/**
 * sorvane_result_item_ref: (skip)
 */
/**
 * sorvane_result_item_unref: (skip)
 */
/**
 * sorvane_param_spec_result_item: (skip)
 */
/**
 * sorvane_value_set_result_item: (skip)
 */
/**
 * sorvane_value_take_result_item: (skip)
 */
/**
 * sorvane_value_get_result_item: (skip)
 */
/**
 * sorvane_result_item_new:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_result_item_construct: (skip)
 */
/**
 * sorvane_result_item_get_symbol:
 *
 * Returns: (transfer none) (nullable)
 */
/**
 * sorvane_result_item_set_symbol:
 * @value: (nullable)
 */
/**
 * sorvane_result_item_get_parent:
 *
 * Returns: (transfer none) (nullable)
 */
/**
 * sorvane_result_item_set_parent:
 * @value: (nullable)
 */
/**
 * sorvane_result_item_get_children: (skip)
 */
/**
 * sorvane_result_item_set_children: (skip)
 */
/**
 * sorvane_symbol_resolver_ref: (skip)
 */
/**
 * sorvane_symbol_resolver_unref: (skip)
 */
/**
 * sorvane_param_spec_symbol_resolver: (skip)
 */
/**
 * sorvane_value_set_symbol_resolver: (skip)
 */
/**
 * sorvane_value_take_symbol_resolver: (skip)
 */
/**
 * sorvane_value_get_symbol_resolver: (skip)
 */
/**
 * sorvane_symbol_resolver_new:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_symbol_resolver_construct: (skip)
 */
/**
 * sorvane_completion_engine_new:
 * @id: (nullable)
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_completion_engine_construct: (skip)
 */
/**
 * sorvane_completion_engine_queue_sourcefile:
 * @content: (nullable)
 */
/**
 * sorvane_completion_engine_queue_sourcefiles: (skip)
 */
/**
 * sorvane_completion_engine_queue_sources: (skip)
 */
/**
 * sorvane_completion_engine_get_codedom:
 *
 * Returns: (transfer none)
 */
/**
 * sorvane_ast_dumper_new:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_ast_dumper_construct: (skip)
 */
/**
 * sorvane_ast_dumper_dump:
 * @filter_symbol: (nullable)
 */
/**
 * sorvane_ast_dumper_create_symbol_dump_info:
 * @s: (nullable)
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_utils_unescape_xml_string:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_ast_merger_new:
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_ast_merger_construct: (skip)
 */
/**
 * sorvane_ast_merger_merge_vala_context: (skip)
 */
/**
 * sorvane_ast_merger_merge_vala_context_finish: (skip)
 */
/**
 * sorvane_utils_binary_operator_to_string: (skip)
 */
/**
 * sorvane_utils_unary_operator_to_string: (skip)
 */
/**
 * sorvane_utils_get_package_paths_strv: (rename-to sorvane_utils_get_package_paths)
 * @vapi_dirs: (nullable) (array zero-terminated=1)
 *
 * Returns: (transfer full) (array zero-terminated=1)
 */
/**
 * sorvane_completion_engine_queue_sourcefiles_strv: (rename-to sorvane_completion_engine_queue_sourcefiles)
 * @paths: (array zero-terminated=1)
 * @content: (nullable)
 */
/**
 * sorvane_completion_engine_queue_sources_array: (rename-to sorvane_completion_engine_queue_sources)
 * @sources: (element-type SorvaneSourceItem)
 */
/**
 * sorvane_completion_engine_lookup_symbol:
 *
 * Returns: (transfer full) (nullable)
 */
/**
 * sorvane_completion_engine_lookup_symbol_at:
 *
 * Returns: (transfer full) (nullable)
 */
/**
 * sorvane_source_file_get_using_directives_array: (rename-to sorvane_source_file_get_using_directives)
 *
 * Returns: (transfer container) (element-type SorvaneDataType)
 */
/**
 * sorvane_source_file_get_symbols_array: (rename-to sorvane_source_file_get_symbols)
 *
 * Returns: (transfer container) (element-type SorvaneSymbol)
 */
/**
 * sorvane_data_type_get_generic_types_array: (rename-to sorvane_data_type_get_generic_types)
 *
 * Returns: (transfer container) (element-type SorvaneDataType)
 */
/**
 * sorvane_symbol_get_children_array: (rename-to sorvane_symbol_get_children)
 *
 * Returns: (transfer container) (element-type SorvaneSymbol)
 */
/**
 * sorvane_symbol_get_parameters_array: (rename-to sorvane_symbol_get_parameters)
 *
 * Returns: (transfer container) (element-type SorvaneDataType)
 */
/**
 * sorvane_symbol_get_local_variables_array: (rename-to sorvane_symbol_get_local_variables)
 *
 * Returns: (transfer container) (element-type SorvaneDataType)
 */
/**
 * sorvane_symbol_get_base_types_array: (rename-to sorvane_symbol_get_base_types)
 *
 * Returns: (transfer container) (element-type SorvaneDataType)
 */
/**
 * sorvane_symbol_get_source_references_array: (rename-to sorvane_symbol_get_source_references)
 *
 * Returns: (transfer container) (element-type SorvaneSourceReference)
 */
/**
 * sorvane_symbol_get_resolved_targets_array: (rename-to sorvane_symbol_get_resolved_targets)
 *
 * Returns: (transfer container) (element-type SorvaneSymbol)
 */
/**
 * sorvane_symbol_get_generic_type_arguments_array: (rename-to sorvane_symbol_get_generic_type_arguments)
 *
 * Returns: (transfer container) (element-type SorvaneSymbol)
 */
/**
 * sorvane_code_dom_get_source_files_array: (rename-to sorvane_code_dom_get_source_files)
 *
 * Returns: (transfer container) (element-type SorvaneSourceFile)
 */
/**
 * sorvane_code_dom_lookup_visible_symbols_array: (rename-to sorvane_code_dom_lookup_visible_symbols_from_symbol)
 * @name: (nullable)
 *
 * Returns: (transfer full) (element-type SorvaneSymbol)
 */
/**
 * sorvane_query_result_get_children_array: (rename-to sorvane_query_result_get_children)
 *
 * Returns: (transfer container) (element-type SorvaneResultItem)
 */
/**
 * sorvane_result_item_get_children_array: (rename-to sorvane_result_item_get_children)
 *
 * Returns: (transfer container) (element-type SorvaneResultItem)
 */
/**
 * sorvane_completion_engine_complete:
 * @text: (nullable)
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_completion_engine_identify:
 * @text: (nullable)
 *
 * Returns: (transfer full) (nullable)
 */
/**
 * sorvane_completion_engine_get_timings:
 * @parse_seconds: (out) (optional)
 * @merge_seconds: (out) (optional)
 * @resolve_seconds: (out) (optional)
 */
/**
 * sorvane_code_dom_complete:
 * @options: (nullable)
 * @text: (nullable)
 *
 * Returns: (transfer full)
 */
/**
 * sorvane_code_dom_identify:
 * @options: (nullable)
 * @text: (nullable)
 *
 * Returns: (transfer full) (nullable)
 */
/**
 * sorvane_completion_get_candidates:
 *
 * Returns: (transfer none) (element-type SorvaneCompletionCandidate)
 */
/**
 * sorvane_completion_get_prefix:
 *
 * Returns: (transfer none)
 */
/**
 * sorvane_completion_get_receiver:
 *
 * Returns: (transfer none) (nullable)
 */
/**
 * sorvane_completion_candidate_get_name:
 *
 * Returns: (transfer none)
 */
/**
 * sorvane_completion_candidate_get_description:
 *
 * Returns: (transfer none)
 */
/**
 * sorvane_completion_candidate_get_info:
 *
 * Returns: (transfer none) (nullable)
 */
/**
 * sorvane_completion_candidate_get_symbol:
 *
 * Returns: (transfer none) (nullable)
 */
/**
 * sorvane_completion_candidate_get_data_type:
 *
 * Returns: (transfer none) (nullable)
 */
/**
 * sorvane_completion_candidate_get_file:
 *
 * Returns: (transfer none) (nullable)
 */
