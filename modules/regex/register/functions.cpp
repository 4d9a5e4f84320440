// The script functions of the regex module and the filling of its namespaces.
#include <string>
#include <string_view>

#include "engine/expression.h"
#include "engine/module_calls.h"
#include "engine/replace.h"
#include "engine/search.h"
#include "register/regex_types.h"
#include "type_ext/registry.h"

namespace regex_qx_ext {

namespace {

using qx::numeric;
using qx_impl::any;
using regex_bind::call_engine;
using regex_bind::entry_index;

any build(const std::string& pattern) { return any::make<std::regex>(regex_engine::compile<char>(pattern, false)); }
any build_optimize(const std::string& pattern) {
    return any::make<std::regex>(regex_engine::compile<char>(pattern, true));
}

// match is the same unanchored search as search.
result search(std::regex& re, const std::string& text) {
    return call_engine([&](auto interrupt) { return regex_engine::search<char>(re, text, interrupt); });
}

std::string replace(std::regex& re, const std::string& text, const std::string& format) {
    return call_engine([&](auto interrupt) { return regex_engine::replace<char>(re, text, format, interrupt); });
}

bool ready(const result& r) { return r.ready(); }
bool empty(const result& r) { return r.empty(); }
numeric size(const result& r) { return numeric(static_cast<std::int64_t>(r.size())); }
numeric length(const result& r, const numeric& n) { return numeric(r.length(entry_index(n))); }
numeric position(const result& r, const numeric& n) { return numeric(r.position(entry_index(n))); }
std::string str(const result& r, const numeric& n) { return r.str(entry_index(n)); }
std::string prefix(const result& r) { return r.prefix(); }
std::string suffix(const result& r) { return r.suffix(); }

void add(const std::shared_ptr<qx::name_space>& ns, const char* name, const any& value) {
    qx_impl::add(ns, name, value);
}
void add(qx::name_space* ns, const char* name, const any& value) { ns->scope->domain_add_var_local(name, value); }

}  // namespace

const std::shared_ptr<qx::name_space>& regex_ext() {
    static const std::shared_ptr<qx::name_space> ns = std::make_shared<qx::name_space>();
    return ns;
}

const std::shared_ptr<qx::name_space>& regex_result_ext() {
    static const std::shared_ptr<qx::name_space> ns = std::make_shared<qx::name_space>();
    return ns;
}

// Fresh values on every import; the two member tables are refilled too, and
// values made by an earlier import keep working through them.
// None is marked for the interpreting thread: each reads only the arguments it
// is given, which a wait copies for it (copies of an expression share only the
// compiled automaton, which matching never changes), and makes new values; the
// thread with the large stack is the engine's own. A wait may run any of them
// on a worker.
void init(qx::name_space* target) {
    add(target, "result", qx::make_namespace(regex_result_ext()));
    add(target, "build", qx::make_cni(build, false));
    add(target, "build_optimize", qx::make_cni(build_optimize, false));
    add(target, "match", qx::make_cni(search, false));
    add(target, "search", qx::make_cni(search, false));
    add(target, "replace", qx::make_cni(replace, false));

    const auto& re = regex_ext();
    add(re, "match", qx::make_cni(search, false));
    add(re, "search", qx::make_cni(search, false));
    add(re, "replace", qx::make_cni(replace, false));

    const auto& rs = regex_result_ext();
    add(rs, "ready", qx::make_cni(ready, false));
    add(rs, "empty", qx::make_cni(empty, false));
    add(rs, "size", qx::make_cni(size, false));
    add(rs, "length", qx::make_cni(length, false));
    add(rs, "position", qx::make_cni(position, false));
    add(rs, "str", qx::make_cni(str, false));
    add(rs, "prefix", qx::make_cni(prefix, false));
    add(rs, "suffix", qx::make_cni(suffix, false));
}

// Made at load, before any import.
[[maybe_unused]] const bool made_at_load = (regex_ext(), regex_result_ext(), true);

}  // namespace regex_qx_ext
