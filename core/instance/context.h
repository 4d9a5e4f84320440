// One program: its compiler, its instance, and (as a source file) its source text
// and where it came from.
#pragma once
#include <memory>

#include "lexer/source_file.h"
#include "quenscript/any.h"

namespace qx {

class compiler_type;
class instance_type;

class context_type : public source_file {
public:
    // Shared with every subcontext made from this context.
    std::shared_ptr<compiler_type> compiler;
    std::shared_ptr<instance_type> instance;
    // The command-line arguments: a constant array, shared with subcontexts.
    qx_impl::any cmd_args;
};

}  // namespace qx
