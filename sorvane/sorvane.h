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

/* ------------------------------------------------------------------------------------
 * SorvaneSourceFile
 */

/* ------------------------------------------------------------------------------------
 * SorvaneDataType, SorvaneVoidType, SorvaneEllipsisType
 */

/* ------------------------------------------------------------------------------------
 * SorvaneSymbol
 */

/* ------------------------------------------------------------------------------------
 * SorvaneSymbol: lookups
 */

/* ------------------------------------------------------------------------------------
 * SorvaneSymbol: generics and copying
 */

/* ------------------------------------------------------------------------------------
 * SorvaneSymbol: descriptions, kind names
 */

/* ------------------------------------------------------------------------------------
 * Predefined symbols (SorvaneUtilsSymbolsPredefinedSymbols)
 */

/* ------------------------------------------------------------------------------------
 * SorvaneCodeDom
 */

/* ------------------------------------------------------------------------------------
 * SorvaneAstMerger and the operator texts
 */


G_END_DECLS

#endif /* SORVANE_SORVANE_H */
