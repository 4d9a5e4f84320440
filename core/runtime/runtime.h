// The expression evaluator: turns a compiled expression tree into a value.
// It is the head of every interpreter instance.
#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "compiler/fold_host.h"
#include "lexer/tokens.h"
#include "lexer/tree.h"
#include "quenscript/hash_map.h"
#include "quenscript/value.h"
#include "runtime/domain_manager.h"

namespace qx {

class runtime_type : public fold_host {
public:
    using node = expr_tree::node;

    // One handler per string-literal suffix; entries are never removed.
    flat_hash_map<std::string, callable> string_literals;
    domain_manager scopes;
    // Set by return, break and continue; the enclosing function or loop clears them.
    bool return_flag = false;
    bool break_flag = false;
    bool continue_flag = false;

    template <class... A>
    explicit runtime_type(A&&... scope_args) : scopes(std::forward<A>(scope_args)...) {}

    // What a node is decoded into: a handler for its token's kind (and operator).
    using eval_handler = any (*)(runtime_type&, const node*);

    // Evaluates the sub-tree at n. refuse_parallel refuses a parallel list at n
    // itself (only `using` asks for that). Each node is decoded once into the
    // handler for its token, which then runs without dispatching on the token
    // again; a node whose token changed (the optimizer folds) is decoded anew.
    any parse_expr(const node* n, bool refuse_parallel = false) {
        if (n && !refuse_parallel) [[likely]] {
            void (*h)() = __atomic_load_n(&n->decoded, __ATOMIC_RELAXED);
            if (h && __atomic_load_n(&n->decoded_for, __ATOMIC_RELAXED) == n->data) [[likely]]
                return reinterpret_cast<eval_handler>(h)(*this, n);
        }
        return decode_and_eval(n, refuse_parallel);
    }
    // parse_expr(n) for a node that exists (its own copy: parse_expr written
    // through it was no longer inlined everywhere).
    [[gnu::always_inline]] any eval_node(const node* n) {
        void (*h)() = __atomic_load_n(&n->decoded, __ATOMIC_RELAXED);
        if (h && __atomic_load_n(&n->decoded_for, __ATOMIC_RELAXED) == n->data) [[likely]]
            return reinterpret_cast<eval_handler>(h)(*this, n);
        return decode_and_eval(n, false);
    }
    any parse_expr(expr_tree::iterator it, bool refuse_parallel = false) { return parse_expr(it.get(), refuse_parallel); }
    // The dispatch on the token's kind, for the tokens without a handler of their own.
    any parse_expr_general(const node* n, bool refuse_parallel);
    // The binding of the name at n, a node holding an identifier: through the
    // scope and slot the compiler fixed for it (tree.h), else by name.
    // Inline only as far as a fixed name's scope still carries the identity its
    // identifier cached: a few instructions in each evaluator function it is in.
    // InlineLookup: a name read by its name is inlined too (a call site's callee,
    // most often a global function read from inside another).
    template <bool InlineLookup = false>
    [[gnu::always_inline]] any& name_at(const node* n) {
        var_id& id = static_cast<token_id*>(n->data)->id;
        const std::size_t depth = n->fixed_depth;
        if (depth < fixed_depth_limit) [[likely]] {
            domain_type& d = scopes.fixed_scope(depth);
            if (d.identity() == id.scope) [[likely]]
                return d.slot(id.slot);
            return fixed_name_missed(n);
        }
        if constexpr (InlineLookup)
            return scopes.get_var_inline(id);
        else
            return scopes.get_var(id);
    }
    // The rest of name_at for a fixed name (scopes.get_fixed), out of line.
    [[gnu::noinline]] any& fixed_name_missed(const node* n);
    // The boolean a condition at n gives: parse_expr(n).const_val<bool>(), the
    // same answer, errors and effects, but a comparison, "!", "&&" or "||" at
    // the top is computed without a record for its result (eval/condition.cpp).
    bool eval_condition(const node* n);
    // An expression whose value is dropped (an expression statement, a loop's
    // step): as parse_expr, without the record of an increment's result.
    void eval_discarded(const node* n);

    // --- namespaces of other files (the instance imports, using.cpp involves) --
    // The namespace a package or module name designates along an import path
    // (directories separated by ';'); results are cached per compiler.
    virtual std::shared_ptr<name_space> import(const std::string& path, const std::string& name) = 0;
    // The script or module at a path, whatever its extension.
    virtual std::shared_ptr<name_space> source_import(const std::string& path) = 0;
    // Adds every member of the namespace (or of each namespace of a parallel list)
    // at it to the innermost scope; "Only support involve namespace." for another value.
    void parse_using(expr_tree::iterator it, bool override_);
    // Binds every member of ns (the same records) in the innermost scope;
    // "Target domain exist variable ..." for a name it may not replace.
    void involve(std::shared_ptr<name_space> ns, bool override_);

    void add_string_literal(const std::string& suffix, const callable& handler);
    any get_string_literal(const std::string& literal, const std::string& suffix);

    // --- arithmetic, comparison and logic ------------------------------------
    static any parse_add(const any& l, const any& r);
    // Two strings joined: l's own text extended when l is a temporary nobody
    // else holds, else a new string; either with room for at least room bytes.
    static any add_strings(const any& l, const any& r, std::size_t room);
    // a + b + c + ... at n, an add whose left operand is an add: evaluated as
    // the nested adds are, each step as "+" takes it, the text sized once when
    // every operand is a string (eval/sums.cpp).
    any eval_add_chain(const node* n);
    static any parse_sub(const any& l, const any& r);
    static any parse_mul(const any& l, const any& r);
    static any parse_div(const any& l, const any& r);
    static any parse_mod(const any& l, const any& r);
    static any parse_pow(const any& l, const any& r);
    static any parse_minus(const any& v);
    static any parse_not(const any& v);
    static any parse_equ(const any& l, const any& r);
    static any parse_neq(const any& l, const any& r);
    static any parse_und(const any& l, const any& r);
    static any parse_abo(const any& l, const any& r);
    static any parse_ueq(const any& l, const any& r);
    static any parse_aeq(const any& l, const any& r);
    any parse_and(const node* l, const node* r);
    any parse_or(const node* l, const node* r);
    static any parse_pair(const any& l, const any& r);
    any parse_choice(const any& cond, const node* choices);

    // --- assignment ----------------------------------------------------------
    static any parse_asi(any l, const any& r);
    static any parse_addasi(any l, const any& r);
    static any parse_subasi(any l, const any& r);
    static any parse_mulasi(any l, const any& r);
    static any parse_divasi(any l, const any& r);
    static any parse_modasi(any l, const any& r);
    static any parse_powasi(any l, const any& r);
    // The general forms behind the shortcuts that the operators above take for
    // numbers, booleans and strings; every shortcut must leave exactly what
    // these leave. assign_general is "=", store_result the last step of a
    // compound assignment (the result r moves into l's record).
    static any assign_general(any l, const any& r);
    static any store_result(any l, any r);
    any parse_lnkasi(const node* l, const any& r);
    static any parse_lnkasi(any& slot, const any& r);
    static any parse_inc(const any& l, const any& r);
    static any parse_dec(const any& l, const any& r);

    // --- members, elements, calls and objects ---------------------------------
    any parse_dot(const any& a, token_base* member);
    any parse_arrow(const any& p, token_base* member);
    any& parse_dot_lhs(const any& a, token_base* member);
    static any parse_access(const any& a, const any& i);
    static any& parse_access_lhs(const any& a, const any& i);
    any parse_fcall(const any& callee, token_base* arguments);
    // The handler every call site keeps that the layer knowing script functions
    // did not learn (seams.call_site_learner, runtime/statement_seams.h): the
    // general call.
    static eval_handler general_call() noexcept;
    // Gives n the handler h from its next evaluation on (n was decoded for its token).
    static void redecode(const node* n, eval_handler h) noexcept {
        __atomic_store_n(&n->decoded, reinterpret_cast<void (*)()>(h), __ATOMIC_RELAXED);
    }
    // A call by name of the built-in function registered as k (direct_methods.h)
    // at fcall node n: its direct routine when the callee is that function, else
    // as parse_fcall.
    any parse_builtin_call(const node* n, std::size_t k);
    // a.name(arguments): as parse_dot and then parse_fcall.
    any parse_member_call(const any& a, token_base* member, token_base* arguments);
    [[gnu::noinline]] any member_call_uncached(const any& a, token_base* member, token_base* arguments, const any* m);
    void remember_method(const any& a, token_base* member, const any& m);
    static any parse_typeid(const any& a);
    static any parse_new(const any& t);
    static any parse_gcnew(const any& t);
    static any parse_addr(const any& a);
    static any parse_escape(const any& p);
    any parse_bind(token_base* targets, const any& value);

    // --- definitions (eval/define.cpp) ---------------------------------------
    // Binds the names in the innermost scope: a copy of the value, the value itself
    // (link), or the folded value replacing an existing binding (constant).
    void parse_define_var(expr_tree::iterator it, bool constant, bool link);
    void parse_define_structured_binding(expr_tree::iterator it, bool constant, bool link);

    // --- constant folding for the compiler (fold.cpp) -------------------------
    any evaluate(const node* n) override;
    any string_literal(const std::string& literal, const std::string& suffix) override;
    any member(const any& a, token_base* member) override;
    any constant_at(var_id& id, std::size_t depth, std::size_t expected) override;
    bool is_script_namespace(const any& v) override;

private:
    struct add_operands;
    void eval_add_operands(const node* n, add_operands& ops);
    any fold_adds(add_operands& ops);
    void bind_elements(expr_tree::iterator list, const any& value, bool constant, bool link);
    any eval_array(const token_array& arr);
    any eval_parallel(const token_parallel& list, bool refuse);
    // stepped: the in-place step of an assignment was tried already (assign_step.h).
    any eval_signal(const node* n, signal_types s, bool stepped = false);
    // An assignment whose in-place step did not fit (assign_step.h), its value
    // dropped: S is one of "=", "+=", "-=", "*=".
    template <signal_types S>
    void discard_general(const node* n);
    // The handler for a node holding tok (eval/dispatch.cpp).
    static eval_handler handler_for(const token_base* tok) noexcept;
    any decode_and_eval(const node* n, bool refuse_parallel);
    // The handler of an operator: eval_signal with the operator fixed.
    template <signal_types S>
    static any on_signal(runtime_type& rt, const node* n);
    template <std::size_t K>
    static any on_builtin_call(runtime_type& rt, const node* n);
    static any on_add_chain(runtime_type& rt, const node* n);
    // "+" whose left operand is no sum (eval/sums.cpp), "-", "*" and "%" (eval/arith.cpp).
    static any on_add_pair(runtime_type& rt, const node* n);
    static any on_sub_pair(runtime_type& rt, const node* n);
    static any on_mul_pair(runtime_type& rt, const node* n);
    static any on_mod_pair(runtime_type& rt, const node* n);
    // Whether n holds an add.
    static bool is_sum(const node* n) noexcept {
        return n && n->data && n->data->type() == token_types::signal &&
               static_cast<const token_signal*>(n->data)->signal == signal_types::add;
    }
    // The handler of a call at n when it calls a built-in function by name, else nullptr.
    static eval_handler builtin_call_handler(const node* n) noexcept;
    void append_expanded(const node* root, args_type& out, bool copy_elements);
    domain_type& scope_of_tag(const any& tag);
    // The member's value (a slot for Lhs). For a call, method (when given) is set
    // to a member function's slot instead of binding it to a.
    template <bool Lhs>
    std::conditional_t<Lhs, any&, any> member_of(const any& a, token_base* member, const any** method);
    // The argument values of a call, after the object of a bound method.
    void eval_arguments(token_base* arguments, const any* object, args_type& args);
};

}  // namespace qx
