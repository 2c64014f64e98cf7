// Makes a code context current for a scope. libvala keeps its stack of current
// contexts per thread, so a context stays on the thread that pushed it.
#pragma once

#include "sorvane.h"

namespace sorvane {

class ContextScope {
public:
    explicit ContextScope(ValaCodeContext *context) noexcept { vala_code_context_push(context); }
    ~ContextScope() { vala_code_context_pop(); }
    ContextScope(const ContextScope &) = delete;
    ContextScope &operator=(const ContextScope &) = delete;
};

} // namespace sorvane
