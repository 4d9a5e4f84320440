// Imports: packages and scripts compiled and run in subcontexts, native modules
// loaded as extensions; every result is cached by the shared compiler.
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/file_system.h"
#include "compiler/compiler.h"
#include "instance/extension.h"
#include "instance/instance.h"
#include "instance/instance_of.h"
#include "quenscript/errors.h"
#include "quenscript/process.h"
#include "runtime/context.h"
#include "runtime/name_space.h"

namespace qx {

namespace {

// While a file compiles into a subcontext, the shared compiler works for it: its
// context link and folding evaluator point there, and it declares names in sets
// of its own, so the importer's declarations neither leak in nor out.
class compile_redirect {
public:
    compile_redirect(compiler_type& c, const std::shared_ptr<context_type>& sub)
        : compiler(c), link(std::exchange(c.context, sub)), folder(std::exchange(c.folder, &instance_of(sub))) {
        names.swap(compiler.names);
    }
    ~compile_redirect() {
        compiler.context = std::move(link);
        compiler.folder = folder;
        names.swap(compiler.names);
    }
    compile_redirect(const compile_redirect&) = delete;
    compile_redirect& operator=(const compile_redirect&) = delete;

private:
    compiler_type& compiler;
    std::shared_ptr<context_type> link;
    fold_host* folder;
    name_sets names;
};

// The file an import compiles, however its path is spelled.
std::string file_identity(const std::string& file) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(file, ec);
    return ec ? file : p.string();
}

// The files each compiler is importing right now. A file that imports itself,
// directly or through others, finds itself here and is refused at once instead
// of nesting until the native stack runs out.
class in_progress {
public:
    in_progress(const compiler_type& c, const std::string& file) : key(&c, file_identity(file)) {
        std::lock_guard<std::mutex> guard(lock);
        if (!files.insert(key).second) throw runtime_error("Import of \"" + file + "\" is already in progress.");
    }
    ~in_progress() {
        std::lock_guard<std::mutex> guard(lock);
        files.erase(key);
    }
    in_progress(const in_progress&) = delete;
    in_progress& operator=(const in_progress&) = delete;

private:
    using entry = std::pair<const compiler_type*, std::string>;
    static inline std::mutex lock;
    static inline std::set<entry> files;
    entry key;
};

// An imported file runs as a program of its own, whoever asked for it: on its
// own scope stack (not on that of the fiber or task that imports it, whose
// stack the subcontext's instance would otherwise share), and outside every
// fiber (a yield there would suspend the importer halfway through the import).
class own_scopes {
public:
    explicit own_scopes(instance_type& importer)
        : slot(*importer.external_stack_slot), outer(slot.get()) {
        slot = nullptr;
        fibers.swap(current_process->fiber_stack);
    }
    ~own_scopes() {
        current_process->fiber_stack.swap(fibers);
        slot = outer;
    }
    own_scopes(const own_scopes&) = delete;
    own_scopes& operator=(const own_scopes&) = delete;

private:
    scope_slot& slot;
    domain_manager::scope_stack* outer;
    std::vector<std::shared_ptr<fiber_type>> fibers;
};

// Compiles and runs a file in a new subcontext of ctx; its global names, sharing
// their records, are what it exports. package names the package the file must
// declare, or is null for a script imported by path.
std::shared_ptr<name_space> run_file(const std::shared_ptr<context_type>& ctx, const std::string& file,
                                     const std::string* package) {
    if (!ctx || !ctx->make_subcontext) throw internal_error("Null pointer accessed.");
    compiler_type& compiler = compiler_of(ctx);
    const in_progress importing(compiler, file);
    const own_scopes scopes(instance_of(ctx));
    std::shared_ptr<context_type> sub = ctx->make_subcontext(ctx);
    compiler.imported_contexts.push_back(sub);
    instance_type& instance = instance_of(sub);
    {
        compile_redirect redirect(compiler, sub);
        instance.compile(file);
    }
    instance.interpret();
    if (package) {
        if (sub->package_name.empty()) throw runtime_error("Target file is not a package.");
        if (sub->package_name != *package) throw runtime_error("Package name is different from file name.");
    }
    return instance.scopes.get_namespace();
}

std::shared_ptr<name_space> cache(compiler_type& compiler, const std::string& key, std::shared_ptr<name_space> ns) {
    return compiler.import_cache.try_emplace(key, std::move(ns)).first->second;
}

}  // namespace

std::shared_ptr<name_space> instance_type::import(const std::string& path, const std::string& name) {
    compiler_type& compiler = compiler_of(context);
    std::size_t start = 0;
    while (true) {
        // Every ';' ends a directory, empty ones included; so does the end of the text.
        const std::size_t end = path.find(';', start);
        const std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string base = dir + "/" + name;
        if (auto hit = compiler.import_cache.find(base); hit != compiler.import_cache.end()) return hit->second;
        if (qx_impl::file_system::exist(base + ".qxp")) {
            compiler.import_qsym(base + ".qxp", base + ".qsym");
            return cache(compiler, base, run_file(context, base + ".qxp", &name));
        }
        if (qx_impl::file_system::exist(base + ".qxe"))
            return cache(compiler, base, std::make_shared<extension>(base + ".qxe"));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    throw fatal_error("No such file or directory.");
}

std::shared_ptr<name_space> instance_type::source_import(const std::string& path) {
    compiler_type& compiler = compiler_of(context);
    if (auto hit = compiler.import_cache.find(path); hit != compiler.import_cache.end()) return hit->second;
    if (qx_impl::file_system::is_exe(path)) return cache(compiler, path, std::make_shared<extension>(path));
    return cache(compiler, path, run_file(context, path, nullptr));
}

}  // namespace qx
