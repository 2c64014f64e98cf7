// Shared by the query modules (queryresult.cpp, resultitem.cpp, codedom-queries.cpp).
#pragma once

#include "sorvane.h"

#include "list.hpp"
#include "ref.hpp"

namespace sorvane {

SORVANE_REF_TRAITS(SorvaneQueryOptions, sorvane_query_options_ref, sorvane_query_options_unref);
SORVANE_REF_TRAITS(SorvaneQueryResult, sorvane_query_result_ref, sorvane_query_result_unref);
SORVANE_REF_TRAITS(SorvaneResultItem, sorvane_result_item_ref, sorvane_result_item_unref);

// An empty list that owns its result items.
inline ValaList *new_result_item_list() noexcept {
    return new_owning_list(SORVANE_TYPE_RESULT_ITEM,
                           reinterpret_cast<GBoxedCopyFunc>(sorvane_result_item_ref),
                           sorvane_result_item_unref);
}

} // namespace sorvane
