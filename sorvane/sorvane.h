/* libsorvane: code completion for Vala, Genie and .vapi binding files.
 *
 * The one public header of the library. Every exported name is declared here. Instance
 * and class records are public so that C callers read the public fields directly
 * (engine->id, result->errors, options->all_symbols, symbol->binding, ...).
 */
#ifndef SORVANE_SORVANE_H
#define SORVANE_SORVANE_H

#include <glib.h>
#include <glib-object.h>
#include <gio/gio.h>
#include <float.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <valagee.h>
#ifdef __cplusplus
/* libvala's header names a parameter "operator"; everything it includes is in already. */
#define operator vala_operator_
#endif
#include <vala.h>
#ifdef __cplusplus
#undef operator
#endif

G_BEGIN_DECLS

#if defined(SORVANE_COMPILATION) && defined(__GNUC__)
#define SORVANE_API __attribute__((visibility("default")))
#else
#define SORVANE_API
#endif

/* ------------------------------------------------------------------------------------
 * Class records, declared up front so every section may name every class.
 */
typedef struct _SorvaneCompletionEngine SorvaneCompletionEngine;
typedef struct _SorvaneCompletionEngineClass SorvaneCompletionEngineClass;
typedef struct _SorvaneCompletionEnginePrivate SorvaneCompletionEnginePrivate;
typedef struct _SorvaneParser SorvaneParser;
typedef struct _SorvaneParserClass SorvaneParserClass;
typedef struct _SorvaneParserPrivate SorvaneParserPrivate;
typedef struct _SorvaneParseResult SorvaneParseResult;
typedef struct _SorvaneParseResultClass SorvaneParseResultClass;
typedef struct _SorvaneParseResultPrivate SorvaneParseResultPrivate;
typedef struct _SorvaneSourceItem SorvaneSourceItem;
typedef struct _SorvaneSourceItemClass SorvaneSourceItemClass;
typedef struct _SorvaneSourceItemPrivate SorvaneSourceItemPrivate;
typedef struct _SorvaneSymbol SorvaneSymbol;
typedef struct _SorvaneSymbolClass SorvaneSymbolClass;
typedef struct _SorvaneSymbolPrivate SorvaneSymbolPrivate;
typedef struct _SorvaneVoidType SorvaneVoidType;
typedef struct _SorvaneVoidTypeClass SorvaneVoidTypeClass;
typedef struct _SorvaneVoidTypePrivate SorvaneVoidTypePrivate;
typedef struct _SorvaneDataType SorvaneDataType;
typedef struct _SorvaneDataTypeClass SorvaneDataTypeClass;
typedef struct _SorvaneDataTypePrivate SorvaneDataTypePrivate;
typedef struct _SorvaneEllipsisType SorvaneEllipsisType;
typedef struct _SorvaneEllipsisTypeClass SorvaneEllipsisTypeClass;
typedef struct _SorvaneEllipsisTypePrivate SorvaneEllipsisTypePrivate;
typedef struct _SorvaneSourceReference SorvaneSourceReference;
typedef struct _SorvaneSourceReferenceClass SorvaneSourceReferenceClass;
typedef struct _SorvaneSourceReferencePrivate SorvaneSourceReferencePrivate;
typedef struct _SorvaneSourceFile SorvaneSourceFile;
typedef struct _SorvaneSourceFileClass SorvaneSourceFileClass;
typedef struct _SorvaneSourceFilePrivate SorvaneSourceFilePrivate;
typedef struct _SorvaneCodeDom SorvaneCodeDom;
typedef struct _SorvaneCodeDomClass SorvaneCodeDomClass;
typedef struct _SorvaneCodeDomPrivate SorvaneCodeDomPrivate;
typedef struct _SorvaneAstMerger SorvaneAstMerger;
typedef struct _SorvaneAstMergerClass SorvaneAstMergerClass;
typedef struct _SorvaneAstMergerPrivate SorvaneAstMergerPrivate;
typedef struct _SorvaneAstDumper SorvaneAstDumper;
typedef struct _SorvaneAstDumperClass SorvaneAstDumperClass;
typedef struct _SorvaneAstDumperPrivate SorvaneAstDumperPrivate;
typedef struct _SorvaneSymbolResolver SorvaneSymbolResolver;
typedef struct _SorvaneSymbolResolverClass SorvaneSymbolResolverClass;
typedef struct _SorvaneSymbolResolverPrivate SorvaneSymbolResolverPrivate;
typedef struct _SorvaneUtilsSymbolsPredefinedSymbols SorvaneUtilsSymbolsPredefinedSymbols;
typedef struct _SorvaneUtilsSymbolsPredefinedSymbolsClass SorvaneUtilsSymbolsPredefinedSymbolsClass;
typedef struct _SorvaneUtilsSymbolsPredefinedSymbolsPrivate SorvaneUtilsSymbolsPredefinedSymbolsPrivate;
typedef struct _SorvaneQueryOptions SorvaneQueryOptions;
typedef struct _SorvaneQueryOptionsClass SorvaneQueryOptionsClass;
typedef struct _SorvaneQueryOptionsPrivate SorvaneQueryOptionsPrivate;
typedef struct _SorvaneQueryResult SorvaneQueryResult;
typedef struct _SorvaneQueryResultClass SorvaneQueryResultClass;
typedef struct _SorvaneQueryResultPrivate SorvaneQueryResultPrivate;
typedef struct _SorvaneResultItem SorvaneResultItem;
typedef struct _SorvaneResultItemClass SorvaneResultItemClass;
typedef struct _SorvaneResultItemPrivate SorvaneResultItemPrivate;

/* ------------------------------------------------------------------------------------
 * Enumerations
 */
typedef enum {
    SORVANE_MEMBER_TYPE_NONE = 0,
    SORVANE_MEMBER_TYPE_VOID = 1,
    SORVANE_MEMBER_TYPE_CONSTANT = 2,
    SORVANE_MEMBER_TYPE_ENUM = 3,
    SORVANE_MEMBER_TYPE_ENUM_VALUE = 4,
    SORVANE_MEMBER_TYPE_FIELD = 5,
    SORVANE_MEMBER_TYPE_PROPERTY = 6,
    SORVANE_MEMBER_TYPE_LOCAL_VARIABLE = 7,
    SORVANE_MEMBER_TYPE_SIGNAL = 8,
    SORVANE_MEMBER_TYPE_CREATION_METHOD = 9,
    SORVANE_MEMBER_TYPE_CONSTRUCTOR = 10,
    SORVANE_MEMBER_TYPE_DESTRUCTOR = 11,
    SORVANE_MEMBER_TYPE_METHOD = 12,
    SORVANE_MEMBER_TYPE_DELEGATE = 13,
    SORVANE_MEMBER_TYPE_PARAMETER = 14,
    SORVANE_MEMBER_TYPE_TYPE_PARAMETER = 15,
    SORVANE_MEMBER_TYPE_ERROR_DOMAIN = 16,
    SORVANE_MEMBER_TYPE_ERROR_CODE = 17,
    SORVANE_MEMBER_TYPE_NAMESPACE = 18,
    SORVANE_MEMBER_TYPE_STRUCT = 19,
    SORVANE_MEMBER_TYPE_CLASS = 20,
    SORVANE_MEMBER_TYPE_INTERFACE = 21,
    SORVANE_MEMBER_TYPE_SCOPED_CODE_NODE = 22
} SorvaneMemberType;

typedef enum {
    SORVANE_SYMBOL_ACCESSIBILITY_PRIVATE = 1 << 0,
    SORVANE_SYMBOL_ACCESSIBILITY_INTERNAL = 1 << 1,
    SORVANE_SYMBOL_ACCESSIBILITY_PROTECTED = 1 << 2,
    SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC = 1 << 3,
    SORVANE_SYMBOL_ACCESSIBILITY_ANY = 0x0F
} SorvaneSymbolAccessibility;

typedef enum {
    SORVANE_MEMBER_BINDING_INSTANCE = 1 << 0,
    SORVANE_MEMBER_BINDING_CLASS = 1 << 1,
    SORVANE_MEMBER_BINDING_STATIC = 1 << 2,
    SORVANE_MEMBER_BINDING_ANY = 0x07
} SorvaneMemberBinding;

typedef enum {
    SORVANE_COMPARE_MODE_EXACT = 0,
    SORVANE_COMPARE_MODE_START_WITH = 1
} SorvaneCompareMode;

typedef enum {
    SORVANE_CASE_SENSITIVENESS_CASE_SENSITIVE = 0,
    SORVANE_CASE_SENSITIVENESS_CASE_INSENSITIVE = 1,
    SORVANE_CASE_SENSITIVENESS_AUTO = 2
} SorvaneCaseSensitiveness;

typedef enum {
    SORVANE_LOOKUP_MODE_Symbol = 0,
    SORVANE_LOOKUP_MODE_Type = 1
} SorvaneLookupMode;

typedef enum {
    SORVANE_SOURCE_TYPE_AUTO = 0,
    SORVANE_SOURCE_TYPE_VALA = 1,
    SORVANE_SOURCE_TYPE_GENIE = 2,
    SORVANE_SOURCE_TYPE_VAPI = 3,
    SORVANE_SOURCE_TYPE_UNKNOWN = 4
} SorvaneSourceType;

#define SORVANE_TYPE_MEMBER_TYPE (sorvane_member_type_get_type ())
#define SORVANE_TYPE_SYMBOL_ACCESSIBILITY (sorvane_symbol_accessibility_get_type ())
#define SORVANE_TYPE_MEMBER_BINDING (sorvane_member_binding_get_type ())
#define SORVANE_TYPE_COMPARE_MODE (sorvane_compare_mode_get_type ())
#define SORVANE_TYPE_CASE_SENSITIVENESS (sorvane_case_sensitiveness_get_type ())
#define SORVANE_TYPE_LOOKUP_MODE (sorvane_lookup_mode_get_type ())
#define SORVANE_TYPE_SOURCE_TYPE (sorvane_source_type_get_type ())

SORVANE_API GType sorvane_member_type_get_type (void) G_GNUC_CONST;
SORVANE_API GType sorvane_symbol_accessibility_get_type (void) G_GNUC_CONST;
SORVANE_API GType sorvane_member_binding_get_type (void) G_GNUC_CONST;
SORVANE_API GType sorvane_compare_mode_get_type (void) G_GNUC_CONST;
SORVANE_API GType sorvane_case_sensitiveness_get_type (void) G_GNUC_CONST;
SORVANE_API GType sorvane_lookup_mode_get_type (void) G_GNUC_CONST;
SORVANE_API GType sorvane_source_type_get_type (void) G_GNUC_CONST;

/* ------------------------------------------------------------------------------------
 * Utilities: tracing and logging, package paths
 */
SORVANE_API void sorvane_utils_trace (const gchar *format, ...) G_GNUC_PRINTF (1, 2);
SORVANE_API void sorvane_utils_log_message (const gchar *log_domain, const gchar *format,
                                            va_list args) G_GNUC_PRINTF (2, 0);
SORVANE_API ValaList *sorvane_utils_get_package_paths (const gchar *pkg,
                                                       ValaCodeContext *context,
                                                       gchar **vapi_dirs,
                                                       gint vapi_dirs_length1);

/* ------------------------------------------------------------------------------------
 * SorvaneSourceItem
 */
#define SORVANE_TYPE_SOURCE_ITEM (sorvane_source_item_get_type ())
#define SORVANE_SOURCE_ITEM(obj) (G_TYPE_CHECK_INSTANCE_CAST ((obj), SORVANE_TYPE_SOURCE_ITEM, SorvaneSourceItem))
#define SORVANE_IS_SOURCE_ITEM(obj) (G_TYPE_CHECK_INSTANCE_TYPE ((obj), SORVANE_TYPE_SOURCE_ITEM))

struct _SorvaneSourceItem {
    GTypeInstance parent_instance;
    volatile int ref_count;
    SorvaneSourceItemPrivate *priv;
    gchar *content;
    SorvaneSourceType source_type;
    gboolean is_glib;
    ValaCodeContext *context;
};

struct _SorvaneSourceItemClass {
    GTypeClass parent_class;
    void (*finalize) (SorvaneSourceItem *self);
};

SORVANE_API GType sorvane_source_item_get_type (void) G_GNUC_CONST;
SORVANE_API gpointer sorvane_source_item_ref (gpointer instance);
SORVANE_API void sorvane_source_item_unref (gpointer instance);
SORVANE_API GParamSpec *sorvane_param_spec_source_item (const gchar *name, const gchar *nick,
                                                        const gchar *blurb, GType object_type,
                                                        GParamFlags flags);
SORVANE_API void sorvane_value_set_source_item (GValue *value, gpointer v_object);
SORVANE_API void sorvane_value_take_source_item (GValue *value, gpointer v_object);
SORVANE_API gpointer sorvane_value_get_source_item (const GValue *value);
SORVANE_API SorvaneSourceItem *sorvane_source_item_new (const gchar *path,
                                                        SorvaneSourceType source_type);
SORVANE_API SorvaneSourceItem *sorvane_source_item_construct (GType object_type,
                                                              const gchar *path,
                                                              SorvaneSourceType source_type);
SORVANE_API const gchar *sorvane_source_item_get_path (SorvaneSourceItem *self);
SORVANE_API SorvaneSourceType sorvane_source_item_get_source_type (const gchar *path);
SORVANE_API SorvaneSourceItem *sorvane_source_item_copy (SorvaneSourceItem *self);

/* ------------------------------------------------------------------------------------
 * SorvaneParseResult (a ValaReport: vala_report_ref and vala_report_unref apply)
 */
#define SORVANE_TYPE_PARSE_RESULT (sorvane_parse_result_get_type ())
#define SORVANE_PARSE_RESULT(obj) (G_TYPE_CHECK_INSTANCE_CAST ((obj), SORVANE_TYPE_PARSE_RESULT, SorvaneParseResult))
#define SORVANE_IS_PARSE_RESULT(obj) (G_TYPE_CHECK_INSTANCE_TYPE ((obj), SORVANE_TYPE_PARSE_RESULT))

struct _SorvaneParseResult {
    ValaReport parent_instance;
    SorvaneParseResultPrivate *priv;
    ValaList *warnings;
    ValaList *errors;
    ValaList *notes;
    gchar *source_path;
    gboolean is_glib;
    ValaCodeContext *context;
    gboolean is_edited;
};

struct _SorvaneParseResultClass {
    ValaReportClass parent_class;
};

SORVANE_API GType sorvane_parse_result_get_type (void) G_GNUC_CONST;
SORVANE_API SorvaneParseResult *sorvane_parse_result_new (void);
SORVANE_API SorvaneParseResult *sorvane_parse_result_construct (GType object_type);

/* ------------------------------------------------------------------------------------
 * SorvaneParser
 */
#define SORVANE_TYPE_PARSER (sorvane_parser_get_type ())
#define SORVANE_PARSER(obj) (G_TYPE_CHECK_INSTANCE_CAST ((obj), SORVANE_TYPE_PARSER, SorvaneParser))
#define SORVANE_IS_PARSER(obj) (G_TYPE_CHECK_INSTANCE_TYPE ((obj), SORVANE_TYPE_PARSER))

struct _SorvaneParser {
    GObject parent_instance;
    SorvaneParserPrivate *priv;
};

struct _SorvaneParserClass {
    GObjectClass parent_class;
};

SORVANE_API GType sorvane_parser_get_type (void) G_GNUC_CONST;
SORVANE_API SorvaneParser *sorvane_parser_new (void);
SORVANE_API SorvaneParser *sorvane_parser_construct (GType object_type);
SORVANE_API SorvaneParser *sorvane_parser_new_with_source (SorvaneSourceItem *source_item);
SORVANE_API SorvaneParser *sorvane_parser_construct_with_source (GType object_type,
                                                                 SorvaneSourceItem *source_item);
SORVANE_API SorvaneParseResult *sorvane_parser_parse (SorvaneParser *self);

/* ------------------------------------------------------------------------------------
 * SorvaneSourceReference
 */
#define SORVANE_TYPE_SOURCE_REFERENCE (sorvane_source_reference_get_type ())
#define SORVANE_SOURCE_REFERENCE(obj) (G_TYPE_CHECK_INSTANCE_CAST ((obj), SORVANE_TYPE_SOURCE_REFERENCE, SorvaneSourceReference))
#define SORVANE_IS_SOURCE_REFERENCE(obj) (G_TYPE_CHECK_INSTANCE_TYPE ((obj), SORVANE_TYPE_SOURCE_REFERENCE))

/* A span of one source file; a column of 0 is unset. */
struct _SorvaneSourceReference {
    GTypeInstance parent_instance;
    volatile int ref_count;
    SorvaneSourceReferencePrivate *priv;
};

struct _SorvaneSourceReferenceClass {
    GTypeClass parent_class;
    void (*finalize) (SorvaneSourceReference *self);
};

SORVANE_API GType sorvane_source_reference_get_type (void) G_GNUC_CONST;
SORVANE_API gpointer sorvane_source_reference_ref (gpointer instance);
SORVANE_API void sorvane_source_reference_unref (gpointer instance);
SORVANE_API GParamSpec *sorvane_param_spec_source_reference (const gchar *name,
                                                             const gchar *nick,
                                                             const gchar *blurb,
                                                             GType object_type,
                                                             GParamFlags flags);
SORVANE_API void sorvane_value_set_source_reference (GValue *value, gpointer v_object);
SORVANE_API void sorvane_value_take_source_reference (GValue *value, gpointer v_object);
SORVANE_API gpointer sorvane_value_get_source_reference (const GValue *value);
SORVANE_API SorvaneSourceReference *sorvane_source_reference_new (void);
SORVANE_API SorvaneSourceReference *sorvane_source_reference_construct (GType object_type);
/* The file is not owned: the code DOM keeps it alive. */
SORVANE_API SorvaneSourceFile *sorvane_source_reference_get_file (SorvaneSourceReference *self);
SORVANE_API void sorvane_source_reference_set_file (SorvaneSourceReference *self,
                                                    SorvaneSourceFile *value);
SORVANE_API gint sorvane_source_reference_get_first_line (SorvaneSourceReference *self);
SORVANE_API void sorvane_source_reference_set_first_line (SorvaneSourceReference *self,
                                                          gint value);
SORVANE_API gint sorvane_source_reference_get_last_line (SorvaneSourceReference *self);
SORVANE_API void sorvane_source_reference_set_last_line (SorvaneSourceReference *self,
                                                         gint value);
SORVANE_API gint sorvane_source_reference_get_first_column (SorvaneSourceReference *self);
SORVANE_API void sorvane_source_reference_set_first_column (SorvaneSourceReference *self,
                                                            gint value);
SORVANE_API gint sorvane_source_reference_get_last_column (SorvaneSourceReference *self);
SORVANE_API void sorvane_source_reference_set_last_column (SorvaneSourceReference *self,
                                                           gint value);
SORVANE_API gboolean sorvane_source_reference_contains_position (SorvaneSourceReference *self,
                                                                 gint line, gint column);
SORVANE_API gboolean sorvane_source_reference_contains_source_reference (
    SorvaneSourceReference *self, SorvaneSourceReference *child);


/* ------------------------------------------------------------------------------------
 * SorvaneSourceFile
 */
#define SORVANE_TYPE_SOURCE_FILE (sorvane_source_file_get_type ())
#define SORVANE_SOURCE_FILE(obj) (G_TYPE_CHECK_INSTANCE_CAST ((obj), SORVANE_TYPE_SOURCE_FILE, SorvaneSourceFile))
#define SORVANE_IS_SOURCE_FILE(obj) (G_TYPE_CHECK_INSTANCE_TYPE ((obj), SORVANE_TYPE_SOURCE_FILE))

struct _SorvaneSourceFile {
    GTypeInstance parent_instance;
    volatile int ref_count;
    SorvaneSourceFilePrivate *priv;
    /* Deprecated by GLib but part of the record's layout; read it as two longs. */
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GTimeVal last_modification_time;
    G_GNUC_END_IGNORE_DEPRECATIONS
};

struct _SorvaneSourceFileClass {
    GTypeClass parent_class;
    void (*finalize) (SorvaneSourceFile *self);
};

SORVANE_API GType sorvane_source_file_get_type (void) G_GNUC_CONST;
SORVANE_API gpointer sorvane_source_file_ref (gpointer instance);
SORVANE_API void sorvane_source_file_unref (gpointer instance);
SORVANE_API GParamSpec *sorvane_param_spec_source_file (const gchar *name, const gchar *nick,
                                                        const gchar *blurb, GType object_type,
                                                        GParamFlags flags);
SORVANE_API void sorvane_value_set_source_file (GValue *value, gpointer v_object);
SORVANE_API void sorvane_value_take_source_file (GValue *value, gpointer v_object);
SORVANE_API gpointer sorvane_value_get_source_file (const GValue *value);
SORVANE_API SorvaneSourceFile *sorvane_source_file_new (const gchar *filename);
SORVANE_API SorvaneSourceFile *sorvane_source_file_construct (GType object_type,
                                                              const gchar *filename);
SORVANE_API const gchar *sorvane_source_file_get_filename (SorvaneSourceFile *self);
SORVANE_API void sorvane_source_file_set_filename (SorvaneSourceFile *self, const gchar *value);
/* TRUE when the time on disk changed since the last call, or cannot be read. */
SORVANE_API gboolean sorvane_source_file_update_last_modification_time (SorvaneSourceFile *self);
SORVANE_API ValaList *sorvane_source_file_get_using_directives (SorvaneSourceFile *self);
SORVANE_API void sorvane_source_file_set_using_directives (SorvaneSourceFile *self,
                                                           ValaList *value);
SORVANE_API gboolean sorvane_source_file_get_has_using_directives (SorvaneSourceFile *self);
SORVANE_API SorvaneDataType *sorvane_source_file_lookup_using_directive (SorvaneSourceFile *self,
                                                                         const gchar *name);
SORVANE_API SorvaneDataType *sorvane_source_file_add_using_directive (SorvaneSourceFile *self,
                                                                      const gchar *name);
SORVANE_API void sorvane_source_file_remove_using_directive (SorvaneSourceFile *self,
                                                             const gchar *name);
/* The symbols declared in the file; the list takes no references. */
SORVANE_API ValaList *sorvane_source_file_get_symbols (SorvaneSourceFile *self);
SORVANE_API void sorvane_source_file_set_symbols (SorvaneSourceFile *self, ValaList *value);
SORVANE_API gboolean sorvane_source_file_get_has_symbols (SorvaneSourceFile *self);
SORVANE_API void sorvane_source_file_add_symbol (SorvaneSourceFile *self, SorvaneSymbol *symbol);
SORVANE_API void sorvane_source_file_remove_symbol_from_codedom (SorvaneSourceFile *self,
                                                                 SorvaneSymbol *symbol);
SORVANE_API void sorvane_source_file_remove_symbol (SorvaneSourceFile *self,
                                                    SorvaneSymbol *symbol);
/* Not owned; cleared by the code DOM when it is destroyed. */
SORVANE_API SorvaneCodeDom *sorvane_source_file_get_codedom (SorvaneSourceFile *self);
SORVANE_API void sorvane_source_file_set_codedom (SorvaneSourceFile *self, SorvaneCodeDom *value);


/* ------------------------------------------------------------------------------------
 * SorvaneDataType, SorvaneVoidType, SorvaneEllipsisType
 *
 * The records of SorvaneVoidType embed the symbol's, so they follow the SorvaneSymbol
 * section below; its functions are declared here with the other two.
 */
#define SORVANE_TYPE_DATA_TYPE (sorvane_data_type_get_type ())
#define SORVANE_DATA_TYPE(obj) (G_TYPE_CHECK_INSTANCE_CAST ((obj), SORVANE_TYPE_DATA_TYPE, SorvaneDataType))
#define SORVANE_IS_DATA_TYPE(obj) (G_TYPE_CHECK_INSTANCE_TYPE ((obj), SORVANE_TYPE_DATA_TYPE))

struct _SorvaneDataType {
    GTypeInstance parent_instance;
    volatile int ref_count;
    SorvaneDataTypePrivate *priv;
};

struct _SorvaneDataTypeClass {
    GTypeClass parent_class;
    void (*finalize) (SorvaneDataType *self);
};

SORVANE_API GType sorvane_data_type_get_type (void) G_GNUC_CONST;
SORVANE_API gpointer sorvane_data_type_ref (gpointer instance);
SORVANE_API void sorvane_data_type_unref (gpointer instance);
SORVANE_API GParamSpec *sorvane_param_spec_data_type (const gchar *name, const gchar *nick,
                                                      const gchar *blurb, GType object_type,
                                                      GParamFlags flags);
SORVANE_API void sorvane_value_set_data_type (GValue *value, gpointer v_object);
SORVANE_API void sorvane_value_take_data_type (GValue *value, gpointer v_object);
SORVANE_API gpointer sorvane_value_get_data_type (const GValue *value);
SORVANE_API SorvaneDataType *sorvane_data_type_new (const gchar *type_name, const gchar *name);
SORVANE_API SorvaneDataType *sorvane_data_type_construct (GType object_type,
                                                          const gchar *type_name,
                                                          const gchar *name);
SORVANE_API SorvaneSymbol *sorvane_data_type_get_symbol (SorvaneDataType *self);
SORVANE_API void sorvane_data_type_set_symbol (SorvaneDataType *self, SorvaneSymbol *value);
SORVANE_API const gchar *sorvane_data_type_get_name (SorvaneDataType *self);
SORVANE_API void sorvane_data_type_set_name (SorvaneDataType *self, const gchar *value);
SORVANE_API const gchar *sorvane_data_type_get_type_name (SorvaneDataType *self);
SORVANE_API void sorvane_data_type_set_type_name (SorvaneDataType *self, const gchar *value);
SORVANE_API gboolean sorvane_data_type_get_is_array (SorvaneDataType *self);
SORVANE_API void sorvane_data_type_set_is_array (SorvaneDataType *self, gboolean value);
SORVANE_API gboolean sorvane_data_type_get_is_pointer (SorvaneDataType *self);
SORVANE_API void sorvane_data_type_set_is_pointer (SorvaneDataType *self, gboolean value);
SORVANE_API gboolean sorvane_data_type_get_is_generic (SorvaneDataType *self);
SORVANE_API void sorvane_data_type_set_is_generic (SorvaneDataType *self, gboolean value);
SORVANE_API gboolean sorvane_data_type_get_is_nullable (SorvaneDataType *self);
SORVANE_API void sorvane_data_type_set_is_nullable (SorvaneDataType *self, gboolean value);
SORVANE_API gboolean sorvane_data_type_get_is_out (SorvaneDataType *self);
SORVANE_API void sorvane_data_type_set_is_out (SorvaneDataType *self, gboolean value);
SORVANE_API gboolean sorvane_data_type_get_is_ref (SorvaneDataType *self);
SORVANE_API void sorvane_data_type_set_is_ref (SorvaneDataType *self, gboolean value);
SORVANE_API gboolean sorvane_data_type_get_is_dynamic (SorvaneDataType *self);
SORVANE_API void sorvane_data_type_set_is_dynamic (SorvaneDataType *self, gboolean value);
SORVANE_API gboolean sorvane_data_type_get_is_ellipsis (SorvaneDataType *self);
SORVANE_API void sorvane_data_type_set_is_ellipsis (SorvaneDataType *self, gboolean value);
SORVANE_API gboolean sorvane_data_type_get_is_iterator (SorvaneDataType *self);
SORVANE_API void sorvane_data_type_set_is_iterator (SorvaneDataType *self, gboolean value);
SORVANE_API const gchar *sorvane_data_type_get_default_expression (SorvaneDataType *self);
SORVANE_API void sorvane_data_type_set_default_expression (SorvaneDataType *self,
                                                           const gchar *value);
SORVANE_API SorvaneSourceReference *sorvane_data_type_get_source_reference (SorvaneDataType *self);
SORVANE_API void sorvane_data_type_set_source_reference (SorvaneDataType *self,
                                                         SorvaneSourceReference *value);
SORVANE_API ValaList *sorvane_data_type_get_generic_types (SorvaneDataType *self);
SORVANE_API void sorvane_data_type_set_generic_types (SorvaneDataType *self, ValaList *value);
SORVANE_API gboolean sorvane_data_type_get_has_generic_types (SorvaneDataType *self);
SORVANE_API void sorvane_data_type_add_generic_type (SorvaneDataType *self, SorvaneDataType *type);
SORVANE_API void sorvane_data_type_remove_generic_type (SorvaneDataType *self,
                                                        SorvaneDataType *type);
SORVANE_API gboolean sorvane_data_type_get_unresolved (SorvaneDataType *self);
SORVANE_API gchar *sorvane_data_type_get_description (SorvaneDataType *self);
SORVANE_API SorvaneDataType *sorvane_data_type_copy (SorvaneDataType *self);

#define SORVANE_TYPE_ELLIPSIS_TYPE (sorvane_ellipsis_type_get_type ())
#define SORVANE_ELLIPSIS_TYPE(obj) (G_TYPE_CHECK_INSTANCE_CAST ((obj), SORVANE_TYPE_ELLIPSIS_TYPE, SorvaneEllipsisType))
#define SORVANE_IS_ELLIPSIS_TYPE(obj) (G_TYPE_CHECK_INSTANCE_TYPE ((obj), SORVANE_TYPE_ELLIPSIS_TYPE))

struct _SorvaneEllipsisType {
    SorvaneDataType parent_instance;
    SorvaneEllipsisTypePrivate *priv;
};

struct _SorvaneEllipsisTypeClass {
    SorvaneDataTypeClass parent_class;
};

SORVANE_API GType sorvane_ellipsis_type_get_type (void) G_GNUC_CONST;
SORVANE_API SorvaneEllipsisType *sorvane_ellipsis_type_new (void);
SORVANE_API SorvaneEllipsisType *sorvane_ellipsis_type_construct (GType object_type);

#define SORVANE_TYPE_VOID_TYPE (sorvane_void_type_get_type ())
#define SORVANE_VOID_TYPE(obj) (G_TYPE_CHECK_INSTANCE_CAST ((obj), SORVANE_TYPE_VOID_TYPE, SorvaneVoidType))
#define SORVANE_IS_VOID_TYPE(obj) (G_TYPE_CHECK_INSTANCE_TYPE ((obj), SORVANE_TYPE_VOID_TYPE))

SORVANE_API GType sorvane_void_type_get_type (void) G_GNUC_CONST;
SORVANE_API SorvaneVoidType *sorvane_void_type_new (void);
SORVANE_API SorvaneVoidType *sorvane_void_type_construct (GType object_type);

/* ------------------------------------------------------------------------------------
 * SorvaneSymbol
 */
#define SORVANE_TYPE_SYMBOL (sorvane_symbol_get_type ())
#define SORVANE_SYMBOL(obj) (G_TYPE_CHECK_INSTANCE_CAST ((obj), SORVANE_TYPE_SYMBOL, SorvaneSymbol))
#define SORVANE_IS_SYMBOL(obj) (G_TYPE_CHECK_INSTANCE_TYPE ((obj), SORVANE_TYPE_SYMBOL))
#define SORVANE_SYMBOL_CLASS(klass) (G_TYPE_CHECK_CLASS_CAST ((klass), SORVANE_TYPE_SYMBOL, SorvaneSymbolClass))
#define SORVANE_IS_SYMBOL_CLASS(klass) (G_TYPE_CHECK_CLASS_TYPE ((klass), SORVANE_TYPE_SYMBOL))
#define SORVANE_SYMBOL_GET_CLASS(obj) (G_TYPE_INSTANCE_GET_CLASS ((obj), SORVANE_TYPE_SYMBOL, SorvaneSymbolClass))

struct _SorvaneSymbol {
    GObject parent_instance;
    SorvaneSymbolPrivate *priv;
    ValaList *resolved_targets;  /* symbols bound to this one; not owning */
    ValaList *resolve_targets;   /* symbols this one is bound to; not owning */
    SorvaneMemberBinding binding;
    gboolean is_virtual;
    gboolean is_abstract;
    gboolean overrides;
    gint static_child_count;
    gint creation_method_child_count;
};

struct _SorvaneSymbolClass {
    GObjectClass parent_class;
};

/* Created with the symbol class, never released. */
extern SORVANE_API SorvaneVoidType *sorvane_symbol_VOID;
extern SORVANE_API SorvaneEllipsisType *sorvane_symbol_ELLIPSIS;

SORVANE_API GType sorvane_symbol_get_type (void) G_GNUC_CONST;
SORVANE_API SorvaneSymbol *sorvane_symbol_new (const gchar *name, SorvaneMemberType member_type);
SORVANE_API SorvaneSymbol *sorvane_symbol_construct (GType object_type, const gchar *name,
                                                     SorvaneMemberType member_type);

SORVANE_API const gchar *sorvane_symbol_get_name (SorvaneSymbol *self);
SORVANE_API const gchar *sorvane_symbol_get_display_name (SorvaneSymbol *self);
SORVANE_API void sorvane_symbol_set_display_name (SorvaneSymbol *self, const gchar *value);
SORVANE_API gchar *sorvane_symbol_get_fully_qualified_name (SorvaneSymbol *self);
SORVANE_API gboolean sorvane_symbol_get_is_root (SorvaneSymbol *self);
SORVANE_API SorvaneMemberType sorvane_symbol_get_member_type (SorvaneSymbol *self);
SORVANE_API void sorvane_symbol_set_member_type (SorvaneSymbol *self, SorvaneMemberType value);
SORVANE_API SorvaneSymbolAccessibility sorvane_symbol_get_access (SorvaneSymbol *self);
SORVANE_API void sorvane_symbol_set_access (SorvaneSymbol *self, SorvaneSymbolAccessibility value);
SORVANE_API gboolean sorvane_symbol_get_is_static (SorvaneSymbol *self);

SORVANE_API SorvaneSymbol *sorvane_symbol_get_parent (SorvaneSymbol *self);
SORVANE_API void sorvane_symbol_set_parent (SorvaneSymbol *self, SorvaneSymbol *value);
SORVANE_API ValaList *sorvane_symbol_get_children (SorvaneSymbol *self);
SORVANE_API gboolean sorvane_symbol_get_has_children (SorvaneSymbol *self);
SORVANE_API void sorvane_symbol_add_child (SorvaneSymbol *self, SorvaneSymbol *child);
SORVANE_API void sorvane_symbol_remove_child (SorvaneSymbol *self, SorvaneSymbol *child);
SORVANE_API gint sorvane_symbol_get_static_child_count (SorvaneSymbol *self);
SORVANE_API void sorvane_symbol_set_static_child_count (SorvaneSymbol *self, gint value);
SORVANE_API gboolean sorvane_symbol_get_has_static_child (SorvaneSymbol *self);
SORVANE_API gint sorvane_symbol_get_creation_method_child_count (SorvaneSymbol *self);
SORVANE_API void sorvane_symbol_set_creation_method_child_count (SorvaneSymbol *self, gint value);
SORVANE_API gboolean sorvane_symbol_get_has_creation_method_child (SorvaneSymbol *self);

SORVANE_API SorvaneDataType *sorvane_symbol_get_return_type (SorvaneSymbol *self);
SORVANE_API void sorvane_symbol_set_return_type (SorvaneSymbol *self, SorvaneDataType *value);
SORVANE_API SorvaneDataType *sorvane_symbol_get_symbol_type (SorvaneSymbol *self);

SORVANE_API ValaList *sorvane_symbol_get_parameters (SorvaneSymbol *self);
SORVANE_API gboolean sorvane_symbol_get_has_parameters (SorvaneSymbol *self);
SORVANE_API void sorvane_symbol_set_parameters (SorvaneSymbol *self, ValaList *value);
SORVANE_API void sorvane_symbol_add_parameter (SorvaneSymbol *self, SorvaneDataType *par);
SORVANE_API void sorvane_symbol_remove_parameter (SorvaneSymbol *self, SorvaneDataType *par);
SORVANE_API ValaList *sorvane_symbol_get_local_variables (SorvaneSymbol *self);
SORVANE_API gboolean sorvane_symbol_get_has_local_variables (SorvaneSymbol *self);
SORVANE_API void sorvane_symbol_set_local_variables (SorvaneSymbol *self, ValaList *value);
SORVANE_API void sorvane_symbol_add_local_variable (SorvaneSymbol *self, SorvaneDataType *variable);
SORVANE_API void sorvane_symbol_remove_local_variable (SorvaneSymbol *self,
                                                       SorvaneDataType *variable);
SORVANE_API ValaList *sorvane_symbol_get_base_types (SorvaneSymbol *self);
SORVANE_API gboolean sorvane_symbol_get_has_base_types (SorvaneSymbol *self);
SORVANE_API void sorvane_symbol_set_base_types (SorvaneSymbol *self, ValaList *value);
SORVANE_API void sorvane_symbol_add_base_type (SorvaneSymbol *self, SorvaneDataType *type);
SORVANE_API void sorvane_symbol_remove_base_type (SorvaneSymbol *self, SorvaneDataType *type);

SORVANE_API ValaList *sorvane_symbol_get_source_references (SorvaneSymbol *self);
SORVANE_API gboolean sorvane_symbol_get_has_source_references (SorvaneSymbol *self);
SORVANE_API void sorvane_symbol_set_source_references (SorvaneSymbol *self, ValaList *value);
SORVANE_API void sorvane_symbol_add_source_reference (SorvaneSymbol *self,
                                                      SorvaneSourceReference *reference);
SORVANE_API void sorvane_symbol_remove_source_reference (SorvaneSymbol *self,
                                                         SorvaneSourceReference *reference);
/* Borrowed: the reference stays owned by the symbol's list. */
SORVANE_API SorvaneSourceReference *sorvane_symbol_lookup_source_reference_filename (
    SorvaneSymbol *self, const gchar *filename);
/* A new reference, or NULL. */
SORVANE_API SorvaneSourceReference *sorvane_symbol_lookup_source_reference_sourcefile (
    SorvaneSymbol *self, SorvaneSourceFile *source);

SORVANE_API ValaList *sorvane_symbol_get_resolved_targets (SorvaneSymbol *self);
SORVANE_API gboolean sorvane_symbol_get_has_resolved_targets (SorvaneSymbol *self);
SORVANE_API void sorvane_symbol_add_resolved_target (SorvaneSymbol *self,
                                                     SorvaneSymbol *resolve_target);
SORVANE_API void sorvane_symbol_remove_resolved_target (SorvaneSymbol *self,
                                                        SorvaneSymbol *resolve_target);

/* Run by the symbol's finalization; unlinks it from the rest of the model. */
SORVANE_API void sorvane_symbol_destroy_thyself (SorvaneSymbol *self);


/* ------------------------------------------------------------------------------------
 * SorvaneSymbol: lookups
 *
 * Each returns a new reference, or NULL.
 */
SORVANE_API SorvaneSymbol *sorvane_symbol_lookup_child (SorvaneSymbol *self, const gchar *name);
SORVANE_API SorvaneDataType *sorvane_symbol_lookup_local_variable (SorvaneSymbol *self,
                                                                   const gchar *name);
SORVANE_API SorvaneDataType *sorvane_symbol_lookup_datatype_for_variable_name (
    SorvaneSymbol *self, SorvaneCompareMode mode, const gchar *name);
SORVANE_API SorvaneDataType *sorvane_symbol_lookup_datatype_for_symbol_name (
    SorvaneSymbol *self, SorvaneCompareMode mode, const gchar *name,
    SorvaneSymbolAccessibility access);
SORVANE_API SorvaneDataType *sorvane_symbol_lookup_datatype_for_name (
    SorvaneSymbol *self, SorvaneCompareMode mode, const gchar *name,
    SorvaneSymbolAccessibility access);
SORVANE_API SorvaneDataType *sorvane_symbol_scope_lookup_datatype_for_name (
    SorvaneSymbol *self, SorvaneCompareMode mode, const gchar *name);
SORVANE_API SorvaneSymbol *sorvane_symbol_get_default_constructor (SorvaneSymbol *self);

/* ------------------------------------------------------------------------------------
 * SorvaneSymbol: generics and copying
 */
SORVANE_API ValaList *sorvane_symbol_get_generic_type_arguments (SorvaneSymbol *self);
SORVANE_API gboolean sorvane_symbol_get_has_generic_type_arguments (SorvaneSymbol *self);
SORVANE_API void sorvane_symbol_set_generic_type_arguments (SorvaneSymbol *self, ValaList *value);
SORVANE_API void sorvane_symbol_add_generic_type_argument (SorvaneSymbol *self, SorvaneSymbol *sym);
SORVANE_API void sorvane_symbol_remove_generic_type_argument (SorvaneSymbol *self,
                                                              SorvaneSymbol *sym);
SORVANE_API gboolean sorvane_symbol_get_is_generic_type_argument (SorvaneSymbol *self);
SORVANE_API void sorvane_symbol_set_is_generic_type_argument (SorvaneSymbol *self,
                                                              gboolean value);
/* A new reference, or NULL; searches the enclosing symbols too. */
SORVANE_API SorvaneSymbol *sorvane_symbol_get_generic_type_argument (SorvaneSymbol *self,
                                                                     const gchar *name);
SORVANE_API SorvaneSymbol *sorvane_symbol_get_generic_parent (SorvaneSymbol *self);
SORVANE_API void sorvane_symbol_set_generic_parent (SorvaneSymbol *self, SorvaneSymbol *value);
SORVANE_API gboolean sorvane_symbol_get_has_specialized_symbols (SorvaneSymbol *self);
SORVANE_API void sorvane_symbol_add_specialized_symbol (SorvaneSymbol *self, SorvaneSymbol *item);
SORVANE_API void sorvane_symbol_remove_specialized_symbol (SorvaneSymbol *self,
                                                           SorvaneSymbol *item);
SORVANE_API void sorvane_symbol_specialize_generic_symbol (SorvaneSymbol *self, ValaList *types);
SORVANE_API SorvaneSymbol *sorvane_symbol_copy (SorvaneSymbol *self);

/* ------------------------------------------------------------------------------------
 * SorvaneVoidType records (declared with SorvaneDataType above; they embed SorvaneSymbol)
 */
struct _SorvaneVoidType {
    SorvaneSymbol parent_instance;
    SorvaneVoidTypePrivate *priv;
};

struct _SorvaneVoidTypeClass {
    SorvaneSymbolClass parent_class;
};

/* ------------------------------------------------------------------------------------
 * SorvaneSymbol: descriptions, kind names
 */
SORVANE_API gchar *sorvane_symbol_get_access_string (SorvaneSymbol *self);
SORVANE_API gchar *sorvane_symbol_get_binding_string (SorvaneSymbol *self);
SORVANE_API gchar *sorvane_symbol_get_description (SorvaneSymbol *self);
SORVANE_API gchar *sorvane_symbol_get_markup_description (SorvaneSymbol *self);
SORVANE_API gchar *sorvane_symbol_get_info (SorvaneSymbol *self);
SORVANE_API gchar *sorvane_symbol_build_info (SorvaneSymbol *self);
SORVANE_API gchar *sorvane_utils_symbols_get_symbol_type_description (SorvaneMemberType member_type);

/* ------------------------------------------------------------------------------------
 * Predefined symbols (SorvaneUtilsSymbolsPredefinedSymbols)
 */
#define SORVANE_UTILS_SYMBOLS_TYPE_PREDEFINED_SYMBOLS (sorvane_utils_symbols_predefined_symbols_get_type ())
#define SORVANE_UTILS_SYMBOLS_PREDEFINED_SYMBOLS(obj) (G_TYPE_CHECK_INSTANCE_CAST ((obj), SORVANE_UTILS_SYMBOLS_TYPE_PREDEFINED_SYMBOLS, SorvaneUtilsSymbolsPredefinedSymbols))
#define SORVANE_UTILS_SYMBOLS_IS_PREDEFINED_SYMBOLS(obj) (G_TYPE_CHECK_INSTANCE_TYPE ((obj), SORVANE_UTILS_SYMBOLS_TYPE_PREDEFINED_SYMBOLS))

struct _SorvaneUtilsSymbolsPredefinedSymbols {
    GTypeInstance parent_instance;
    volatile int ref_count;
    SorvaneUtilsSymbolsPredefinedSymbolsPrivate *priv;
    SorvaneDataType *signal_type;
};

struct _SorvaneUtilsSymbolsPredefinedSymbolsClass {
    GTypeClass parent_class;
    void (*finalize) (SorvaneUtilsSymbolsPredefinedSymbols *self);
};

/* The process-wide instance: NULL until the first sorvane_utils_symbols_get_predefined. */
SORVANE_API extern SorvaneUtilsSymbolsPredefinedSymbols *sorvane_utils_symbols__predefined;

SORVANE_API GType sorvane_utils_symbols_predefined_symbols_get_type (void) G_GNUC_CONST;
SORVANE_API gpointer sorvane_utils_symbols_predefined_symbols_ref (gpointer instance);
SORVANE_API void sorvane_utils_symbols_predefined_symbols_unref (gpointer instance);
SORVANE_API GParamSpec *sorvane_utils_symbols_param_spec_predefined_symbols (
    const gchar *name, const gchar *nick, const gchar *blurb, GType object_type,
    GParamFlags flags);
SORVANE_API void sorvane_utils_symbols_value_set_predefined_symbols (GValue *value,
                                                                     gpointer v_object);
SORVANE_API void sorvane_utils_symbols_value_take_predefined_symbols (GValue *value,
                                                                      gpointer v_object);
SORVANE_API gpointer sorvane_utils_symbols_value_get_predefined_symbols (const GValue *value);
SORVANE_API SorvaneUtilsSymbolsPredefinedSymbols *sorvane_utils_symbols_predefined_symbols_new (void);
SORVANE_API SorvaneUtilsSymbolsPredefinedSymbols *
sorvane_utils_symbols_predefined_symbols_construct (GType object_type);
SORVANE_API SorvaneUtilsSymbolsPredefinedSymbols *sorvane_utils_symbols_get_predefined (void);

/* ------------------------------------------------------------------------------------
 * SorvaneCodeDom
 */
#define SORVANE_TYPE_CODE_DOM (sorvane_code_dom_get_type ())
#define SORVANE_CODE_DOM(obj) (G_TYPE_CHECK_INSTANCE_CAST ((obj), SORVANE_TYPE_CODE_DOM, SorvaneCodeDom))
#define SORVANE_IS_CODE_DOM(obj) (G_TYPE_CHECK_INSTANCE_TYPE ((obj), SORVANE_TYPE_CODE_DOM))

struct _SorvaneCodeDom {
    GTypeInstance parent_instance;
    volatile int ref_count;
    SorvaneCodeDomPrivate *priv;
    /* Fully qualified name -> SorvaneSymbol. The values are weak: an entry never
     * outlives its symbol. Read it freely; change it only through
     * sorvane_source_file_add_symbol and sorvane_source_file_remove_symbol_from_codedom. */
    ValaHashMap *symbols;
    /* SorvaneSymbol, weak like the table's values, compared by identity. */
    ValaList *unresolved_symbols;
};

struct _SorvaneCodeDomClass {
    GTypeClass parent_class;
    void (*finalize) (SorvaneCodeDom *self);
};

SORVANE_API GType sorvane_code_dom_get_type (void) G_GNUC_CONST;
SORVANE_API gpointer sorvane_code_dom_ref (gpointer instance);
SORVANE_API void sorvane_code_dom_unref (gpointer instance);
SORVANE_API GParamSpec *sorvane_param_spec_code_dom (const gchar *name, const gchar *nick,
                                                     const gchar *blurb, GType object_type,
                                                     GParamFlags flags);
SORVANE_API void sorvane_value_set_code_dom (GValue *value, gpointer v_object);
SORVANE_API void sorvane_value_take_code_dom (GValue *value, gpointer v_object);
SORVANE_API gpointer sorvane_value_get_code_dom (const GValue *value);
SORVANE_API SorvaneCodeDom *sorvane_code_dom_new (void);
SORVANE_API SorvaneCodeDom *sorvane_code_dom_construct (GType object_type);
SORVANE_API SorvaneSymbol *sorvane_code_dom_get_root (SorvaneCodeDom *self);
SORVANE_API void sorvane_code_dom_set_root (SorvaneCodeDom *self, SorvaneSymbol *value);
SORVANE_API ValaList *sorvane_code_dom_get_source_files (SorvaneCodeDom *self);
SORVANE_API void sorvane_code_dom_set_source_files (SorvaneCodeDom *self, ValaList *value);
SORVANE_API gboolean sorvane_code_dom_get_has_source_files (SorvaneCodeDom *self);
SORVANE_API SorvaneSourceFile *sorvane_code_dom_lookup_source_file (SorvaneCodeDom *self,
                                                                   const gchar *filename);
SORVANE_API SorvaneSourceFile *sorvane_code_dom_add_source_file (SorvaneCodeDom *self,
                                                                const gchar *filename);
SORVANE_API void sorvane_code_dom_remove_source (SorvaneCodeDom *self, SorvaneSourceFile *source);
SORVANE_API SorvaneSymbol *sorvane_code_dom_lookup (SorvaneCodeDom *self,
                                                   const gchar *fully_qualified_name);
SORVANE_API void sorvane_code_dom_dump_symbols (SorvaneCodeDom *self);

/* ------------------------------------------------------------------------------------
 * Queries: positions, visible symbols, names and paths, outlines
 *
 * Lines and columns are the editor's: the line counts from 0, the column as the
 * source references count it. Results point into the model without holding it: use
 * them before the model next changes (a merge, a resolver run, a file removal).
 */
/* The innermost symbol whose span in the file contains the position; a new reference
 * or NULL. */
SORVANE_API SorvaneSymbol *sorvane_code_dom_lookup_symbol_at (SorvaneCodeDom *self,
                                                              const gchar *filename,
                                                              gint line, gint column);
SORVANE_API SorvaneSymbol *sorvane_code_dom_get_symbol_for_source_and_position (
    SorvaneCodeDom *self, SorvaneSourceFile *source, gint line, gint column);
/* A new list that holds a reference on each symbol; `name` NULL lists everything. */
SORVANE_API ValaList *sorvane_code_dom_lookup_visible_symbols_from_symbol (
    SorvaneCodeDom *self, SorvaneSymbol *symbol, const gchar *name, SorvaneCompareMode mode,
    SorvaneCaseSensitiveness case_sensitiveness);
/* The symbol (or the type) a dotted expression before the cursor names. `options` may
 * be adapted for "this" and "base" (see its auto_member_binding_mode). */
SORVANE_API SorvaneQueryResult *sorvane_code_dom_get_symbol_for_name_and_path (
    SorvaneCodeDom *self, SorvaneQueryOptions *options, const gchar *symbol_qualified_name,
    const gchar *path, gint line, gint column);
SORVANE_API SorvaneQueryResult *sorvane_code_dom_get_symbol_type_for_name_and_path (
    SorvaneCodeDom *self, SorvaneQueryOptions *options, const gchar *symbol_qualified_name,
    const gchar *path, gint line, gint column);
/* The outline of one file: the symbol tree restricted to what the file declares. */
SORVANE_API SorvaneQueryResult *sorvane_code_dom_get_symbols_for_path (SorvaneCodeDom *self,
                                                                      SorvaneQueryOptions *options,
                                                                      const gchar *path);

/* ------------------------------------------------------------------------------------
 * SorvaneQueryOptions
 */
#define SORVANE_TYPE_QUERY_OPTIONS (sorvane_query_options_get_type ())
#define SORVANE_QUERY_OPTIONS(obj) (G_TYPE_CHECK_INSTANCE_CAST ((obj), SORVANE_TYPE_QUERY_OPTIONS, SorvaneQueryOptions))
#define SORVANE_IS_QUERY_OPTIONS(obj) (G_TYPE_CHECK_INSTANCE_TYPE ((obj), SORVANE_TYPE_QUERY_OPTIONS))

/* No private part: priv stays NULL. */
struct _SorvaneQueryOptions {
    GTypeInstance parent_instance;
    volatile int ref_count;
    SorvaneQueryOptionsPrivate *priv;
    gboolean all_symbols;
    gboolean only_creation_methods;
    gboolean only_static_factories;
    gboolean only_error_domains;
    gboolean exclude_creation_methods;
    gboolean exclude_code_node;
    SorvaneSymbolAccessibility access;
    gboolean auto_member_binding_mode;
    SorvaneMemberBinding binding;
    SorvaneCompareMode compare_mode;
};

struct _SorvaneQueryOptionsClass {
    GTypeClass parent_class;
    void (*finalize) (SorvaneQueryOptions *self);
};

SORVANE_API GType sorvane_query_options_get_type (void) G_GNUC_CONST;
SORVANE_API gpointer sorvane_query_options_ref (gpointer instance);
SORVANE_API void sorvane_query_options_unref (gpointer instance);
SORVANE_API GParamSpec *sorvane_param_spec_query_options (const gchar *name, const gchar *nick,
                                                          const gchar *blurb, GType object_type,
                                                          GParamFlags flags);
SORVANE_API void sorvane_value_set_query_options (GValue *value, gpointer v_object);
SORVANE_API void sorvane_value_take_query_options (GValue *value, gpointer v_object);
SORVANE_API gpointer sorvane_value_get_query_options (const GValue *value);
SORVANE_API SorvaneQueryOptions *sorvane_query_options_new (void);
SORVANE_API SorvaneQueryOptions *sorvane_query_options_construct (GType object_type);
SORVANE_API SorvaneQueryOptions *sorvane_query_options_standard (void);
SORVANE_API SorvaneQueryOptions *sorvane_query_options_creation_methods (void);
SORVANE_API SorvaneQueryOptions *sorvane_query_options_factory_methods (void);
SORVANE_API SorvaneQueryOptions *sorvane_query_options_error_domains (void);
SORVANE_API void sorvane_query_options_dump_settings (SorvaneQueryOptions *self);
/* Whether the symbol passes the options' filter; NULL options accept nothing. */
SORVANE_API gboolean sorvane_symbol_check_options (SorvaneSymbol *self,
                                                   SorvaneQueryOptions *options);

/* ------------------------------------------------------------------------------------
 * SorvaneQueryResult
 */
#define SORVANE_TYPE_QUERY_RESULT (sorvane_query_result_get_type ())
#define SORVANE_QUERY_RESULT(obj) (G_TYPE_CHECK_INSTANCE_CAST ((obj), SORVANE_TYPE_QUERY_RESULT, SorvaneQueryResult))
#define SORVANE_IS_QUERY_RESULT(obj) (G_TYPE_CHECK_INSTANCE_TYPE ((obj), SORVANE_TYPE_QUERY_RESULT))

struct _SorvaneQueryResult {
    GTypeInstance parent_instance;
    volatile int ref_count;
    SorvaneQueryResultPrivate *priv;
    gint items_created;
};

struct _SorvaneQueryResultClass {
    GTypeClass parent_class;
    void (*finalize) (SorvaneQueryResult *self);
};

SORVANE_API GType sorvane_query_result_get_type (void) G_GNUC_CONST;
SORVANE_API gpointer sorvane_query_result_ref (gpointer instance);
SORVANE_API void sorvane_query_result_unref (gpointer instance);
SORVANE_API GParamSpec *sorvane_param_spec_query_result (const gchar *name, const gchar *nick,
                                                         const gchar *blurb, GType object_type,
                                                         GParamFlags flags);
SORVANE_API void sorvane_value_set_query_result (GValue *value, gpointer v_object);
SORVANE_API void sorvane_value_take_query_result (GValue *value, gpointer v_object);
SORVANE_API gpointer sorvane_value_get_query_result (const GValue *value);
SORVANE_API SorvaneQueryResult *sorvane_query_result_new (void);
SORVANE_API SorvaneQueryResult *sorvane_query_result_construct (GType object_type);
/* A new item (owned by the caller), counted but added nowhere. */
SORVANE_API SorvaneResultItem *sorvane_query_result_new_result_item (SorvaneQueryResult *self,
                                                                     SorvaneResultItem *parent,
                                                                     SorvaneSymbol *symbol);
SORVANE_API void sorvane_query_result_add_result_item (SorvaneQueryResult *self,
                                                       SorvaneResultItem *item);
/* The top items (SorvaneResultItem), borrowed. */
SORVANE_API ValaList *sorvane_query_result_get_children (SorvaneQueryResult *self);
SORVANE_API void sorvane_query_result_set_children (SorvaneQueryResult *self, ValaList *value);
SORVANE_API gboolean sorvane_query_result_get_is_empty (SorvaneQueryResult *self);

/* ------------------------------------------------------------------------------------
 * SorvaneResultItem
 */
#define SORVANE_TYPE_RESULT_ITEM (sorvane_result_item_get_type ())
#define SORVANE_RESULT_ITEM(obj) (G_TYPE_CHECK_INSTANCE_CAST ((obj), SORVANE_TYPE_RESULT_ITEM, SorvaneResultItem))
#define SORVANE_IS_RESULT_ITEM(obj) (G_TYPE_CHECK_INSTANCE_TYPE ((obj), SORVANE_TYPE_RESULT_ITEM))

struct _SorvaneResultItem {
    GTypeInstance parent_instance;
    volatile int ref_count;
    SorvaneResultItemPrivate *priv;
};

struct _SorvaneResultItemClass {
    GTypeClass parent_class;
    void (*finalize) (SorvaneResultItem *self);
};

SORVANE_API GType sorvane_result_item_get_type (void) G_GNUC_CONST;
SORVANE_API gpointer sorvane_result_item_ref (gpointer instance);
SORVANE_API void sorvane_result_item_unref (gpointer instance);
SORVANE_API GParamSpec *sorvane_param_spec_result_item (const gchar *name, const gchar *nick,
                                                        const gchar *blurb, GType object_type,
                                                        GParamFlags flags);
SORVANE_API void sorvane_value_set_result_item (GValue *value, gpointer v_object);
SORVANE_API void sorvane_value_take_result_item (GValue *value, gpointer v_object);
SORVANE_API gpointer sorvane_value_get_result_item (const GValue *value);
SORVANE_API SorvaneResultItem *sorvane_result_item_new (void);
SORVANE_API SorvaneResultItem *sorvane_result_item_construct (GType object_type);
SORVANE_API void sorvane_result_item_add_result_item (SorvaneResultItem *self,
                                                      SorvaneResultItem *item);
/* Neither the symbol nor the parent is owned by the item. */
SORVANE_API SorvaneSymbol *sorvane_result_item_get_symbol (SorvaneResultItem *self);
SORVANE_API void sorvane_result_item_set_symbol (SorvaneResultItem *self, SorvaneSymbol *value);
SORVANE_API SorvaneResultItem *sorvane_result_item_get_parent (SorvaneResultItem *self);
SORVANE_API void sorvane_result_item_set_parent (SorvaneResultItem *self,
                                                 SorvaneResultItem *value);
/* The child items (SorvaneResultItem), borrowed. */
SORVANE_API ValaList *sorvane_result_item_get_children (SorvaneResultItem *self);
SORVANE_API void sorvane_result_item_set_children (SorvaneResultItem *self, ValaList *value);


/* ------------------------------------------------------------------------------------
 * SorvaneSymbolResolver
 */
#define SORVANE_TYPE_SYMBOL_RESOLVER (sorvane_symbol_resolver_get_type ())
#define SORVANE_SYMBOL_RESOLVER(obj) (G_TYPE_CHECK_INSTANCE_CAST ((obj), SORVANE_TYPE_SYMBOL_RESOLVER, SorvaneSymbolResolver))
#define SORVANE_IS_SYMBOL_RESOLVER(obj) (G_TYPE_CHECK_INSTANCE_TYPE ((obj), SORVANE_TYPE_SYMBOL_RESOLVER))

struct _SorvaneSymbolResolver {
    GTypeInstance parent_instance;
    volatile int ref_count;
    SorvaneSymbolResolverPrivate *priv;
};

struct _SorvaneSymbolResolverClass {
    GTypeClass parent_class;
    void (*finalize) (SorvaneSymbolResolver *self);
};

SORVANE_API GType sorvane_symbol_resolver_get_type (void) G_GNUC_CONST;
SORVANE_API gpointer sorvane_symbol_resolver_ref (gpointer instance);
SORVANE_API void sorvane_symbol_resolver_unref (gpointer instance);
SORVANE_API GParamSpec *sorvane_param_spec_symbol_resolver (const gchar *name, const gchar *nick,
                                                            const gchar *blurb, GType object_type,
                                                            GParamFlags flags);
SORVANE_API void sorvane_value_set_symbol_resolver (GValue *value, gpointer v_object);
SORVANE_API void sorvane_value_take_symbol_resolver (GValue *value, gpointer v_object);
SORVANE_API gpointer sorvane_value_get_symbol_resolver (const GValue *value);
SORVANE_API SorvaneSymbolResolver *sorvane_symbol_resolver_new (void);
SORVANE_API SorvaneSymbolResolver *sorvane_symbol_resolver_construct (GType object_type);
/* One run: binds the using directives of every source file and the data types of the
 * symbols on the code DOM's unresolved list. */
SORVANE_API void sorvane_symbol_resolver_resolve (SorvaneSymbolResolver *self,
                                                  SorvaneCodeDom *codedom);

/* ------------------------------------------------------------------------------------
 * SorvaneCompletionEngine
 *
 * Signals, all run-last, each passing the engine again as its first argument:
 *   "begin-parsing" (engine), "end-parsing" (engine),
 *   "file-removed" (engine, const gchar *source_path),
 *   "file-parsed" (engine, const gchar *source_path, SorvaneParseResult *result).
 */
#define SORVANE_TYPE_COMPLETION_ENGINE (sorvane_completion_engine_get_type ())
#define SORVANE_COMPLETION_ENGINE(obj) (G_TYPE_CHECK_INSTANCE_CAST ((obj), SORVANE_TYPE_COMPLETION_ENGINE, SorvaneCompletionEngine))
#define SORVANE_IS_COMPLETION_ENGINE(obj) (G_TYPE_CHECK_INSTANCE_TYPE ((obj), SORVANE_TYPE_COMPLETION_ENGINE))

struct _SorvaneCompletionEngine {
    GObject parent_instance;
    SorvaneCompletionEnginePrivate *priv;
    gchar *id;
};

struct _SorvaneCompletionEngineClass {
    GObjectClass parent_class;
};

SORVANE_API GType sorvane_completion_engine_get_type (void) G_GNUC_CONST;
SORVANE_API SorvaneCompletionEngine *sorvane_completion_engine_new (const gchar *id);
SORVANE_API SorvaneCompletionEngine *sorvane_completion_engine_construct (GType object_type,
                                                                          const gchar *id);
SORVANE_API void sorvane_completion_engine_add_vapi_dir (SorvaneCompletionEngine *self,
                                                         const gchar *path);
SORVANE_API void sorvane_completion_engine_remove_vapi_dir (SorvaneCompletionEngine *self,
                                                            const gchar *path);
SORVANE_API void sorvane_completion_engine_queue_source (SorvaneCompletionEngine *self,
                                                         SorvaneSourceItem *item);
SORVANE_API void sorvane_completion_engine_queue_sourcefile (SorvaneCompletionEngine *self,
                                                             const gchar *path,
                                                             const gchar *content,
                                                             gboolean is_vapi,
                                                             gboolean is_glib);
SORVANE_API void sorvane_completion_engine_queue_sourcefiles (SorvaneCompletionEngine *self,
                                                              ValaList *paths,
                                                              const gchar *content,
                                                              gboolean is_vapi,
                                                              gboolean is_glib);
/* A file on disk whose time has not changed since the model's version of it was merged is
 * skipped, unless no_update_check is TRUE: it is then parsed again, and merged again when
 * its text is not the one the model's version was made from (a buffer's version, one made
 * before the switch below changed, or a file rewritten without a new time). The same text
 * is only reported with "file-parsed". */
SORVANE_API gboolean sorvane_completion_engine_queue_sources (SorvaneCompletionEngine *self,
                                                              ValaList *sources,
                                                              gboolean no_update_check);
SORVANE_API void sorvane_completion_engine_remove_source_filename (SorvaneCompletionEngine *self,
                                                                   const gchar *source_path);
SORVANE_API gboolean sorvane_completion_engine_get_is_parsing (SorvaneCompletionEngine *self);
/* Borrowed: the engine keeps its code DOM for its whole life. */
SORVANE_API SorvaneCodeDom *sorvane_completion_engine_get_codedom (SorvaneCompletionEngine *self);
/* The engine's one opt-in switch (property "extended-inference", default FALSE). When on,
 * the merger records what the plain model leaves out: a `var` takes its type from a cast
 * or an `as` expression, and so does everything computed from such a variable; the first
 * name of an inferred chain is found among the variables of the enclosing scopes too, not
 * only the innermost one's; and a property's `set` accessor declares its implicit `value`
 * parameter, typed as the property. It applies to the files merged after it is changed:
 * queue them again to re-merge them (a file on disk that has not changed since, with
 * no_update_check). The CLI and the LSP server turn it on. */
SORVANE_API gboolean sorvane_completion_engine_get_extended_inference (SorvaneCompletionEngine *self);
SORVANE_API void sorvane_completion_engine_set_extended_inference (SorvaneCompletionEngine *self,
                                                                   gboolean value);
/* The time the engine has spent since its creation, in seconds: parsing (on its parser
 * thread, without its waits for the main loop to take the results ahead), merging parse results into the code DOM, and resolving the code DOM (both on
 * the main loop). Any of the pointers may be NULL. */
SORVANE_API void sorvane_completion_engine_get_timings (SorvaneCompletionEngine *self,
                                                        gdouble *parse_seconds,
                                                        gdouble *merge_seconds,
                                                        gdouble *resolve_seconds);

/* ------------------------------------------------------------------------------------
 * SorvaneAstDumper
 */
#define SORVANE_TYPE_AST_DUMPER (sorvane_ast_dumper_get_type ())
#define SORVANE_AST_DUMPER(obj) (G_TYPE_CHECK_INSTANCE_CAST ((obj), SORVANE_TYPE_AST_DUMPER, SorvaneAstDumper))
#define SORVANE_IS_AST_DUMPER(obj) (G_TYPE_CHECK_INSTANCE_TYPE ((obj), SORVANE_TYPE_AST_DUMPER))

/* A ValaCodeVisitor: vala_code_visitor_ref and vala_code_visitor_unref apply. */
struct _SorvaneAstDumper {
    ValaCodeVisitor parent_instance;
    SorvaneAstDumperPrivate *priv;
};

struct _SorvaneAstDumperClass {
    ValaCodeVisitorClass parent_class;
};

SORVANE_API GType sorvane_ast_dumper_get_type (void) G_GNUC_CONST;
SORVANE_API SorvaneAstDumper *sorvane_ast_dumper_new (void);
SORVANE_API SorvaneAstDumper *sorvane_ast_dumper_construct (GType object_type);
/* Prints the symbol tree (only the top-level symbol whose fully qualified name is
 * filter_symbol, when that is neither NULL nor empty) and the source files through
 * g_print. A dump started while the same dumper is dumping is refused. */
SORVANE_API void sorvane_ast_dumper_dump (SorvaneAstDumper *self, SorvaneCodeDom *ast,
                                          const gchar *filter_symbol);
/* One listing line for s, at the current indentation; "(empty)" for NULL. */
SORVANE_API gchar *sorvane_ast_dumper_create_symbol_dump_info (SorvaneAstDumper *self,
                                                               SorvaneSymbol *s,
                                                               gboolean update_counters);
/* Turns "&lt;" and "&gt;" back into "<" and ">"; nothing else. */
SORVANE_API gchar *sorvane_utils_unescape_xml_string (const gchar *text);

/* ------------------------------------------------------------------------------------
 * SorvaneAstMerger and the operator texts
 */
#define SORVANE_TYPE_AST_MERGER (sorvane_ast_merger_get_type ())
#define SORVANE_AST_MERGER(obj) (G_TYPE_CHECK_INSTANCE_CAST ((obj), SORVANE_TYPE_AST_MERGER, SorvaneAstMerger))
#define SORVANE_IS_AST_MERGER(obj) (G_TYPE_CHECK_INSTANCE_TYPE ((obj), SORVANE_TYPE_AST_MERGER))

/* A ValaCodeVisitor: vala_code_visitor_ref and vala_code_visitor_unref apply. */
struct _SorvaneAstMerger {
    ValaCodeVisitor parent_instance;
    SorvaneAstMergerPrivate *priv;
};

struct _SorvaneAstMergerClass {
    ValaCodeVisitorClass parent_class;
};

SORVANE_API GType sorvane_ast_merger_get_type (void) G_GNUC_CONST;
SORVANE_API SorvaneAstMerger *sorvane_ast_merger_new (SorvaneCodeDom *codedom);
SORVANE_API SorvaneAstMerger *sorvane_ast_merger_construct (GType object_type,
                                                            SorvaneCodeDom *codedom);
/* The merger is no GObject: the callback's source object is NULL. */
SORVANE_API void sorvane_ast_merger_merge_vala_context (SorvaneAstMerger *self,
                                                        ValaSourceFile *source,
                                                        ValaCodeContext *context,
                                                        gboolean merge_glib,
                                                        gboolean merge_edited_file,
                                                        GAsyncReadyCallback _callback_,
                                                        gpointer _user_data_);
SORVANE_API void sorvane_ast_merger_merge_vala_context_finish (SorvaneAstMerger *self,
                                                               GAsyncResult *_res_);

SORVANE_API gchar *sorvane_utils_binary_operator_to_string (ValaBinaryOperator op);
SORVANE_API gchar *sorvane_utils_unary_operator_to_string (ValaUnaryOperator op);


/* ------------------------------------------------------------------------------------
 * The completion layer: what can be typed at a cursor, from the buffer's current text
 *
 *   SorvaneCompletion *c = sorvane_code_dom_complete (dom, NULL, path, text, line, column);
 *   GPtrArray *candidates = sorvane_completion_get_candidates (c);
 *   for (guint i = 0; i < candidates->len; i++)
 *       show (sorvane_completion_candidate_get_name (candidates->pdata[i]));
 *   g_object_unref (c);
 *
 * The layer reads the receiver ("recv." before the cursor) or the typed prefix from
 * `text`, the buffer as it is now, and maps the cursor to the lines of the version the
 * model holds (the model keeps the last version that parsed, so while the user types it
 * may lag behind the buffer). Member completion lists the members of the receiver's type
 * and of its base types: instance members for a value, static members, nested types and
 * creation methods for a type name; arrays offer length, resize, move and copy, error
 * values message, code and domain. Scope completion lists the locals and parameters in
 * scope (those whose type did not resolve too), the members of the enclosing types, what
 * they inherit and what the enclosing and imported namespaces hold. Candidates match the
 * prefix without regard to case and are ranked: exact-case prefix matches first, then
 * locals and parameters, members of the enclosing types, inherited members, namespaces;
 * within a rank, the names `text` uses most near the cursor (some 8 KiB either side of
 * its line) come first, then by name. In Genie files `self` and `super` stand for `this`
 * and `base`.
 * Nothing in the model changes.
 */
#define SORVANE_TYPE_COMPLETION (sorvane_completion_get_type ())
#define SORVANE_COMPLETION(obj) (G_TYPE_CHECK_INSTANCE_CAST ((obj), SORVANE_TYPE_COMPLETION, SorvaneCompletion))
#define SORVANE_IS_COMPLETION(obj) (G_TYPE_CHECK_INSTANCE_TYPE ((obj), SORVANE_TYPE_COMPLETION))
#define SORVANE_TYPE_COMPLETION_CANDIDATE (sorvane_completion_candidate_get_type ())
#define SORVANE_COMPLETION_CANDIDATE(obj) (G_TYPE_CHECK_INSTANCE_CAST ((obj), SORVANE_TYPE_COMPLETION_CANDIDATE, SorvaneCompletionCandidate))
#define SORVANE_IS_COMPLETION_CANDIDATE(obj) (G_TYPE_CHECK_INSTANCE_TYPE ((obj), SORVANE_TYPE_COMPLETION_CANDIDATE))

/* Both classes are final GObjects with read-only properties of the getters' names. */
typedef struct _SorvaneCompletion SorvaneCompletion;
typedef struct _SorvaneCompletionClass SorvaneCompletionClass;
typedef struct _SorvaneCompletionPrivate SorvaneCompletionPrivate;
typedef struct _SorvaneCompletionCandidate SorvaneCompletionCandidate;
typedef struct _SorvaneCompletionCandidateClass SorvaneCompletionCandidateClass;
typedef struct _SorvaneCompletionCandidatePrivate SorvaneCompletionCandidatePrivate;

struct _SorvaneCompletion {
    GObject parent_instance;
    SorvaneCompletionPrivate *priv;
};

struct _SorvaneCompletionClass {
    GObjectClass parent_class;
};

struct _SorvaneCompletionCandidate {
    GObject parent_instance;
    SorvaneCompletionCandidatePrivate *priv;
};

struct _SorvaneCompletionCandidateClass {
    GObjectClass parent_class;
};

/* Completion at a cursor. path: the file as registered in the model. text: the buffer's
 * current text (NULL: the file's text on disk). line: 0-based line of text; column:
 * 0-based, counted in characters (Unicode code points) of that line. options: NULL for
 * the layer's defaults; given, its access and binding narrow what is offered (the layer
 * reads them and changes nothing in them). Returns a new reference: never NULL for valid
 * arguments, an empty candidate list when nothing fits. Nothing in the model changes. */
SORVANE_API SorvaneCompletion *sorvane_code_dom_complete (SorvaneCodeDom *self,
                                                          SorvaneQueryOptions *options,
                                                          const gchar *path, const gchar *text,
                                                          gint line, gint column);
/* The identifier under the cursor (same arguments): a candidate describing what it
 * denotes (a local, parameter, member after a dot, type name...), with the place of its
 * declaration; NULL (no error) when nothing is known there. New reference. */
SORVANE_API SorvaneCompletionCandidate *sorvane_code_dom_identify (SorvaneCodeDom *self,
                                                                   SorvaneQueryOptions *options,
                                                                   const gchar *path,
                                                                   const gchar *text, gint line,
                                                                   gint column);

SORVANE_API GType sorvane_completion_get_type (void) G_GNUC_CONST;
/* Transfer none, element type SorvaneCompletionCandidate, ranked best first. */
SORVANE_API GPtrArray *sorvane_completion_get_candidates (SorvaneCompletion *self);
/* The identifier part typed before the cursor; "" when none. */
SORVANE_API const gchar *sorvane_completion_get_prefix (SorvaneCompletion *self);
/* The 0-based character column where that prefix starts. */
SORVANE_API gint sorvane_completion_get_prefix_column (SorvaneCompletion *self);
/* TRUE after "recv." */
SORVANE_API gboolean sorvane_completion_get_is_member_access (SorvaneCompletion *self);
/* The text before the dot, as written; NULL for scope completion. */
SORVANE_API const gchar *sorvane_completion_get_receiver (SorvaneCompletion *self);

SORVANE_API GType sorvane_completion_candidate_get_type (void) G_GNUC_CONST;
SORVANE_API const gchar *sorvane_completion_candidate_get_name (SorvaneCompletionCandidate *self);
SORVANE_API SorvaneMemberType sorvane_completion_candidate_get_kind (SorvaneCompletionCandidate *self);
/* One line, as sorvane_symbol_get_description gives, or e.g. "int length" for an array's. */
SORVANE_API const gchar *sorvane_completion_candidate_get_description (SorvaneCompletionCandidate *self);
/* Nullable: the longer information text (sorvane_symbol_get_info). */
SORVANE_API const gchar *sorvane_completion_candidate_get_info (SorvaneCompletionCandidate *self);
/* Transfer none, nullable: locals, parameters, array and error members have none. */
SORVANE_API SorvaneSymbol *sorvane_completion_candidate_get_symbol (SorvaneCompletionCandidate *self);
/* Transfer none, nullable: the variable of a local or parameter. */
SORVANE_API SorvaneDataType *sorvane_completion_candidate_get_data_type (SorvaneCompletionCandidate *self);
/* The rank group, smaller is better. */
SORVANE_API gint sorvane_completion_candidate_get_rank (SorvaneCompletionCandidate *self);
/* Nullable: the file of its declaration. */
SORVANE_API const gchar *sorvane_completion_candidate_get_file (SorvaneCompletionCandidate *self);
/* 1-based line and column of its declaration; 0 when unknown. */
SORVANE_API gint sorvane_completion_candidate_get_line (SorvaneCompletionCandidate *self);
SORVANE_API gint sorvane_completion_candidate_get_column (SorvaneCompletionCandidate *self);

/* ------------------------------------------------------------------------------------
 * Array forms of the list calls, and the engine's shortcuts to its code DOM
 *
 * The calls above that take or give libvala's lists have these forms for language
 * bindings, which cannot describe those lists. Each returned array is new: free it with
 * g_ptr_array_unref. Its elements are borrowed as the list's are (valid while the model
 * holds them), except in the visible-symbols array, which holds a reference on each.
 * An absent list gives an empty array.
 */
SORVANE_API gchar **sorvane_utils_get_package_paths_strv (const gchar *pkg,
                                                         const gchar *const *vapi_dirs);
SORVANE_API void sorvane_completion_engine_queue_sourcefiles_strv (SorvaneCompletionEngine *self,
                                                                   const gchar *const *paths,
                                                                   const gchar *content,
                                                                   gboolean is_vapi,
                                                                   gboolean is_glib);
SORVANE_API gboolean sorvane_completion_engine_queue_sources_array (SorvaneCompletionEngine *self,
                                                                    GPtrArray *sources,
                                                                    gboolean no_update_check);
/* The same as sorvane_code_dom_lookup, sorvane_code_dom_lookup_symbol_at,
 * sorvane_code_dom_complete and sorvane_code_dom_identify (with the default options) on
 * the engine's code DOM, for bindings that cannot hold the code DOM itself: a new
 * reference, or NULL where the code DOM's call gives NULL. */
SORVANE_API SorvaneSymbol *sorvane_completion_engine_lookup_symbol (SorvaneCompletionEngine *self,
                                                                    const gchar *fully_qualified_name);
SORVANE_API SorvaneSymbol *sorvane_completion_engine_lookup_symbol_at (SorvaneCompletionEngine *self,
                                                                       const gchar *path,
                                                                       gint line, gint column);
SORVANE_API SorvaneCompletion *sorvane_completion_engine_complete (SorvaneCompletionEngine *self,
                                                                   const gchar *path,
                                                                   const gchar *text,
                                                                   gint line, gint column);
SORVANE_API SorvaneCompletionCandidate *sorvane_completion_engine_identify (
    SorvaneCompletionEngine *self, const gchar *path, const gchar *text, gint line, gint column);
SORVANE_API GPtrArray *sorvane_source_file_get_using_directives_array (SorvaneSourceFile *self);
SORVANE_API GPtrArray *sorvane_source_file_get_symbols_array (SorvaneSourceFile *self);
SORVANE_API GPtrArray *sorvane_data_type_get_generic_types_array (SorvaneDataType *self);
SORVANE_API GPtrArray *sorvane_symbol_get_children_array (SorvaneSymbol *self);
SORVANE_API GPtrArray *sorvane_symbol_get_parameters_array (SorvaneSymbol *self);
SORVANE_API GPtrArray *sorvane_symbol_get_local_variables_array (SorvaneSymbol *self);
SORVANE_API GPtrArray *sorvane_symbol_get_base_types_array (SorvaneSymbol *self);
SORVANE_API GPtrArray *sorvane_symbol_get_source_references_array (SorvaneSymbol *self);
SORVANE_API GPtrArray *sorvane_symbol_get_resolved_targets_array (SorvaneSymbol *self);
SORVANE_API GPtrArray *sorvane_symbol_get_generic_type_arguments_array (SorvaneSymbol *self);
SORVANE_API GPtrArray *sorvane_code_dom_get_source_files_array (SorvaneCodeDom *self);
SORVANE_API GPtrArray *sorvane_code_dom_lookup_visible_symbols_array (
    SorvaneCodeDom *self, SorvaneSymbol *symbol, const gchar *name, SorvaneCompareMode mode,
    SorvaneCaseSensitiveness case_sensitiveness);
SORVANE_API GPtrArray *sorvane_query_result_get_children_array (SorvaneQueryResult *self);
SORVANE_API GPtrArray *sorvane_result_item_get_children_array (SorvaneResultItem *self);

G_END_DECLS

#endif /* SORVANE_SORVANE_H */
