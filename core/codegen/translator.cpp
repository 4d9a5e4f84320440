/*
 * Turns token lines into statements by matching each line against grammar rules held as data.
 * match_keywords first puts keyword tokens where identifiers spell them; match later picks the
 * single rule whose shape a finished line has. walk goes through lines in order, gathers an
 * outermost block up to its closing line and hands it to the opener's generator along with a plan
 * of what each line matched. A generator that calls translate_body gets back to that plan, so
 * walk_planned can go through the inner lines without matching again. Raw lines are also reduced,
 * run through compile-time hooks and scopes, and have their names resolved last.
 */
#include "codegen/translator.h"

#include <utility>

#include "codegen/compile_pass.h"
#include "codegen/method.h"
#include "compiler/compiler.h"
#include "codegen/handed_blocks.h"
#include "runtime/context.h"
#include "runtime/runtime.h"
#include "quenscript/stack_guard.h"
#include "statement/resolve/names.h"

namespace qx {

namespace {

bool is_keyword(const token_base* t) noexcept { return t->get_type() == token_types::action; }

action_types keyword_of(const token_base* t) noexcept { return static_cast<const token_action*>(t)->action; }

bool is_placeholder(const token_base* t) noexcept { return t->get_type() == token_types::expr; }

// An identifier whose name is the keyword a.
bool spells(const token_base* t, action_types a) {
    if (t->get_type() != token_types::id) return false;
    const std::string& name = static_cast<const token_id*>(t)->id.name;
    // contains is asked first so that match is called just for names the map holds.
    return compiler_type::action_map.contains(name) && compiler_type::action_map.match(name) == a;
}

// After an expression position: the first position from i on that holds a keyword
// token or the identifier spelling a; n when there is none.
std::size_t skip_expression(const token_line& run, std::size_t i, action_types a) {
    while (i < run.size() && !is_keyword(run[i]) && !spells(run[i], a)) ++i;
    // Stops at a keyword token even when it is not a; the caller has to compare it.
    return i;
}

// Tells whether run has the pattern's keywords in order, at least one of them still spelled as an
// identifier. For the pattern A, expression, B and the run A x + y B, with both keywords as
// identifiers, A matches at 0, the skip goes from 1 to 4, B matches there and i ends at 5, equal
// to n. A run whose keywords are tokens already gives false, as nothing is left to rewrite.
bool fits(const token_line& pattern, const token_line& run) {
    const std::size_t n = run.size();
    std::size_t i = 0;
    bool after_expression = false;
    bool keyword_found = false;
    for (const token_base* p : pattern) {
        if (!is_keyword(p)) {
            if (is_placeholder(p)) after_expression = true;
            // The pattern's endline token also lands here and is passed over, because run has no
            // endline.
            continue;
        }
        const action_types a = keyword_of(p);
        if (after_expression) {
            i = skip_expression(run, i, a);
            if (i == n) return false;
        }
        // The run may end before the pattern does: what was spelled so far is enough to accept it.
        if (i == n) return keyword_found;
        const token_base* t = run[i];
        if (t->get_type() == token_types::id) {
            if (!spells(t, a)) return false;
            keyword_found = true;
            ++i;
            after_expression = false;
        } else if (is_keyword(t)) {
            ++i;
            // A different keyword token ends the comparison; it is tolerated just as the last
            // token of a run that already had a spelled keyword.
            if (keyword_of(t) != a) return i == n && keyword_found;
            after_expression = false;
        } else {
            ++i;
            return i == n && keyword_found;
        }
    }
    // A pattern that ends in an expression needs at least one token left for it; otherwise the run
    // must be used up exactly.
    if (after_expression) return i != n && keyword_found;
    return i == n && keyword_found;
}

// Puts the rule's own keyword tokens where identifiers spell them.
void rewrite(const token_line& pattern, token_line& run) {
    // Repeats the walk of fits, which must have accepted this pair first: the checks for
    // mismatches are not made again here. The two loops have to advance i in the same way, or a
    // keyword would be put at the wrong position.
    const std::size_t n = run.size();
    std::size_t i = 0;
    bool after_expression = false;
    for (token_base* p : pattern) {
        if (!is_keyword(p)) {
            if (is_placeholder(p)) after_expression = true;
            continue;
        }
        const action_types a = keyword_of(p);
        if (after_expression) i = skip_expression(run, i, a);
        if (i == n) return;
        // The pointer from the pattern is stored, not a copy, so one keyword token is shared by
        // the rule and the lines rewritten with it.
        if (spells(run[i], a)) run[i] = p;
        ++i;
        after_expression = false;
    }
}

// The same kind, and the same keyword where both are keywords.
bool agrees(const token_base* pattern, const token_base* t) noexcept {
    if (pattern->get_type() != t->get_type()) return false;
    return !is_keyword(t) || keyword_of(pattern) == keyword_of(t);
}

[[noreturn]] void rethrow_at(const std::shared_ptr<context_type>& ctx, std::uint64_t line, const std::exception& e) {
    rethrow_positioned(e, line, file_name_of(ctx.get()), source_line_of(ctx.get(), line));
}

}  // namespace

// Runtime domain and compile-time name level are pushed as a pair; close_block_scope takes both
// off again.
void open_block_scope(const std::shared_ptr<context_type>& ctx) {
    runtime_of(ctx).scopes.add_domain();
    compiler_of(ctx).names.push();
}

void close_block_scope(const std::shared_ptr<context_type>& ctx, method_base* opener) {
    domain_manager& scopes = runtime_of(ctx).scopes;
    compiler_of(ctx).names.pop();
    // The domain's contents are moved out before it is removed, so postprocess can still read what
    // the block declared while the enclosing scope is already the innermost one.
    domain_type detached(std::move(scopes.innermost()));
    scopes.remove_domain();
    opener->postprocess(ctx, detached);
}

void translator_type::add_rule(const token_line& pattern, method_base* generator) {
    grammar.push_back(rule{pattern, generator});
}

void translator_type::match_keywords(token_line& tokens) const {
    // Rules are tried in the order they were added and the loop does not stop at a hit, so a later
    // rule sees the keywords that earlier ones put in.
    for (const rule& r : grammar)
        if (fits(r.pattern, tokens)) rewrite(r.pattern, tokens);
}

method_base* translator_type::match(const token_line& line) const {
    const std::size_t n = line.size();
    // A finished line holds at least one token and its endline, so the shortest length that can
    // match is 2.
    if (n < 2) throw compile_error("Empty input when matching grammar.");
    method_base* found = nullptr;
    for (const rule& r : grammar) {
        const token_line& p = r.pattern;
        // Length and first token are compared before the rest, which drops most mismatches early.
        if (p.size() != n || !agrees(p.front(), line.front())) continue;
        bool same = true;
        // Stops before the last position: the endline is covered by the equal lengths. For n = 4,
        // positions 1 and 2 are compared.
        for (std::size_t k = 1; same && k + 1 < n; ++k) same = agrees(p[k], line[k]);
        if (!same) continue;
        // The scan goes on after a hit so that a second fitting rule is reported instead of the
        // first one winning silently.
        if (found) throw compile_error("Ambiguous grammar.");
        found = r.generator;
    }
    if (!found) throw compile_error("Unknown grammar.");
    return found;
}

void translator_type::translate(const std::shared_ptr<context_type>& ctx, const token_lines& lines,
                                statement_list& out, bool raw) const {
    if (!raw) {
        // Lines that plan cleanly take the walk that visits each line once.
        std::vector<line_plan> plan;
        if (plan_lines(lines, plan)) {
            // walk_planned empties the list it is given, and lines belongs to the caller, hence
            // the copy.
            token_lines own(lines);
            walk_planned(ctx, own, plan.data(), out);
            return;
        }
        walk(ctx, lines, out, raw);
        return;
    }
    // A program's top level: its names are resolved once all of it is made.
    const std::size_t first = out.size();
    walk(ctx, lines, out, raw);
    // Starts at first, so statements that were in out before this call are left alone.
    fix_names(out, first);
}

// Outside a block a single line is translated at once; inside one it is collected, and translation
// waits until the outermost block closes. collected and plan grow together, so an index means the
// same line in both, and open_at holds such indexes. blocks and open_at are pushed and popped as a
// pair.
void translator_type::walk(const std::shared_ptr<context_type>& ctx, const token_lines& lines,
                           statement_list& out, bool raw) const {
    std::vector<method_base*> blocks;  // openers of the open blocks, innermost last
    token_lines collected;             // lines of the outermost open block
    std::vector<line_plan> plan;       // what each collected line matched
    std::vector<std::size_t> open_at;  // positions of the open blocks' openers in collected
    std::uint64_t current = 0;
    std::uint64_t opening = 0;

    auto collect = [&](token_line& line, method_base* g) {
        collected.push_back(std::move(line));
        // The span starts at 0 and is filled in for an opener once its closing line is met.
        plan.push_back({g, 0});
    };

    for (const token_line& source : lines) {
        try {
            // A copy, because reduction rewrites the line and collect moves it away.
            token_line line = source;
            current = line.empty() ? 0 : line.back()->get_line_num();
            if (raw) {
                compiler_type& compiler = compiler_of(ctx);
                // Reduction has to come before match, which compares whole expression positions as
                // single tokens.
                compiler.process_brackets(line);
                compiler.kill_brackets(line, current);
                compiler.kill_expr(line);
            }
            method_base* g = match(line);
            switch (g->get_type()) {
            case method_types::none:
                throw compile_error("Null type of grammar.");

            case method_types::single:
                if (g->get_target_type() != statement_types::end) {
                    if (blocks.empty()) {
                        single_line one(line);
                        if (raw) g->preprocess(ctx, one.lines());
                        // A generator may return null when a line yields no statement; nothing is
                        // appended then.
                        if (statement_base* s = g->translate(ctx, one.lines())) out.push_back(s);
                    } else {
                        {
                            single_line one(line);
                            // The hook runs now, in source order, though the line's translation
                            // comes later. The braces end the life of one before collect moves the
                            // line.
                            if (raw) g->preprocess(ctx, one.lines());
                        }
                        collect(line, g);
                    }
                    break;
                }
                if (blocks.empty()) throw compile_error("Hanging end statement.");
                {
                    method_base* opener = blocks.back();
                    blocks.pop_back();
                    const std::size_t at = open_at.back();
                    open_at.pop_back();
                    // The closing line is not collected yet, so the span counts the opener and its
                    // body. With an opener at 2 and one body line at 3, collected has 4 lines and
                    // the span is 4 - 2 = 2.
                    plan[at].span = collected.size() - at;
                    // Runs before the closing line's own hook, which therefore sees the enclosing
                    // scope.
                    if (raw) close_block_scope(ctx, opener);
                    if (!blocks.empty()) {
                        {
                            single_line one(line);
                            if (raw) g->preprocess(ctx, one.lines());
                        }
                        // The end of an inner block is a body line of the outer one and must be
                        // kept, or the inner block could not be delimited later.
                        collect(line, g);
                        break;
                    }
                    // Failures of the whole block are reported at its opening line.
                    current = opening;
                    // Both lists are moved out and cleared, since a moved-from container has no
                    // guaranteed contents and the next outermost block must start from index 0.
                    token_lines body = std::move(collected);
                    std::vector<line_plan> body_plan = std::move(plan);
                    collected.clear();
                    plan.clear();
                    // Ties the plan to body while the generator runs, so that translate_body can
                    // find it through plan_of.
                    handed_block handed(body, body_plan.data());
                    auto* closer = dynamic_cast<method_end*>(g);
                    // A method_end generator receives the opener and its own closing line; with
                    // another kind of closer the opener translates the block alone.
                    statement_base* s = closer ? closer->translate_end(opener, ctx, body, line)
                                               : opener->translate(ctx, body);
                    if (s) out.push_back(s);
                }
                break;

            case method_types::block:
                if (blocks.empty()) opening = current;
                blocks.push_back(g);
                // Taken before collect, so the stored size is the index this opener is about to
                // get.
                open_at.push_back(collected.size());
                if (raw) {
                    // The scope opens before the opener's hook, so names the hook declares belong
                    // to the block.
                    open_block_scope(ctx);
                    single_line one(line);
                    g->preprocess(ctx, one.lines());
                }
                collect(line, g);
                break;

            case method_types::immediate: {
                single_line one(line);
                // Runs on the spot even inside an open block. The line is not collected, so it
                // does not count in a span, and the result is not appended.
                g->translate(ctx, one.lines());
                break;
            }

            default:
                break;
            }
        } catch (const std::exception& e) {
            rethrow_at(ctx, current, e);
        }
    }
    if (!blocks.empty()) throw compile_error("Lack of the \"end\" signal.");
}

// Example: for the lines opener, a, end, b the spans become 2, 0, 0, 0. On false the plan may be
// partly filled and must not be used.
bool translator_type::plan_lines(const token_lines& lines, std::vector<line_plan>& plan) const {
    plan.clear();
    plan.reserve(lines.size());
    std::vector<std::size_t> open_at;
    for (const token_line& line : lines) {
        method_base* g;
        try {
            g = match(line);
        } catch (const std::exception&) {
            return false;  // the walk raises it at its line
        }
        switch (g->get_type()) {
        case method_types::single:
            if (g->get_target_type() == statement_types::end) {
                if (open_at.empty()) return false;
                plan[open_at.back()].span = plan.size() - open_at.back();
                open_at.pop_back();
            }
            break;
        case method_types::block: open_at.push_back(plan.size()); break;
        // Immediate lines have no place in a plan; the caller falls back to walk, which runs them
        // in order.
        default: return false;
        }
        plan.push_back({g, 0});
    }
    return open_at.empty();
}

void translator_type::walk_planned(const std::shared_ptr<context_type>& ctx, token_lines& lines,
                                   const line_plan* plan, statement_list& out) const {
    // lines and plan advance in step: *plan describes the front line at the start of each round.
    while (!lines.empty()) {
        const line_plan& p = *plan;
        std::uint64_t current = lines.front().empty() ? 0 : lines.front().back()->get_line_num();
        try {
            // An opener's span counts the opener itself and is at least 1, so 0 marks a line that
            // stands alone.
            if (p.span == 0) {
                token_lines one;
                one.push_back(std::move(lines.front()));
                lines.pop_front();
                ++plan;
                if (statement_base* s = p.generator->translate(ctx, one)) out.push_back(s);
                continue;
            }
            // The block is the next span lines, then comes its closing line. Whichever
            // is shorter, the block or what follows it, moves to a list of its own, so
            // that the lines of deeply nested blocks are not moved once per level.
            const std::size_t span = p.span;
            // The number of lines behind the closing line. With 10 lines and a span of 3 it is 6,
            // and the block is moved out; with a span of 7 it is 2, and those two are moved
            // instead.
            const std::size_t after = lines.size() - span - 1;
            token_lines block;
            token_line closing;
            if (span <= after) {
                for (std::size_t k = 0; k < span; ++k) {
                    block.push_back(std::move(lines.front()));
                    lines.pop_front();
                }
                closing = std::move(lines.front());
                lines.pop_front();
            } else {
                token_lines rest;
                for (std::size_t k = span + 1; k < lines.size(); ++k) rest.push_back(std::move(lines[k]));
                closing = std::move(lines[span]);
                // After the cut, lines holds just the block; the two swaps give it to block and
                // leave the remainder in lines.
                lines.resize(span);
                block.swap(lines);
                lines.swap(rest);
            }
            const line_plan* block_plan = plan;
            // The closing line sits right behind the block, at index span. It is read before plan
            // steps past it.
            method_base* closer_generator = plan[span].generator;
            plan += span + 1;
            handed_block handed(block, block_plan);
            auto* closer = dynamic_cast<method_end*>(closer_generator);
            statement_base* s = closer ? closer->translate_end(p.generator, ctx, block, closing)
                                       : p.generator->translate(ctx, block);
            if (s) out.push_back(s);
        } catch (const std::exception& e) {
            rethrow_at(ctx, current, e);
        }
    }
}

void translator_type::translate_body(const std::shared_ptr<context_type>& ctx, token_lines& block,
                                     statement_list& out) const {
    // Generators and the translator recurse once per level of block nesting.
    qx_impl::check_stack();
    if (block.size() < 2) return;
    // Looked up while block still has its lines, before the swap empties it.
    const line_plan* plan = handed_block::plan_of(block);
    token_lines body;
    body.swap(block);
    block.push_back(std::move(body.front()));
    body.pop_front();
    if (plan) {
        // Entry 0 of the plan is the opener, which stays in block, so the body's plan begins one
        // further.
        walk_planned(ctx, body, plan + 1, out);
        return;
    }
    std::vector<line_plan> own;
    // Without a handed-over plan the body is planned here; if that fails, walk deals with
    // immediate lines or raises the error at its line.
    if (plan_lines(body, own))
        walk_planned(ctx, body, own.data(), out);
    else
        walk(ctx, body, out, false);
}

}  // namespace qx
