/*
 * Fills the global scope of a context's instance with the names a script finds there from the
 * start. The types go in first, each with a function that makes its default value, its C++ type id
 * and, for some, a member table. The variables follow, and the last step hands the collected names
 * to the compiler if the context owns it. That step reads the list back from the scopes, so a name
 * added after it would not be declared by this call.
 */
#include "type_ext/builtin_names.h"

#include "compiler/compiler.h"
#include "instance/instance_of.h"
#include "quenscript/cni.h"
#include "quenscript/member_tables.h"
#include "quenscript/value.h"
#include "runtime/name_space.h"
#include "runtime/type.h"
#include "type_ext/core_utils.h"
#include "type_ext/direct_method.h"

namespace qx {

namespace {

// The initial values are template arguments, so each default maker is an ordinary function with no
// parameters: construct<char, '\0'> makes a char from '\0', construct<std::string> passes nothing.
template <class T, auto... init>
any construct() {
    return any::make<T>(init...);
}

// Serves both number and integer; float shares their C++ type and differs only in starting from a
// long double zero.
any make_number() { return any::make<numeric>(numeric(0)); }
any make_float() { return any::make<numeric>(numeric(0.0L)); }
// Both parts are made anew on each call, so two default pairs never share a part that a script
// could change through one of them.
any make_pair() { return any::make<pair_type>(any::make<numeric>(numeric(0)), any::make<numeric>(numeric(0))); }

}  // namespace

void add_builtin_names(const std::shared_ptr<context_type>& ctx) {
    domain_manager& scopes = instance_of(ctx).scopes;
    using namespace qx_impl;

    scopes.add_buildin_type("char", construct<char, '\0'>, typeid(char), char_ext)
        // Subcontexts get number's members too, so n.member() works inside packages.
        .add_buildin_type("number", make_number, typeid(numeric), number_ext)
        .add_buildin_type("integer", make_number, typeid(numeric))
        .add_buildin_type("float", make_float, typeid(numeric))
        .add_buildin_type("boolean", construct<bool, true>, typeid(bool))
        .add_buildin_type("pointer", construct<pointer>, typeid(pointer))
        .add_buildin_type("string", construct<std::string>, typeid(std::string), string_ext)
        .add_buildin_type("list", construct<list_type>, typeid(list_type), list_ext)
        .add_buildin_type("array", construct<array_type>, typeid(array_type), array_ext)
        .add_buildin_type("pair", make_pair, typeid(pair_type), pair_ext)
        .add_buildin_type("hash_set", construct<hash_set_type>, typeid(hash_set_type), hash_set_ext)
        .add_buildin_type("hash_map", construct<hash_map_type>, typeid(hash_map_type), hash_map_ext);

    // The first entry holds a shared_ptr to ctx, so the context lives at least as long as that
    // value. range is wrapped by hand because it takes the raw argument vector and accepts one to
    // three arguments; the functions with a fixed signature go through make_builtin_function,
    // which also registers their direct routines.
    scopes.add_buildin_var("context", any::make_constant<std::shared_ptr<context_type>>(ctx))
        .add_buildin_var("range", any::make_protect<callable>(callable{range, callable::foldable}))
        .add_buildin_var("to_integer", make_builtin_function<&qx::to_integer>("to_integer", callable::foldable))
        .add_buildin_var("to_string", make_builtin_function<&qx::to_string>("to_string", callable::foldable))
        .add_buildin_var("type", make_builtin_function<&qx::type>("type", callable::foldable))
        .add_buildin_var("clone", make_builtin_function<&qx::clone>("clone", callable::plain))
        .add_buildin_var("move", make_builtin_function<&qx::move>("move", callable::plain))
        .add_buildin_var("swap", make_builtin_function<&qx::swap>("swap", callable::foldable))
        .add_buildin_var("is_a", make_builtin_function<&qx::is_a>("is_a", callable::foldable))
        .add_buildin_var("exception", make_namespace(except_ext))
        .add_buildin_var("iostream", make_namespace(iostream_ext))
        .add_buildin_var("system", make_namespace(system_ext))
        .add_buildin_var("fiber", make_namespace(fiber_ext))
        .add_buildin_var("runtime", make_namespace(runtime_ext))
        .add_buildin_var("math", make_namespace(math_ext));

    // Scripts of this context compile knowing them; a subcontext compiles with
    // its parent's compiler, which knows them already.
    if (ctx->compiler && ctx->compiler->context == ctx)
        for (const std::string& name : scopes.builtin_names()) ctx->compiler->names.declare(name);
}

}  // namespace qx
