// Compiling a script: text to token lines to top-level statements.
#include <istream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/file_system.h"
#include "codegen/translator.h"
#include "compiler/compiler.h"
#include "instance/instance_of.h"
#include "quenscript/errors.h"

namespace qx {

namespace {

// Keeps the literal constants recorded before a compile (an importer's, or those
// of the interactive line whose import compiles a package) out of it, and puts
// them back in front of the compile's own afterwards, so that whoever recorded
// them still finishes them.
class literal_scope {
public:
    explicit literal_scope(compiler_type& c) : compiler(c) { saved.swap(compiler.constants); }
    ~literal_scope() {
        std::vector<qx_impl::any>& own = compiler.constants;
        saved.insert(saved.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
        own.swap(saved);
    }
    literal_scope(const literal_scope&) = delete;
    literal_scope& operator=(const literal_scope&) = delete;

private:
    compiler_type& compiler;
    std::vector<qx_impl::any> saved;
};

}  // namespace

void instance_type::compile(const std::string& path) {
    if (!context) throw internal_error("Null pointer accessed.");
    context->file_name = path;
    std::optional<std::string> text = qx_impl::file_system::read_regular_file(path);
    if (!text) throw fatal_error(path + ": No such file or directory");
    std::istringstream in(std::move(*text));
    compile(in);
}

void instance_type::compile(std::istream& in) {
    compiler_type& compiler = compiler_of(context);

    compiler_type::char_buff text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    literal_scope literals(compiler);

    token_line tokens;
    compiler.translate_into_tokens(text, tokens, charset::utf8, compiler.context.get());
    token_lines lines;
    compiler.process_token_buff(tokens, lines);
    const std::shared_ptr<context_type>& home = compiler.context;
    if (!home || !home->translator) throw internal_error("Null pointer accessed.");
    home->translator->translate(home, lines, statements, true);
    compiler.utilize_metadata();
}

}  // namespace qx
