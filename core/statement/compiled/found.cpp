#include "statement/compiled/found.h"

#include <initializer_list>

#include "statement/compiled/element_store.h"
#include "statement/compiled/member_place.h"

// Built once per core flavour: run_entry calls the step hook under QX_DEBUGGER_HOOKS.
namespace qx::compiled {

const any* find_record(const name_ref& r, runtime_type& rt) noexcept {
    if (!r.at || r.depth >= fixed_depth_limit) return nullptr;
    domain_type& d = rt.scopes.fixed_scope(r.depth);
    if (d.identity() == r.id->scope) return &d.slot(r.id->slot);
    // get_fixed_missed's first test.
    const std::uint32_t at = __atomic_load_n(&r.at->fixed_slot, __ATOMIC_RELAXED);
    if (at < d.size() && d.key(at).name == r.id->kept_if_known()) return &d.slot(at);
    return nullptr;
}

namespace {

// The record of r into out. An operand that is no name needs none.
finding find_name(const name_ref& r, runtime_type& rt, const any*& out) noexcept {
    if (!r.at) return finding::found;
    if (r.depth >= fixed_depth_limit) return finding::never;
    out = find_record(r, rt);
    return out ? finding::found : finding::not_now;
}

// The first answer that is not found, in order.
finding all_of(std::initializer_list<finding> each) noexcept {
    for (finding f : each)
        if (f != finding::found) return f;
    return finding::found;
}

}  // namespace

namespace {

// name = a member place (member_place.h), read as run_assign reads it: the
// place's base found as l, its index as r.
const place* place_source(const line& f) noexcept {
    return f.is == line::shape::assign_value ? place_of(f.source) : nullptr;
}
// "=" of the slot v into t, no two numbers: out of line, so that the
// numbers' step stays short.
[[gnu::noinline]] bool assign_place_other(const any& t, const any& v) {
    return !qx::leaf::holds_member_function(v) && assign_record(t, v);
}
// The place's last member read as a library value's property (place_property),
// assigned as run_assign assigns a node's value.
template <int N, bool Ix>
[[gnu::noinline]] bool found_assign_property(const line& f, const found_records& at, const numeric* i) {
    const auto& source = static_cast<const place_read&>(*f.source);
    const place& p = source.at;
    const any* o = p.reach_slot<N - 1, Ix>(*at.l, i);
    if (o && p.arrows[N - 1]) o = qx::leaf::member_object(*o, true);
    value v;
    return o && property_read(*o, p.last, v, &source.memo) && store(*at.target, v);
}
// N: members, Ix: indexed. A number or pointer in the slot is no member
// function: the cases that call nothing are told first, without a frame.
template <int N, bool Ix>
[[gnu::noinline]] bool found_assign_place_whole(const line& f, const found_records& at) {
    const place& p = static_cast<const place_read&>(*f.source).at;
    const numeric* i = nullptr;
    if (Ix && !(i = p.index.number_at(at.r))) return false;
    const any* v = p.reach_slot<N, Ix>(*at.l, i);
    if (!v) return p.property && found_assign_property<N, Ix>(f, at, i);
    return assign_place_other(*at.target, *v);
}
template <int N, bool Ix>
bool found_assign_place(const line& f, const found_records& at) {
    const place& p = static_cast<const place_read&>(*f.source).at;
    const numeric* i = nullptr;
    // An index in another holder is read by the whole step.
    if (Ix && !(i = p.index.quick_number_at(at.r))) [[unlikely]]
        return found_assign_place_whole<N, Ix>(f, at);
    const any* v = p.reach_slot<N, Ix>(*at.l, i);
    if (!v) [[unlikely]]
        return p.property && found_assign_property<N, Ix>(f, at, i);
    if (writable(*at.target) && assign_calling_nothing(*at.target, *v)) [[likely]]
        return true;
    return assign_place_other(*at.target, *v);
}

// A line's step on found records: its own, else found_assign_place for a line
// that reads a place; nullptr for none.
line::found_fn found_step(const line& f) noexcept {
    if (f.found) return f.found;
    const place* p = place_source(f);
    if (!p) return nullptr;
    if (p->members == 1) return p->indexed ? found_assign_place<1, true> : found_assign_place<1, false>;
    return p->indexed ? found_assign_place<2, true> : found_assign_place<2, false>;
}

}  // namespace

finding find_line(const line& f, runtime_type& rt, found_records& at) noexcept {
    at = {};
    if (!f.found || f.general()) return finding::never;
    return all_of({find_name(f.target, rt, at.target), find_name(f.l.ref, rt, at.l), find_name(f.r.ref, rt, at.r)});
}

namespace {

// find_line for a body's line, whose step is found_step's.
finding find_body_line(const line& f, runtime_type& rt, found_records& at) noexcept {
    const place* p = place_source(f);
    if (!p || f.general()) return find_line(f, rt, at);
    at = {};
    return all_of({find_name(f.target, rt, at.target), find_name(p->base, rt, at.l), find_name(p->index.ref, rt, at.r)});
}

}  // namespace

finding find_test(const test& t, runtime_type& rt, found_records& at) noexcept {
    at = {};
    if (!t.found || t.general()) return finding::never;
    return all_of({find_name(t.l.ref, rt, at.l), find_name(t.r.ref, rt, at.r)});
}

namespace {

// Whether a form's names may be found: each a name fixed to a scope, or no name.
bool fixed(const name_ref& r) noexcept { return !r.at || r.depth < fixed_depth_limit; }
bool may_find_line(const line& f) noexcept {
    if (const place* p = place_source(f))
        return !f.general() && fixed(f.target) && fixed(p->base) && fixed(p->index.ref);
    return f.found && !f.general() && fixed(f.target) && fixed(f.l.ref) && fixed(f.r.ref);
}
bool may_find_test(const test& t) noexcept { return t.found && !t.general() && fixed(t.l.ref) && fixed(t.r.ref); }

}  // namespace

bool may_run_quiet(const body& b) noexcept {
    if (b.list().empty() || b.list().size() > found_pass::max_entries) return false;
    for (const body::entry& e : b.list()) {
        const bool may = e.run == body::how::line                ? may_find_line(*e.form)
                         : e.run == body::how::if_ && e.single ? may_find_test(*e.cond) && may_find_line(*e.single->form)
                                                                : false;
        if (!may) return false;
    }
    return true;
}

void found_pass::find_entry(const body::entry& e, found_entry& fe, runtime_type& rt) {
    finding f = finding::never;
    if (e.run == body::how::line) {
        f = find_body_line(*e.form, rt, fe.line_at);
        fe.step = found_step(*e.form);
        fe.form = e.form;
        fe.is = found_entry::way::line;
    } else if (e.run == body::how::if_ && e.single) {
        f = all_of({find_test(*e.cond, rt, fe.test_at), find_body_line(*e.single->form, rt, fe.line_at)});
        fe.check = e.cond->found;
        fe.step = found_step(*e.single->form);
        fe.form = e.single->form;
        fe.cond = e.cond;
        fe.is = found_entry::way::if_line;
    }
    if (f != finding::found) fe.is = f == finding::never ? found_entry::way::usual : found_entry::way::retry;
}

bool found_pass::find(const test& t, const line* s, const body& b, runtime_type& rt) {
    stamp.top = nullptr;
    quiet = false;
    if (finds_left == 0) return false;
    --finds_left;
    if (b.list().size() > max_entries || find_test(t, rt, cond) != finding::found ||
        (s && find_line(*s, rt, step) != finding::found)) {
        finds_left = 0;
        return false;
    }
    any_found = false;
    for (std::size_t k = 0; k < b.list().size(); ++k) {
        find_entry(b.list()[k], entries[k], rt);
        any_found |= entries[k].is != found_entry::way::usual;
    }
    count = static_cast<std::uint8_t>(b.list().size());
    take_shape();
    stamp.take(rt);
    quiet = any_found;
    return true;
}

bool found_pass::checked_after(const body::entry* e, const body::entry* end, found_entry* fe,
                               runtime_type& inst) {
    if (fe->is == found_entry::way::usual && stamp.holds(inst)) {
        // Nothing to find again.
    } else if (!after_usual(*e, *fe, inst)) {
        return run_rest(e, end, inst);
    }
    if (inst.return_flag || inst.break_flag || inst.continue_flag) [[unlikely]]
        return qx_impl::settle_pass(inst);
    return run_from<true>(e + 1, end, fe + 1, inst);
}

bool found_pass::line_missed(const body::entry* e, runtime_type& inst) {
    quiet = false;
    try {
        (*e->form)(inst);
    } catch (const std::exception& ex) {
        e->src->rethrow_positioned(ex);
    }
    return checked_after(e, e + 1, entries, inst);
}

bool found_pass::quick_missed(const body::entry* e, const body::entry* end, runtime_type& inst) {
    found_entry* fe = entries + (e - (end - count));
    if (run_found<false>(*e, *fe, inst)) return run_from<false>(e + 1, end, fe + 1, inst);
    quiet = false;
    return checked_after(e, end, fe, inst);
}

bool found_pass::after_usual(const body::entry& e, found_entry& fe, runtime_type& rt) {
    if (!stamp.holds(rt)) {
        stamp.top = nullptr;
        return false;
    }
    find_entry(e, fe, rt);
    take_shape();
    return true;
}

bool found_pass::run_rest(const body::entry* e, const body::entry* end, runtime_type& inst) {
    stamp.top = nullptr;
    for (;;) {
        if (inst.return_flag || inst.break_flag || inst.continue_flag) [[unlikely]]
            return qx_impl::settle_pass(inst);
        if (++e == end) return true;
        run_entry(*e, inst);
    }
}

}  // namespace qx::compiled
