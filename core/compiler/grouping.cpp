// Bracket grouping: pairs brackets, folds each outermost pair into a group token,
// then turns the groups into what the parser consumes (argument lists, index
// expressions, array lists) and inserts the declaration and lambda markers.
#include "compiler/token_tests.h"

#include <vector>

#include "compiler/compiler.h"
#include "compiler/optimizer_pause.h"
#include "quenscript/stack_guard.h"

namespace qx {

namespace {

using namespace token_tests;

enum class bracket : std::uint8_t { none, small, middle, large };

bracket opening_kind(const token_base* t) noexcept {
    switch (signal_of(t)) {
    case signal_types::slb: return bracket::small;
    case signal_types::mlb: return bracket::middle;
    case signal_types::llb: return bracket::large;
    default: return bracket::none;
    }
}

bracket closing_kind(const token_base* t) noexcept {
    switch (signal_of(t)) {
    case signal_types::srb: return bracket::small;
    case signal_types::mrb: return bracket::middle;
    case signal_types::lrb: return bracket::large;
    default: return bracket::none;
    }
}

// Expects a real kind; anything but small and middle, none included, gives the large signal.
signal_types empty_signal(bracket k) noexcept {
    return k == bracket::small ? signal_types::sb : k == bracket::middle ? signal_types::mb : signal_types::lb;
}

[[noreturn]] void throw_mismatch(bracket closer) {
    switch (closer) {
    case bracket::small: throw compile_error("The parentheses type does not match.(Request Small Bracket)");
    case bracket::middle: throw compile_error("The parentheses type does not match.(Request Middle Bracket)");
    default: throw compile_error("The parentheses type does not match.(Request Large Bracket)");
    }
}

// Pops the kind a closer closes, refusing a closer without opener or of another kind.
void close_bracket(std::vector<bracket>& stack, bracket closer) {
    if (stack.empty()) throw compile_error("Parentheses do not match.");
    // The stack must be known to be non-empty before its top is read, so the missing opener is
    // reported first and the wrong kind second.
    if (stack.back() != closer) throw_mismatch(closer);
    stack.pop_back();
}

[[noreturn]] void throw_empty_buffer() { throw compile_error("Received empty token buffer."); }

token_group* new_group(bracket k, token_lines parts) {
    switch (k) {
    case bracket::small: return new token_sblist(std::move(parts));
    case bracket::middle: return new token_mblist(std::move(parts));
    default: return new token_lblist(std::move(parts));
    }
}

// Whether an `as` keyword follows position i before the next endline.
bool as_follows(const token_line& in, std::size_t i) noexcept {
    // The scan stops at the endline, so an as on a later line of the same sequence does not count.
    for (++i; i < in.size(); ++i) {
        if (has_kind(in[i], token_types::endline)) return false;
        if (is_action(in[i], action_types::kw_as)) return true;
    }
    return false;
}

// Whether the function line at position i ends with `override` and names a
// function already declared in the innermost compile-time name set.
bool redeclares_override(const token_line& in, std::size_t i, const compiler_type& compiler) {
    if (i + 1 >= in.size() || !has_kind(in[i + 1], token_types::id) || !compiler.attached()) return false;
    bool override_ = false;
    // The flag is overwritten at each token, so what remains is the answer for the last token
    // before the endline. An override followed by anything else on the line does not count.
    for (std::size_t k = i + 2; k < in.size() && !has_kind(in[k], token_types::endline); ++k)
        override_ = is_action(in[k], action_types::kw_override);
    return override_ &&
           compiler.names.declared_in_innermost(static_cast<const token_id*>(in[i + 1])->id.name);
}


}  // namespace

// Replaces each opener directly followed by its closer with one signal. An opener is held back
// until the next token shows whether the pair is empty: for (()) the second opener releases the
// first, the first closer turns the second into sb, and the last closer is kept, giving ( sb ).
void compiler_type::process_empty_brackets(token_line& line) {
    if (line.empty()) throw_empty_buffer();
    token_line in;
    in.swap(line);
    std::vector<bracket> stack;
    // The opener whose closer may follow at once; it goes back in when it does not.
    token_base* pending = nullptr;
    for (token_base* t : in) {
        if (bracket k = opening_kind(t); k != bracket::none) {
            if (pending) line.push_back(pending);
            stack.push_back(k);
            pending = t;
        } else if (bracket c = closing_kind(t); c != bracket::none) {
            close_bracket(stack, c);
            // A held opener is also the top of the stack, and close_bracket has just matched that
            // top with c, so c names the kind of the whole pair.
            line.push_back(pending ? new token_signal(empty_signal(c)) : t);
            pending = nullptr;
        } else {
            if (pending) line.push_back(pending);
            pending = nullptr;
            line.push_back(t);
        }
    }
    // A held opener is still on the stack, so a line ending in one is refused here and the token
    // is not silently lost.
    if (!stack.empty()) throw compile_error("Parentheses do not match.");
}

// One pass with a stack of open groups, so that deep nesting costs linear time:
// a comma splits the innermost open group's current part, a closer turns the
// group into a group token in its parent's current part (or in the line).
void compiler_type::process_brackets(token_line& line) {
    if (line.empty()) throw_empty_buffer();
    // A new line: no tree of it has been folded yet.
    namespace_declines = 0;
    folded.clear();
    // Empty pairs must become signals before grouping, because finish_part refuses an empty part:
    // f() passes as f and sb, while f(a,) fails on the part after the comma.
    process_empty_brackets(line);
    token_line in;
    in.swap(line);
    struct open_group {
        bracket kind;
        token_lines parts;
        token_line part;
    };
    std::vector<open_group> open;
    auto finish_part = [](open_group& g) {
        if (g.part.empty()) throw_empty_buffer();
        g.parts.push_back(std::move(g.part));
        g.part.clear();
    };
    for (token_base* t : in) {
        // Commas inside brackets vanish into the split. Those outside stay in the line, where
        // kill_brackets uses them to mark the next name of a declaration.
        if (!open.empty() && is_signal(t, signal_types::comma)) {
            finish_part(open.back());
        } else if (bracket k = opening_kind(t); k != bracket::none) {
            open.push_back({k, {}, {}});
        } else if (bracket c = closing_kind(t); c != bracket::none) {
            if (open.empty()) throw compile_error("Parentheses do not match.");
            if (open.back().kind != c) throw_mismatch(c);
            finish_part(open.back());
            // The group is popped before its token is placed, so the top is then the parent. In
            // f(a, g[1]) the closer ] puts a group holding 1 after g, and the closer ) makes a
            // group with the parts a and g[1].
            token_group* group = new_group(c, std::move(open.back().parts));
            open.pop_back();
            (open.empty() ? line : open.back().part).push_back(group);
        } else {
            (open.empty() ? line : open.back().part).push_back(t);
        }
    }
    if (!open.empty()) throw compile_error("Parentheses do not match.");
}

// Rewrites grouped tokens into parser input, in one pass that remembers what came just before.
// Nested groups are handled by recursion, so the nesting depth of the source is the call depth
// here; the stack check comes first for that reason.
void compiler_type::kill_brackets(token_line& line, std::uint64_t line_number) {
    qx_impl::check_stack();
    token_line in;
    in.swap(line);
    // True when following parentheses are arguments: f(x) gets an fcall marker, while the
    // parentheses in 2 * (x) only group.
    bool operand = false;
    // Set by an empty middle pair, which may begin a lambda. For [](x) -> x the parentheses become
    // an argument list without fcall, and the arrow becomes the lambda signal.
    bool lambda_pending = false;
    // This and import_list stay set to the end of the line, so var a = 1, b = 2 gets a varchk
    // before a and another before b. Commas inside groups cannot trigger it, as grouping has
    // consumed them.
    bool declaration_list = false;
    bool import_list = false;
    bool function_header = false;

    auto marker = [&](signal_types s) { line.push_back(new token_signal(s)); };
    auto build_trees = [&](token_tree_list& into, token_lines& parts) {
        // Read before the trees are built, so that settle is told the state they were built under.
        const bool folded = folds();
        for (token_line& part : parts) {
            expr_tree work;
            gen_tree(work, part);
            into.trees.push_back(std::move(work));
        }
        settle(&into, folded);
    };

    for (std::size_t i = 0; i < in.size(); ++i) {
        token_base* t = in[i];
        switch (t->get_type()) {
        case token_types::id:
            line.push_back(t);
            operand = true;
            break;
        case token_types::value:
            line.push_back(t);
            operand = false;
            break;
        case token_types::action: {
            line.push_back(t);
            operand = false;
            switch (static_cast<token_action*>(t)->action) {
            case action_types::kw_import:
                // With import a as b the marker goes after as, so it stands before b and not
                // before a.
                if (!as_follows(in, i)) {
                    marker(signal_types::vardef);
                    import_list = true;
                }
                break;
            case action_types::kw_as:
            case action_types::kw_namespace:
            case action_types::kw_struct:
            case action_types::kw_catch: marker(signal_types::vardef); break;
            case action_types::kw_function:
                // An overriding definition may reuse a name already declared in this
                // block: it is then not declared again (the run decides, with override).
                marker(redeclares_override(in, i, *this) ? signal_types::varprt : signal_types::vardef);
                function_header = true;
                break;
            case action_types::kw_var:
            case action_types::kw_constant:
                marker(signal_types::varchk);
                declaration_list = true;
                break;
            case action_types::kw_for:
            case action_types::kw_foreach: marker(signal_types::varprt); break;
            default: break;
            }
            break;
        }
        case token_types::signal:
            switch (static_cast<token_signal*>(t)->signal) {
            case signal_types::comma:
                line.push_back(t);
                if (import_list) {
                    marker(signal_types::vardef);
                } else if (declaration_list) {
                    marker(signal_types::varchk);
                } else {
                    operand = false;
                    lambda_pending = false;
                }
                break;
            case signal_types::sb:
                // An empty pair has nothing to group, so it is accepted only as a call or as the
                // parameters of a lambda; the mb case sets operand to let the latter through.
                if (!operand) throw compile_error("Do not allow standalone empty small parentheses.");
                if (!lambda_pending) marker(signal_types::fcall);
                line.push_back(new token_arglist());
                operand = false;
                break;
            case signal_types::mb:
                line.push_back(t);
                operand = true;
                lambda_pending = true;
                break;
            case signal_types::lb:
                line.push_back(new token_array());
                operand = false;
                break;
            case signal_types::arrow:
                if (lambda_pending) {
                    token_signal* mark = new token_signal(signal_types::lambda);
                    // A group inside the line has no endline of its own to read, so the number is
                    // handed down through the recursion.
                    mark->line_num = line_number;
                    line.push_back(mark);
                    lambda_pending = false;
                } else {
                    line.push_back(t);
                }
                operand = false;
                break;
            default:
                line.push_back(t);
                operand = false;
                lambda_pending = false;
                break;
            }
            break;
        case token_types::sblist: {
            auto* group = static_cast<token_sblist*>(t);
            // Inner groups go first, since gen_tree later parses a part as a run without raw
            // groups. This also happens before the pause below, so trees built inside nested
            // groups are not affected by it.
            for (token_line& part : group->parts) kill_brackets(part, line_number);
            if (!operand) {
                // A plain grouping keeps its token, with its parts already reduced but not yet
                // made into trees. It counts as an operand, so (f)(x) is a call.
                line.push_back(group);
                operand = true;
                break;
            }
            if (!lambda_pending) marker(signal_types::fcall);
            auto* args = new token_arglist();
            {
                // Parameter names of a function or lambda must stay names.
                optimizer_pause pause(suspend_optimizer, function_header || lambda_pending);
                // The pause has already taken its condition, so clearing the flag here affects
                // later parentheses of the line and not these.
                function_header = false;
                build_trees(*args, group->parts);
            }
            line.push_back(args);
            break;
        }
        case token_types::mblist: {
            auto* group = static_cast<token_mblist*>(t);
            // An index is a single expression, so a[1, 2] is refused. An empty pair does not get
            // here, having become mb earlier.
            if (group->parts.size() != 1) throw compile_error("There are no more elements in middle bracket.");
            kill_brackets(group->parts.front(), line_number);
            marker(signal_types::access);
            auto* index = new token_expr();
            gen_tree(index->tree, group->parts.front());
            settle(index);
            line.push_back(index);
            // The element can be indexed or called in turn: a[0](x) becomes a, access, the index,
            // fcall and the arguments.
            operand = true;
            break;
        }
        case token_types::lblist: {
            auto* group = static_cast<token_lblist*>(t);
            for (token_line& part : group->parts) kill_brackets(part, line_number);
            auto* array = new token_array();
            // An inner array is already a token_array when the outer trees are built, so {1, {2,
            // 3}} gives two trees, the second holding the finished inner array.
            build_trees(*array, group->parts);
            line.push_back(array);
            operand = false;
            break;
        }
        default:
            // Other tokens, such as the endline that build_line reads from the back of the line,
            // pass through and leave the flags as they are.
            line.push_back(t);
            break;
        }
    }
}

}  // namespace qx
