// The AST dump of a whole program.
#include <ostream>

#include "instance/instance.h"
#include "quenscript/process.h"
#include "quenscript/value.h"
#include "statement/statement.h"

namespace qx {

std::ostream& instance_type::dump_ast(std::ostream& os) const {
    const process_context& p = *current_process;
    // The standard version is boxed as a script numeric first, so any's output operator formats
    // it, not the stream's own.
    os << "< Quenvar Script AST Dump >\n"
       << "< BeginMetaData >\n"
       << "< Version: " << p.version << " >\n"
       << "< Standard Version: " << any::make<numeric>(p.std_version) << " >\n"
       << "< Import Path: \"" << p.import_path << "\" >\n"
       << "< Platform: Linux >\n"
       << "< EndMetaData >\n";
    // Each statement writes its own part, in stored order; an empty program prints just the
    // header.
    for (const statement_base* s : statements) s->dump(os);
    return os.flush();
}

}  // namespace qx
