// One program: its compiler, its instance, its source text and where it came from.
#pragma once
#include <deque>
#include <memory>
#include <string>

#include "quenscript/any.h"

namespace qx {

class compiler_type;
class instance_type;
class translator_type;

class context_type {
public:
    // Shared with every subcontext made from this context.
    std::shared_ptr<compiler_type> compiler;
    std::shared_ptr<instance_type> instance;
    // The grammar, shared with every subcontext; its compiler holds it as its keyword matcher.
    std::shared_ptr<translator_type> translator;
    // Line n of the file is entry n - 1.
    std::deque<std::string> source_lines;
    std::string file_name = "<Unknown>";
    std::string package_name;
    // The command-line arguments: a constant array, shared with subcontexts.
    qx_impl::any cmd_args;
};

}  // namespace qx
