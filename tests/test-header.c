/* The public header is plain C: this builds with -std=gnu11 and reaches the public
 * fields directly. */
#include <sorvane/sorvane.h>

#include <stdio.h>

int main(void) {
    SorvaneSourceItem *item = sorvane_source_item_new("main.vala", SORVANE_SOURCE_TYPE_AUTO);
    item->content = g_strdup("void main () {}\n");
    SorvaneParser *parser = sorvane_parser_new_with_source(item);
    SorvaneParseResult *result = sorvane_parser_parse(parser);
    int errors = vala_collection_get_size((ValaCollection *)result->errors);
    int ok = item->source_type == SORVANE_SOURCE_TYPE_VALA && errors == 0 && result->is_edited;
    vala_report_unref(result);
    g_object_unref(parser);
    sorvane_source_item_unref(item);
    if (!ok) {
        fprintf(stderr, "unexpected parse result\n");
        return 1;
    }
    return 0;
}
