// Structure instances and their special members, type values and identities,
// the structure builder, and calls through invoke_callable.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "codegen/method.h"
#include "quenscript/cycles.h"
#include "quenscript/invoke.h"
#include "quenscript/value.h"
#include "runtime/context.h"
#include "runtime/domain_manager.h"
#include "runtime/name_space.h"
#include "runtime/runtime.h"
#include "runtime/structure.h"
#include "runtime/type.h"
#include "statement/statement.h"
#include "statement/struct_ns/struct_builder.h"
#include "support/bare_context.h"
#include "support/numbers.h"

namespace structure_test {

namespace {

using qx_test::num;
using qx_test::int_of;
using qx::any;
using qx::args_type;
using qx::domain_type;
using qx::structure;
using qx::type_id;

// Wraps a C++ lambda as a protected callable record. It sets no callable kind, so a member bound
// to it counts as a plain callable rather than a member function; the kept-instance test below
// depends on that difference.
any fn(std::function<any(args_type&)> f) { return any::make_protect<qx::callable>(qx::callable{std::move(f)}); }
// Struct number 1 is shared by every make_point instance, so "==" between two of them reaches the
// members or the "equal" function. A different number would make them unequal straight away.
const type_id point_id(typeid(structure), 1);
// Passes the prototype by const reference, so one prototype can serve several instances and stays
// readable afterwards. "initialize" runs inside this call, and whatever it throws comes out of
// here.
any make_point(const domain_type& proto) { return any::make<structure>(point_id, "point", proto); }
const structure& st(const any& v) { return v.const_val<structure>(); }
// Returns the record bound in the instance's scope by reference, so callers can compare content
// pointers to tell a shared member from a copied one, or write through it into the instance.
const any& member(const any& v, const char* name) { return st(v).scope->get_var(name); }

// Runs f and returns the message of the std::exception it throws. An empty string means f finished
// normally, which the Failures table uses as its expected value for a call that must succeed. Any
// other kind of exception passes through to the test framework.
std::string error_text(auto&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// The shadow handed to "initialize" works on the new instance's own scope. The prototype binds x
// to 1, the function rebinds it to 5, and the finished instance reads 5 while the prototype still
// reads 1.
TEST(Structure, InitializeReceivesAShadowOfTheNewInstance) {
    int calls = 0;
    bool saw_shadow = false;
    domain_type proto;
    proto.domain_add_var_local("x", num(1));
    proto.domain_add_var_local("initialize", fn([&](args_type& a) {
                                   ++calls;
                                   saw_shadow = st(a[0]).shadow;
                                   // Adding a name that is already bound locally rebinds it
                                   // instead of failing, so this replaces the x that came from the
                                   // prototype.
                                   a[0].val<structure>().scope->domain_add_var_local("x", num(5));
                                   return any();
                               }));
    any p = make_point(proto);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(saw_shadow);
    EXPECT_FALSE(st(p).shadow);
    EXPECT_EQ(int_of(member(p, "x")), 5);
    EXPECT_EQ(int_of(proto.get_var("x")), 1);  // the instance has a scope of its own
    EXPECT_NE(st(p).scope->identity(), proto.identity());
}

// An instance whose "initialize" did not complete was never fully made, so its finalizer must stay
// silent. Both ways to fail are tried: a member that cannot be called and a function that throws.
TEST(Structure, FailedInitializeNeverFinalizes) {
    int finalized = 0;
    for (any init : {num(1), fn([](args_type&) -> any { throw qx::runtime_error("boom"); })}) {
        domain_type proto;
        proto.domain_add_var_local("initialize", init);
        proto.domain_add_var_local("finalize", fn([&](args_type&) {
                                       ++finalized;
                                       return any();
                                   }));
        const std::string text = error_text([&] { make_point(proto); });
        EXPECT_TRUE(text == "Runtime Error: Invoke non-callable object." || text == "Runtime Error: boom") << text;
    }
    EXPECT_EQ(finalized, 0);
}

// "finalize" runs once per real instance, when its last handle goes. The count stays 0 while the
// shadow and the first of two handles are dropped, becomes 1 with the second handle, and 2 when
// the copy leaves the block.
TEST(Structure, FinalizeCounts) {
    int finalized = 0;
    domain_type proto;
    proto.domain_add_var_local("finalize", fn([&](args_type& a) {
                                   EXPECT_TRUE(st(a[0]).shadow);
                                   ++finalized;
                                   return any();
                               }));
    {
        any p = make_point(proto);
        // A shadow reaches the same members but does not count as an instance, so recycling it
        // must leave the finalizer unrun even though "finalize" is found in its scope.
        any shadow = st(p).make_shadow();
        shadow.recycle();
        EXPECT_EQ(finalized, 0);
        // The copy is an instance of its own and carries "finalize" along, which accounts for the
        // second call. The handle made after it shares p's record and adds no call, only delaying
        // the first one.
        any c = qx::copy(p);
        any shared = p;
        p.recycle();
        EXPECT_EQ(finalized, 0);
        shared.recycle();
        EXPECT_EQ(finalized, 1);
    }
    EXPECT_EQ(finalized, 2);
}

// Letting go of a handle can happen in a destructor or during unwinding, where a second exception
// would end the process. An error in a finalizer is therefore written to stderr along with the
// struct's name; a thrown value that is no exception object, such as 42, becomes "unknown error".
TEST(Structure, FinalizeErrorsAreReportedNotThrown) {
    struct row {
        std::function<any(args_type&)> body;
        const char* reported;
    };
    for (const row& r : {row{[](args_type&) -> any { throw qx::runtime_error("bad"); }, "Runtime Error: bad"},
                         row{[](args_type&) -> any { throw qx::lang_error("thrown"); }, "thrown"},
                         row{[](args_type&) -> any { throw 42; }, "unknown error"}}) {
        domain_type proto;
        proto.domain_add_var_local("finalize", fn(r.body));
        any p = make_point(proto);
        // Capturing has to start before the release, because the report is written during recycle.
        // That call also empties p, so the finalizer cannot run again at the end of the loop body
        // and print outside the capture.
        testing::internal::CaptureStderr();
        EXPECT_NO_THROW(p.recycle());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(r.reported), std::string::npos) << err;
        EXPECT_NE(err.find("point"), std::string::npos) << err;
    }
    // A "finalize" that is no function takes the same route: the failed call is reported and the
    // release still completes.
    domain_type proto;
    proto.domain_add_var_local("finalize", num(3));
    any p = make_point(proto);
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(p.recycle());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Invoke non-callable object."), std::string::npos);
}

// A released instance whose release runs nothing (no finalizer, every member a
// number, boolean or member function record only it holds) is kept whole for
// the next instance of its layout, and stays listed only until the payloads are
// counted; any other goes as ever, its finalizer run once.
TEST(Structure, ReleasedInstanceKeptWholeOnlyWhenItsReleaseRunsNothing) {
    int finalized = 0;
    // Marks the callable as a member function, the only kind of callable member that lets an
    // instance be kept. The same lambda wrapped by fn makes the release an ordinary one.
    const auto member_fn = [](std::function<any(args_type&)> f) {
        return any::make_protect<qx::callable>(qx::callable{std::move(f), qx::callable::member_function});
    };
    // This handle outlives the instance in the row that binds it, so the member's record has a
    // second holder and the instance no longer owns it alone.
    const any outside = num(7);
    struct row {
        const char* name;
        std::function<void(domain_type&)> add;
        // Whether the released instance can be taken back by its layout, and how many times its
        // finalizer must have run by then.
        bool kept;
        int finalizers;
    };
    const row rows[] = {
        {"numbers, booleans, member functions",
         [&](domain_type& d) {
             d.domain_add_var_local("x", num(1));
             d.domain_add_var_local("b", any::make<bool>(true));
             d.domain_add_var_local("m", member_fn([](args_type&) { return any(); }));
         },
         true, 0},
        {"a null member", [](domain_type& d) { d.domain_add_var_local("x", any()); }, true, 0},
        {"a text", [](domain_type& d) { d.domain_add_var_local("t", any::make<std::string>("t")); }, false, 0},
        {"a number held elsewhere too", [&](domain_type& d) { d.domain_add_var_local("x", outside); }, false, 0},
        {"a plain callable", [&](domain_type& d) { d.domain_add_var_local("f", fn([](args_type&) { return any(); })); },
         false, 0},
        {"a finalizer",
         [&](domain_type& d) {
             d.domain_add_var_local("x", num(1));
             d.domain_add_var_local("finalize", member_fn([&](args_type&) {
                                         ++finalized;
                                         return any();
                                     }));
         },
         false, 1},
    };
    for (const row& r : rows) {
        // The finalizer row captures this counter by reference, so it starts again at 0 and each
        // row is judged only on its own release.
        finalized = 0;
        domain_type members;
        r.add(members);
        // The members are moved in so that the local scope keeps no second share of their records.
        // A share left there would look like a number held elsewhere and rule the instance out.
        any x = any::make<structure>(point_id, "point", std::move(members));
        // As the first member access does.
        x.val<structure>().scope->take_layout();
        // The layout identity is the key for finding the kept instance, so it has to be read while
        // x still has its scope. Zero would be no usable key, hence the assertion that stops the
        // test.
        const qx::scope_identity layout = st(x).scope->identity();
        ASSERT_NE(layout, qx::scope_identity(0)) << r.name;
        // Read before the release as the base for the last check: the count must drop by exactly
        // one whether the instance was kept or destroyed, so a kept one is not counted as live.
        const std::size_t listed = qx_impl::tracked_count();
        x.recycle();
        // Taking the holder out makes the test responsible for it, which is why a non-null result
        // must be passed to drop_parked_instance. A null result means that the release went the
        // ordinary way.
        any::holder<structure>* h = qx::take_parked_instance(layout);
        EXPECT_EQ(h != nullptr, r.kept) << r.name;
        if (h) {
            EXPECT_EQ(h->held.scope->identity(), layout) << r.name;
            // The holder is meant to be handed out as a new instance, so neither flag may remain
            // set from its former life. A leftover "finalized", for one, would misrepresent an
            // instance whose end is still to come.
            EXPECT_FALSE(h->held.shadow || h->held.finalized) << r.name;
            qx::drop_parked_instance(h);
        }
        EXPECT_EQ(finalized, r.finalizers) << r.name;
        EXPECT_EQ(qx_impl::tracked_count(), listed - 1) << r.name;
    }
}

// A pointer let go is kept (its target null) only when letting its target go
// runs nothing: a target another handle holds, or an instance kept whole.
TEST(Structure, ReleasedPointerKeptOnlyWhenItsTargetGoesQuietly) {
    // The first instance released on this thread makes the kept lists.
    {
        domain_type d;
        d.domain_add_var_local("x", num(1));
        any first = any::make<structure>(point_id, "point", std::move(d));
        first.val<structure>().scope->take_layout();
    }
    // Takes the target by value and moves it into the pointer, so only handles held by the caller
    // keep the target alive after the release. Passing a temporary makes the pointer its sole
    // owner; passing a named handle leaves one share outside.
    const auto kept_after_release = [](any target) {
        any p = any::make<qx::pointer>(qx::pointer{std::move(target)});
        p.recycle();
        any::holder<qx::pointer>* h = qx::take_parked_pointer();
        if (!h) return false;
        // A kept pointer must not keep its old target alive, so the target is cleared before the
        // holder is put aside.
        EXPECT_FALSE(h->held.target.has_value());
        // Back in a record: its release keeps it again, the count lets it go.
        any(any::new_record(h, 0)).recycle();
        qx_impl::tracked_count();
        return true;
    };
    const any held = any::make<std::string>("held");
    // The string has two holders while the pointer lives, "held" and the pointer. The release only
    // lowers the count from 2 to 1, destroys nothing, and so allows the pointer to be kept.
    EXPECT_TRUE(kept_after_release(held));
    EXPECT_EQ(held.content->refcount, 1);
    EXPECT_TRUE(kept_after_release(any()));
    // Here the pointer holds the only share, so its release also has to destroy the string. That
    // is more than a quiet release, and the pointer is not kept.
    EXPECT_FALSE(kept_after_release(any::make<std::string>("alone")));
    domain_type plain;
    plain.domain_add_var_local("x", num(2));
    any instance = any::make<structure>(point_id, "point", std::move(plain));
    instance.val<structure>().scope->take_layout();
    // The layout is read before the instance is moved into the pointer, since afterwards this
    // handle no longer leads to a scope.
    const qx::scope_identity layout = st(instance).scope->identity();
    // The pointer is the sole owner of an instance that itself qualifies for keeping. One recycle
    // therefore puts aside two holders, the pointer and its former target, and each is taken out
    // separately.
    any p = any::make<qx::pointer>(qx::pointer{std::move(instance)});
    p.recycle();
    any::holder<qx::pointer>* kept_pointer = qx::take_parked_pointer();
    any::holder<structure>* kept_instance = qx::take_parked_instance(layout);
    EXPECT_NE(kept_pointer, nullptr);
    EXPECT_NE(kept_instance, nullptr);
    // Both holders now belong to the test. The instance is dropped directly, while the pointer
    // goes back into a record whose release puts it aside again for the count that follows.
    if (kept_instance) qx::drop_parked_instance(kept_instance);
    if (kept_pointer) any(any::new_record(kept_pointer, 0)).recycle();
    qx_impl::tracked_count();
}

// "=" of a temporary (a new object, a call's result) adopts its record's
// content: the same as the general copy and swap, for left and right records
// of every kind (plain, protected, constant, temporary, null; the right one
// shared with another handle, or the left one itself), with the same error, the
// same marks left, and the old content finalized at the same moment.
TEST(Structure, AssignmentOfATemporaryAsTheGeneralPath) {
    enum left_kind { l_instance, l_number, l_protected, l_constant, l_temporary, l_null };
    enum right_kind { r_new, r_shared, r_protected, r_constant, r_named, r_number, r_text, r_itself, r_null };
    // Runs one assignment on operands built afresh and returns everything observable as text:
    // which record came back, the state of each handle, and the order of events. Comparing two
    // such strings compares the fast and general paths without naming the right result for each
    // pair.
    const auto trace = [](bool general, left_kind lk, right_kind rk) {
        std::vector<std::string> log;
        // Builds an instance whose finalizer logs its name, so the trace shows both which content
        // was destroyed and at what point.
        const auto instance = [&log](const char* name) {
            domain_type proto;
            proto.domain_add_var_local("name", any::make<std::string>(name));
            proto.domain_add_var_local("finalize", fn([&log, name](args_type&) {
                                           log.push_back(std::string("finalize ") + name);
                                           return any();
                                       }));
            return make_point(proto);
        };
        // Tells a handle without a record ("none") from a record without data ("empty"). Otherwise
        // the temporary mark and the protect level come first as digits, so "00 new" is an
        // unmarked, unprotected record that holds the instance named "new".
        const auto text = [](const any& v) -> std::string {
            if (!v.content) return "none";
            std::string marks = std::to_string(v.content->is_rvalue) + std::to_string(v.content->protect_level) + " ";
            if (!v.content->data) return marks + "empty";
            if (v.is<structure>()) return marks + member(v, "name").to_string();
            return marks + v.to_string();
        };
        std::string out;
        {
            any l;
            switch (lk) {
                case l_instance: l = instance("old"); break;
                case l_number: l = num(5); break;
                case l_protected: l = instance("old"); l.protect(); break;
                case l_constant: l = instance("old"); l.constant(); break;
                // qx::move sets the temporary mark on the left record, so the trace also shows
                // whether an assignment leaves or clears it there.
                case l_temporary: l = qx::move(instance("old")); break;
                case l_null: break;
            }
            any r, kept;
            switch (rk) {
                case r_new: r = qx::move(instance("new")); break;
                // "kept" is a second handle on the right record. Content taken out of that record
                // would be missed through this handle too, so its state is part of the trace.
                case r_shared: r = qx::move(instance("new")); kept = r; break;
                // The mark is set by hand after protecting, which gives a record that is temporary
                // and protected at once. The constant case does the same; with the mark alone as a
                // guide, the adoption would treat both as free to take.
                case r_protected: r = instance("new"); r.protect(); r.content->is_rvalue = true; break;
                case r_constant: r = instance("new"); r.constant(); r.content->is_rvalue = true; break;
                // This record has no temporary mark, so it stands for an ordinary named value on
                // the right.
                case r_named: r = instance("new"); break;
                case r_number: r = qx::move(num(7)); break;
                case r_text: r = qx::move(any::make<std::string>("t")); break;
                // Both handles lead to one record here, so taking the content from the right also
                // takes it from the left. The value must come through just as it does on the
                // general path.
                case r_itself: r = qx::move(l); break;
                case r_null: break;
            }
            // Remembered before the assignment to see whether the result is the left record
            // itself. If the assignment throws, result stays without a record and prints "other",
            // or "l" when the left had none either.
            const any::proxy* left_record = l.content;
            any result;
            try {
                result = general ? qx::runtime_type::assign_general(l, r) : qx::runtime_type::parse_asi(l, r);
                log.push_back("returned");
            } catch (const std::exception& e) {
                log.push_back(std::string("threw ") + e.what());
            }
            // The state is written down while all the handles are alive, because the releases that
            // follow change what they show.
            out += std::string(result.content == left_record ? "l" : "other") + "; l " + text(l) + "; r " + text(r) +
                   "; kept " + text(kept) + "; ";
            // The result goes first because it may hold a share of the left record and would delay
            // its release. The right handle goes next and the left one after it, with a log entry
            // after each, so every finalizer line can be tied to the handle that caused it.
            result.recycle();
            r.recycle();
            log.push_back("right dropped");
            l.recycle();
            log.push_back("left dropped");
            kept.recycle();
        }
        for (const std::string& e : log) out += e + ", ";
        return out;
    };
    // Runs all 54 pairs, six left kinds by nine right kinds. A failure prints the two enum values
    // as numbers, counted from 0 in declaration order.
    for (left_kind lk : {l_instance, l_number, l_protected, l_constant, l_temporary, l_null})
        for (right_kind rk : {r_new, r_shared, r_protected, r_constant, r_named, r_number, r_text, r_itself, r_null})
            EXPECT_EQ(trace(false, lk, rk), trace(true, lk, rk)) << lk << " " << rk;
    // The case the adoption is for: the old content goes with the temporary's record.
    EXPECT_EQ(trace(false, l_instance, r_new),
              "l; l 00 new; r 00 old; kept none; returned, finalize old, right dropped, finalize new, left dropped, ");
}

// A copy gets its own scope and its own member records, then "duplicate" runs once with a shadow
// of the copy first and a shadow of the source second. What the function adds through the first
// argument appears only in the copy.
TEST(Structure, CopyIsDeepAndCallsDuplicate) {
    int calls = 0;
    domain_type proto;
    proto.domain_add_var_local("v", num(1));
    proto.domain_add_var_local("nothing", any());
    any p = make_point(proto);
    // Bound on the finished instance rather than on the prototype, which shows that the copy looks
    // for "duplicate" in the source's current scope.
    st(p).scope->domain_add_var_local("duplicate", fn([&](args_type& a) {
                                          ++calls;
                                          EXPECT_TRUE(st(a[0]).shadow && st(a[1]).shadow);
                                          EXPECT_EQ(st(a[1]).scope, st(p).scope);
                                          a[0].val<structure>().scope->domain_add_var_local("copied", num(1));
                                          return any();
                                      }));
    any c = qx::copy(p);
    EXPECT_EQ(calls, 1);
    EXPECT_NE(st(c).scope, st(p).scope);
    EXPECT_EQ(st(c).name, "point");
    EXPECT_TRUE(st(c).id == point_id);
    EXPECT_NE(member(c, "v").content, member(p, "v").content);
    // Writes into the copy's number in place. With a shared record, p would read 9 here instead of
    // 1.
    member(c, "v").val<qx::numeric>() = 9;
    EXPECT_EQ(int_of(member(p, "v")), 1);
    EXPECT_FALSE(member(c, "nothing").has_value());
    EXPECT_TRUE(st(c).scope->contains("copied"));
    EXPECT_FALSE(st(p).scope->contains("copied"));
}

// A derived instance laid out as the builder makes it: the parent's members
// shared, "parent" bound to the parent, own members after.
any derive(const char* name, std::uint64_t id, const any& parent, const char* own) {
    domain_type scope;
    // Binds the parent's own records under the same names, with no copy of the values. A write in
    // place through either instance is thus seen by both, the sharing that the copy test checks.
    for (const auto& [n, i] : st(parent).scope->entries()) scope.domain_add_var_local(n, st(parent).scope->slot(i));
    scope.domain_add_var_local("parent", parent);
    scope.domain_add_var_local(own, num(id));
    return any::make<structure>(type_id(typeid(structure), id), name, scope);
}

// Copying B must rebuild the whole chain G, A, B with the same pattern of sharing. Inherited
// members of the copy have to be the records of its copied parent, not those of the source, or a
// write through one level would miss the other.
TEST(Structure, DerivedCopySharesInheritedMembersWithItsCopiedParent) {
    domain_type g_proto;
    g_proto.domain_add_var_local("g", num(1));
    g_proto.domain_add_var_local("rebound", num(1));
    any g = any::make<structure>(type_id(typeid(structure), 10), "G", g_proto);
    any a = derive("A", 11, g, "a");
    any b = derive("B", 12, a, "b");
    // Gives B a separate record with 7 under an inherited name, while A and G keep the record with
    // 1. A copy that went by name alone would wrongly join the new "rebound" to the copied
    // parent's.
    st(b).scope->domain_add_var_local("rebound", num(7));

    any c = qx::copy(b);
    const any& cp = member(c, "parent");
    ASSERT_TRUE(cp.is<structure>());
    EXPECT_EQ(st(cp).name, "A");
    EXPECT_NE(cp.content, a.content);
    // The copy's parent is the one its inherited members are shared with.
    EXPECT_EQ(member(c, "a").content, member(cp, "a").content);
    // "g" comes from two levels up, so the same record must be found in the copy of B, the copy of
    // A and, by the last check, the copy of G.
    EXPECT_EQ(member(c, "g").content, member(cp, "g").content);
    EXPECT_NE(member(c, "a").content, member(a, "a").content);
    // Rebound in the source: a copy of its own.
    EXPECT_NE(member(c, "rebound").content, member(cp, "rebound").content);
    EXPECT_NE(member(c, "rebound").content, member(b, "rebound").content);
    EXPECT_EQ(int_of(member(c, "rebound")), 7);
    EXPECT_NE(member(c, "b").content, member(b, "b").content);
    // The copied parent's own parent is a copy of G, sharing with it in turn.
    const any& cgp = member(cp, "parent");
    EXPECT_EQ(st(cgp).name, "G");
    EXPECT_EQ(member(cp, "g").content, member(cgp, "g").content);
}

// Without "equal", instances of one struct are compared member by member. "parent" is left out of
// the comparison, so parents 1 and 2 do not matter, and a null member equals only another null.
TEST(Structure, EqualityWithoutEqualMember) {
    struct row {
        const char* name;
        any left_x, right_x, left_parent, right_parent;
        bool equal;
    };
    for (const row& r : {row{"same", num(1), num(1), num(1), num(1), true},
                         row{"differ", num(1), num(2), num(1), num(1), false},
                         row{"parents differ", num(1), num(1), num(1), num(2), true},
                         row{"both null", any(), any(), any(), any(), true},
                         row{"one null", num(1), any(), any(), any(), false},
                         row{"other null", any(), num(1), any(), any(), false}}) {
        domain_type l, rt;
        l.domain_add_var_local("x", r.left_x);
        l.domain_add_var_local("parent", r.left_parent);
        rt.domain_add_var_local("x", r.right_x);
        rt.domain_add_var_local("parent", r.right_parent);
        EXPECT_EQ(make_point(l) == make_point(rt), r.equal) << r.name;
    }
    // The left side's member names are looked up in the right scope, so a name missing there
    // raises an error instead of giving false.
    domain_type only;
    only.domain_add_var_local("x", num(1));
    domain_type none;
    EXPECT_EQ(error_text([&] { (void)(make_point(only) == make_point(none)); }),
              "Runtime Error: Use of undefined variable \"x\".");
}

TEST(Structure, EqualityThroughEqualMember) {
    int calls = 0;
    // The function returns this variable by reference capture, so assigning to it changes what the
    // next comparison is told without building new instances.
    any answer = any::make<bool>(false);
    domain_type proto;
    proto.domain_add_var_local("equal", fn([&](args_type& a) {
                                   ++calls;
                                   EXPECT_TRUE(st(a[0]).shadow && st(a[1]).shadow);
                                   return answer;
                               }));
    any p = make_point(proto), q = make_point(proto);
    // The two instances come from one prototype and would match member by member, so false can
    // only have come from the function.
    EXPECT_FALSE(p == q);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(p == p);  // the very same instance still asks "equal"
    EXPECT_EQ(calls, 2);
    answer = any::make<bool>(true);
    EXPECT_TRUE(p == q);
    // Another struct: unequal without asking.
    any other = any::make<structure>(type_id(typeid(structure), 2), "other", proto);
    EXPECT_FALSE(p == other);
    EXPECT_EQ(calls, 3);
    // "equal" has to answer with a boolean; a number is an error even when it is not zero. From
    // here on asking would throw, so the final true shows that comparing a shadow bypasses the
    // function. That lets an "equal" compare its own arguments without calling itself again.
    answer = num(1);
    EXPECT_EQ(error_text([&] { (void)(p == q); }), "Rondo Error:E0006");
    // A shadow compares member by member.
    EXPECT_TRUE(st(p).make_shadow() == q);
}

TEST(Structure, MemberAccess) {
    domain_type proto;
    proto.domain_add_var_local("x", num(3));
    any p = make_point(proto);
    // The identifiers are not const because a lookup stores the scope's identity in them. The
    // second read of x starts with that identity filled in and must give the same 3.
    qx::var_id x("x"), z("z");
    EXPECT_EQ(int_of(p.val<structure>().get_var(x)), 3);
    EXPECT_EQ(x.scope, st(p).scope->identity());
    EXPECT_EQ(int_of(p.val<structure>().get_var(x)), 3);
    EXPECT_EQ(error_text([&] { p.val<structure>().get_var(z); }),
              "Runtime Error: Struct \"point\" have no member called \"z\".");
}

// A missing "to_string" and one that cannot be called both give the default text, unlike
// "initialize" and "finalize", where a non-callable is an error. The result of a callable is
// itself turned into text, so a null comes out as "Null".
TEST(Structure, Text) {
    struct row {
        any to_string;
        const char* text;
    };
    for (const row& r : {row{any(), "[qx::structure_point]"}, row{num(1), "[qx::structure_point]"},
                         row{fn([](args_type& a) { return any::make<std::string>("P" + st(a[0]).name); }), "Ppoint"},
                         row{fn([](args_type&) { return any(); }), "Null"}}) {
        domain_type proto;
        // The row with a null binds no member at all, so it covers the missing case rather than a
        // member that is bound to null.
        if (r.to_string.has_value()) proto.domain_add_var_local("to_string", r.to_string);
        any p = make_point(proto);
        EXPECT_EQ(qx::to_string(p), r.text);
    }
    EXPECT_EQ(qx::type(make_point(domain_type())), "qx::structure");
}

TEST(TypeValue, MembersComeFromTheExtension) {
    qx::type_t plain{[] { return num(0); }, nullptr, type_id(typeid(qx::numeric), 0)};
    qx::var_id size("size");
    EXPECT_EQ(error_text([&] { plain.get_var(size); }), "Runtime Error: Type doesn't have extension field.");
    auto ext = std::make_shared<qx::name_space>();
    ext->scope->domain_add_var_local("size", num(4));
    // Same constructor and identity as the first type, with only the extension added, so the
    // different answer for "size" comes from the extension alone.
    qx::type_t with{plain.constructor, ext, plain.id};
    EXPECT_EQ(int_of(with.get_var(size)), 4);
    any t = any::make_protect<qx::type_t>(with);
    EXPECT_EQ(qx::type(t), "qx::type");
    EXPECT_EQ(qx::to_string(t), "[qx::type]");
}

TEST(TypeId, EqualityHashTextAndIsA) {
    const type_id num_t(typeid(qx::numeric), 0), str_t(typeid(std::string), 0);
    const type_id s3(typeid(structure), 3), s3b(typeid(structure), 3), s4(typeid(structure), 4);
    EXPECT_TRUE(s3 == s3b);
    EXPECT_FALSE(s3 == s4);
    EXPECT_TRUE(num_t == type_id(typeid(qx::numeric), 0));
    EXPECT_FALSE(num_t == str_t);
    // The left operand decides: a native left compares native types only.
    EXPECT_TRUE(type_id(typeid(structure), 0) == s4);

    any v3 = any::make<type_id>(s3), vnum = any::make<type_id>(num_t);
    EXPECT_EQ(qx::to_string(v3), "qx::structure_3");
    EXPECT_EQ(qx::to_string(vnum), "qx::numeric");
    EXPECT_EQ(qx::type(v3), "qx::type_id");
    // An identity of a struct type refuses to be hashed, while a native one hashes by its type:
    // equal types agree, and the number and string types differ.
    EXPECT_EQ(error_text([&] { v3.hash(); }), "Rondo Error:E000F");
    EXPECT_EQ(vnum.hash(), any::make<type_id>(num_t).hash());
    EXPECT_NE(vnum.hash(), any::make<type_id>(str_t).hash());
    EXPECT_TRUE(v3 == any::make<type_id>(s3b));

    // The map is static and shared by the whole process, so it is emptied before use and again at
    // the end to keep these made-up entries from other tests.
    type_id::inherit_map.clear();
    // The key is the ancestor's number and the set holds its descendants. With 3 leading to {4},
    // struct 4 is a 3, but 3 is not a 4.
    type_id::inherit_map[3].insert(4);
    EXPECT_TRUE(qx::is_a(s4, s3));
    EXPECT_FALSE(qx::is_a(s3, s4));
    EXPECT_TRUE(qx::is_a(s3, s3));    // the same object
    EXPECT_TRUE(qx::is_a(s3, s3b));   // two identities of one struct type
    EXPECT_FALSE(qx::is_a(s3, type_id(typeid(structure), 5)));
    EXPECT_TRUE(qx::is_a(num_t, type_id(typeid(qx::numeric), 0)));
    EXPECT_FALSE(qx::is_a(num_t, str_t));
    // Asking about struct 4 must not create an empty entry for it, as operator[] on the map would
    // do. A query has to leave the inheritance record unchanged.
    EXPECT_TRUE(type_id::inherit_map.find(4) == type_id::inherit_map.end());
    type_id::inherit_map.clear();
}

TEST(Invoke, CallablesAndBoundMethods) {
    // Joins its arguments with a comma after each, so one string shows both their number and their
    // order.
    any join = fn([](args_type& a) {
        std::string s;
        for (auto& v : a) s += qx::to_string(v) + ",";
        return any::make<std::string>(s);
    });
    EXPECT_EQ(qx::to_string(qx::invoke_callable_1(join, num(1))), "1,");
    EXPECT_EQ(qx::to_string(qx::invoke_callable_2(join, num(1), num(2))), "1,2,");
    // A bound method puts its object in front of the call's arguments: calling it with 1 passes 0
    // and 1, giving "0,1,".
    any bound = any::make<qx::object_method>(qx::object_method{num(0), join, false});
    EXPECT_EQ(qx::to_string(qx::invoke_callable_1(bound, num(1))), "0,1,");
    EXPECT_EQ(qx::to_string(qx::invoke_callable_2(bound, num(1), num(2))), "0,1,2,");
    for (any bad : {num(1), any(), any::make<qx::object_method>(qx::object_method{num(0), num(1), false})}) {
        const std::string text = error_text([&] { qx::invoke_callable_1(bad, num(1)); });
        EXPECT_TRUE(text == "Runtime Error: Invoke non-callable object." || text == "Rondo Error:E0006") << text;
    }
}

// The builder in a bare context: the parent expression names the global "P",
// and the body is one statement that runs the test's own code.
struct Builder : ::testing::Test {
    // Static because body_statement is built from just a context and a line and has no room for a
    // callback. An unset body makes the statement do nothing.
    static inline std::function<void(qx::domain_manager&)> body;

    // Must be declared before the references below, which are bound to its parts when the fixture
    // is constructed, in declaration order.
    qx_test::bare_context bare;
    std::shared_ptr<qx::context_type>& ctx = bare.ctx;
    qx::domain_manager& dm = bare.ctx->runtime->scopes;
    any parent;

    // A body statement that hands the scopes to the test.
    struct body_statement final : qx::statement_base {
        using statement_base::statement_base;
        qx::statement_types get_type() const noexcept override { return qx::statement_types::expression; }
        // The callback may bind any name, so the statement reports unknown bindings instead of a
        // list that the caller could rely on.
        void bindings(qx::binding_walk& walk) const override { walk.binds_unknown(); }
        void run_impl() override {
            if (body) body(qx::runtime_of(context).scopes);
        }
    };

    // These members are static and survive from test to test. Setting the count to 0 gives the
    // first builder of each test number 1, and the emptied maps keep old parent links from
    // attaching to reused numbers.
    void SetUp() override {
        body = nullptr;
        qx::struct_builder::mCount = 0;
        qx::struct_builder::mParentMap.clear();
        type_id::inherit_map.clear();
    }
    void TearDown() override {
        // The callback may refer to locals of the finished test, so it is dropped first. The
        // handles in "parent" and in the global scope follow, before the parse objects are
        // collected.
        body = nullptr;
        parent = any();
        dm.global().clear();
        qx::collect_parse_objects();
    }

    // The value the parent expression of derived structs gives.
    void set_parent(const any& p) {
        parent = p;
        // Some tests call this several times, so the binding has to accept a "P" that already
        // exists.
        dm.add_var_no_return("P", p, true);
    }

    qx::struct_builder make(const char* name, bool derived) {
        qx::struct_builder::tree t;
        // The parent is only a name at this point. It is evaluated by do_inherit and again on each
        // build, so set_parent may come after make, and a later change of "P" affects builders
        // that already exist.
        if (derived) t.push_root(new qx::token_id("P"));
        qx::struct_builder::body_type b;
        // The line number 1 given here is the one that shows up in the error text of the clashing
        // body below.
        b.push_back(new body_statement(ctx, 1));
        return qx::struct_builder(ctx, name, std::move(t), std::move(b));
    }
    static any type_of(const qx::struct_builder& b) {
        // The constructor is a copy of the builder that carries the same type id, so instances
        // made through the type value and through b directly belong to one struct.
        return any::make_protect<qx::type_t>(std::function<any()>(b), nullptr, b.mTypeId);
    }
};

TEST_F(Builder, BuildsInstancesFromTheBody) {
    auto a = make("A", false);
    EXPECT_EQ(a.mTypeId.id, 1u);
    EXPECT_EQ(make("B", false).mTypeId.id, 2u);
    int inits = 0;
    body = [&](qx::domain_manager& d) {
        d.add_var("m", num(1));
        // "initialize" comes from the body, not from a prototype, and is still found and run when
        // the instance is made, once for x and once for y.
        d.add_var("initialize", fn([&](args_type&) {
                      ++inits;
                      return any();
                  }));
    };
    any x = a(), y = a();
    EXPECT_EQ(inits, 2);
    EXPECT_EQ(st(x).name, "A");
    EXPECT_TRUE(st(x).id == a.mTypeId);
    EXPECT_NE(member(x, "m").content, member(y, "m").content);
    EXPECT_EQ(x.content->protect_level, 0);
    // The scope opened for the body has been closed again, which leaves the stack as it was before
    // the builds.
    EXPECT_EQ(dm.own_stack().size(), 1u);
    EXPECT_NO_THROW(a.do_inherit());  // no parent: nothing recorded
    EXPECT_TRUE(qx::struct_builder::mParentMap.empty());
}

TEST_F(Builder, DerivedInstancesShareTheirParentsMembers) {
    auto a = make("A", false);
    auto b = make("B", true);
    set_parent(type_of(a));
    body = [](qx::domain_manager& d) {
        // One callback serves both structs. "parent" is bound before a derived body runs, so its
        // absence means that A is being built, and its presence means B.
        if (!d.innermost().contains("parent")) d.add_var("m", num(1));
        else d.add_var("own", num(2));
    };
    b.do_inherit();
    EXPECT_TRUE(type_id::inherit_map[a.mTypeId.id].contains(b.mTypeId.id));
    EXPECT_EQ(qx::struct_builder::mParentMap[b.mTypeId.id], a.mTypeId.id);

    any x = b();
    const any& p = member(x, "parent");
    ASSERT_TRUE(p.is<structure>());
    EXPECT_EQ(p.content->protect_level, 1);
    EXPECT_EQ(st(p).name, "A");
    // The derived scope holds the parent's record itself, so the inherited m is one value seen
    // from both instances.
    EXPECT_EQ(member(x, "m").content, member(p, "m").content);
    EXPECT_EQ(int_of(member(x, "own")), 2);
    EXPECT_EQ(dm.own_stack().size(), 1u);

    // A body definition of an inherited name clashes, positioned at the body statement.
    body = [](qx::domain_manager& d) { d.add_var("m", num(1)); };
    // The same callback runs twice: it binds m without trouble while A is built, then fails for B,
    // which already has m by inheritance.
    EXPECT_EQ(error_text([&] { b(); }),
              "File \"<Unknown>\", line 1: Runtime Error: Target domain exist variable \"m\".\n>\t\n");
    // The throw left the middle of a body, so this checks that the scope is closed on the error
    // path as well.
    EXPECT_EQ(dm.own_stack().size(), 1u);
}

TEST_F(Builder, InheritanceChainsAndLoops) {
    auto a = make("A", false), b = make("B", true), c = make("C", true);
    // "P" is evaluated anew by every do_inherit, so it is pointed at A for B and then at B for C.
    set_parent(type_of(a));
    b.do_inherit();
    set_parent(type_of(b));
    c.do_inherit();
    const auto A = a.mTypeId.id, B = b.mTypeId.id, C = c.mTypeId.id;
    // C is recorded under both B and A, because do_inherit follows the parent links upwards. The
    // parent map keeps just the direct link, so from C it gives B.
    EXPECT_TRUE(type_id::inherit_map[A].contains(B) && type_id::inherit_map[A].contains(C));
    EXPECT_TRUE(type_id::inherit_map[B].contains(C));
    EXPECT_FALSE(type_id::inherit_map[C].contains(A));
    EXPECT_EQ(qx::struct_builder::mParentMap[C], B);
    EXPECT_EQ(qx::struct_builder::mParentMap[B], A);

    // Parents are evaluated at run time, so the parent chain may loop; recording stops.
    qx::struct_builder::mParentMap[A] = C;
    // With A linked to C, the upward walk from B meets A, C and then B again. It has to notice the
    // repeat and end, having recorded D under A on the way.
    auto d = make("D", true);
    set_parent(type_of(b));
    d.do_inherit();
    EXPECT_TRUE(type_id::inherit_map[A].contains(d.mTypeId.id));
}

TEST_F(Builder, Failures) {
    auto b = make("B", true);
    struct row {
        const char* name;
        any parent;
        const char* inherit_error;  // from do_inherit
        const char* build_error;    // from building an instance
    };
    // A genuine type value that names a native type, so it passes the first check and fails the
    // second one, for a struct.
    auto builtin = any::make_protect<qx::type_t>(std::function<any()>([] { return num(0); }), nullptr,
                                                 type_id(typeid(qx::numeric), 0));
    // A struct type as far as its id tells, so do_inherit accepts it. The trouble appears only
    // when a build makes the parent and gets a constant instance.
    auto constant_parent = any::make_protect<qx::type_t>(
        std::function<any()>([] { return any::make_constant<structure>(point_id, "point", domain_type()); }),
        nullptr, type_id(typeid(structure), 99));
    for (const row& r : {
             row{"not a type", num(1), "Runtime Error: Target is not a type.", "Runtime Error: Target is not a type."},
             row{"built-in", builtin, "Runtime Error: Target is not a struct.", "Runtime Error: Target is not a struct."},
             row{"itself", type_of(b), "Runtime Error: Can not inherit itself.", "Runtime Error: Can not inherit itself."},
             row{"constant parent", constant_parent, "", "Rondo Error:E000G"},
         }) {
        // The first three errors appear both when inheriting and when building, since the parent
        // expression is evaluated again each time and may give another value by then.
        set_parent(r.parent);
        EXPECT_EQ(error_text([&] { b.do_inherit(); }), r.inherit_error) << r.name;
        EXPECT_EQ(error_text([&] { b(); }), r.build_error) << r.name;
        // Each failed build, whether it stops at the parent's type or after the parent was made,
        // must leave no scope open for the next row.
        EXPECT_EQ(dm.own_stack().size(), 1u) << r.name;
    }
    // A context already taken down has no evaluator.
    qx::struct_builder orphan(std::make_shared<qx::context_type>(), "O", {}, {});
    EXPECT_EQ(error_text([&] { orphan(); }), "Internal Error: Null pointer accessed.");
}

}  // namespace

}  // namespace structure_test
