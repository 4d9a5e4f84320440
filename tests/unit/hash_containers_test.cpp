// The hash map, hash set and pair tables: their names and kinds, what the members
// share and what they copy, and the errors they report. Members are called
// through their tables, as member access and the type values reach them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "quenscript/cni.h"
#include "quenscript/helpers.h"
#include "quenscript/member_tables.h"
#include "quenscript/text_equal.h"
#include "quenscript/value.h"
#include "runtime/name_space.h"
#include "type_ext/hash/hash_map.h"
#include "type_ext/registry.h"

namespace hash_containers_test {

namespace {

using namespace qx;
using ns_ptr = std::shared_ptr<name_space>;

// Runs init_extensions before every lookup, so a test can ask for a member without preparing the
// tables first. The function is therefore called many times in one process and has to tolerate
// that.
const any& entry(const ns_ptr& ns, std::string_view name) {
    qx_impl::init_extensions();
    return ns->scope->get_var(name);
}

// Copying a handle into args shares its record instead of copying the value, which is why an
// insert made through this call is visible afterwards in the caller's own map or set.
any call(const ns_ptr& ns, std::string_view name, args_type args) {
    return entry(ns, name).const_val<callable>().func(args);
}

// The text of the error the call raises, or "no error".
std::string error_of(const ns_ptr& ns, std::string_view name, args_type args) {
    // Two handlers are needed because a lang_error carries its text in a message field; the prefix
    // also lets a test tell it from a std::exception. An exception of any other kind passes
    // through and fails the calling test.
    try {
        call(ns, name, std::move(args));
    } catch (const std::exception& e) {
        return e.what();
    } catch (const lang_error& e) {
        return "script exception: " + e.message;
    }
    return "no error";
}

any num(std::int64_t n) { return any::make<numeric>(n); }
any str(const char* s) { return any::make<std::string>(s); }
any new_map() { return any::make<hash_map_type>(); }
any new_set() { return any::make<hash_set_type>(); }

// Fills the map through the insert member, not the native container, so the stored records are the
// ones insert produces, and a key listed twice would end with its last value.
any map_of(std::initializer_list<std::pair<any, any>> entries) {
    any m = new_map();
    for (const auto& [k, v] : entries) call(qx_impl::hash_map_ext, "insert", {m, k, v});
    return m;
}

// Also goes through the member, so an element equal to an earlier one is skipped and the result
// can be smaller than the list.
any set_of(std::initializer_list<any> elements) {
    any s = new_set();
    for (const any& e : elements) call(qx_impl::hash_set_ext, "insert", {s, e});
    return s;
}

// Whatever is not a hash map is sent to the set table, so a container of a third type ends in that
// member's argument error. The numeric result becomes a std::size_t so that it compares with
// unsigned literals without a sign mismatch.
std::size_t size_of(const any& container) {
    return static_cast<std::size_t>(
        call(container.is<hash_map_type>() ? qx_impl::hash_map_ext : qx_impl::hash_set_ext, "size", {container})
            .const_val<numeric>()
            .as_integer());
}

// --- registration ------------------------------------------------------------

TEST(HashTables, HoldTheirNamesInOrderWithTheirKinds) {
    using entry_list = std::vector<std::pair<std::string, callable::types>>;
    constexpr auto F = callable::foldable, P = callable::property, R = callable::regular_only;
    // The expected names are in registration order, and that order is part of the test: adding a
    // member in the middle of a table means adding it at the same place here. The rows hold
    // addresses of the table handles because they are built before init_extensions runs, and the
    // handles are read in the loop after it.
    const std::pair<const ns_ptr*, entry_list> tables[] = {
        {&qx_impl::hash_map_ext,
         {{"empty", F}, {"size", P}, {"clear", F}, {"insert", F}, {"erase", F}, {"at", F}, {"exist", F},
          {"keys", F}, {"values", F}}},
        {&qx_impl::hash_set_ext,
         {{"empty", F}, {"size", P}, {"clear", F}, {"insert", F}, {"erase", F}, {"exist", F}, {"intersect", R},
          {"merge", R}, {"subtract", R}}},
        {&qx_impl::pair_ext, {{"first", P}, {"key", P}, {"second", P}, {"value", P}}},
    };
    qx_impl::init_extensions();
    for (const auto& [ns, expected] : tables) {
        // Slots are numbered in the order names are added.
        std::vector<std::pair<std::uint64_t, std::string>> by_slot;
        // The slot goes first because std::pair compares its first part first. After the sort,
        // position i holds the i-th name added, whatever order entries() walks in.
        for (const auto& [name, slot] : (*ns)->scope->entries()) by_slot.emplace_back(slot, name);
        std::sort(by_slot.begin(), by_slot.end());
        // Stops the test on a size mismatch, since the loop below indexes by_slot with positions
        // taken from the expected list.
        ASSERT_EQ(by_slot.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(by_slot[i].second, expected[i].first);
            const any& v = entry(*ns, expected[i].first);
            // Level 1 marks the member's record as protected. The same level on a stored value
            // makes insert refuse to overwrite it, as RefusedInsertLeavesTheStoredValue shows.
            EXPECT_EQ(v.content->protect_level, 1) << expected[i].first;
            EXPECT_EQ(v.const_val<callable>().kind, expected[i].second) << expected[i].first;
        }
    }
}

// --- hash maps -----------------------------------------------------------------

TEST(HashMapMembers, InsertOfAPresentKeyChangesTheStoredRecord) {
    any m = map_of({{str("a"), num(1)}});
    // This handle shares the stored record, so it shows how insert replaces a value. If insert put
    // a new record in the slot, held would still read 1 after the next insert; it has to read 2.
    const any held = call(qx_impl::hash_map_ext, "at", {m, str("a")});
    // The address of the stored key's record, kept to show that the second insert leaves it in
    // place and does not swap in its own key, which is equal but lives in another record.
    const any::proxy* key_record = m.const_val<hash_map_type>().begin()->first.content;
    call(qx_impl::hash_map_ext, "insert", {m, str("a"), num(2)});
    EXPECT_EQ(size_of(m), 1u);
    EXPECT_EQ(held.to_string(), "2");
    EXPECT_EQ(call(qx_impl::hash_map_ext, "at", {m, str("a")}).content, held.content);
    EXPECT_EQ(m.const_val<hash_map_type>().begin()->first.content, key_record);
}

TEST(HashMapMembers, StoresCopiesAndSharesThroughAt) {
    any m = new_map();
    any key = str("k");
    any value = any::make<array_type>(array_type{num(1)});
    call(qx_impl::hash_map_ext, "insert", {m, key, value});
    // A reference into a flat hash map lasts until the table rehashes, so it is used up before the
    // next insert below.
    const auto& stored = *m.const_val<hash_map_type>().begin();
    EXPECT_NE(stored.first.content, key.content);
    EXPECT_NE(stored.second.content, value.content);
    EXPECT_EQ(call(qx_impl::hash_map_ext, "at", {m, key}).content, stored.second.content);

    // A temporary is taken as it is, not copied again.
    any temporary = qx::move(any::make<array_type>());
    // The temporary mark sits on the record, not on the handle, so it survives the copy of the
    // handle into the argument list and insert can still see it.
    call(qx_impl::hash_map_ext, "insert", {m, str("t"), temporary});
    EXPECT_EQ(call(qx_impl::hash_map_ext, "at", {m, str("t")}).content, temporary.content);
    // The mark has to be cleared once the record is stored. A stored value still marked as
    // temporary would make the next insert on its key fail with E000J.
    EXPECT_FALSE(temporary.content->is_rvalue);

    // Both arrays hold copies: each element is compared by record with every key and every value
    // of the map, so a script that changes the returned array cannot reach into the table. The two
    // entries are "k" and "t".
    for (const char* member : {"keys", "values"}) {
        const any out = call(qx_impl::hash_map_ext, member, {m});
        ASSERT_EQ(out.const_val<array_type>().size(), 2u) << member;
        for (const any& e : out.const_val<array_type>())
            for (const auto& [k, v] : m.const_val<hash_map_type>())
                EXPECT_TRUE(e.content != k.content && e.content != v.content) << member;
    }
}

TEST(HashMapMembers, KeysAndValuesShareOneOrder) {
    any m = new_map();
    // Each value is seven times its key, so a pairing can be checked without knowing the walk
    // order: key 3 must stand at the same index as value 21.
    for (std::int64_t i = 0; i < 50; ++i) call(qx_impl::hash_map_ext, "insert", {m, num(i), num(i * 7)});
    // The array is copied out because the handle returned by call is a temporary that ends with
    // this statement; a reference into it would dangle.
    const array_type keys = call(qx_impl::hash_map_ext, "keys", {m}).const_val<array_type>();
    const array_type values = call(qx_impl::hash_map_ext, "values", {m}).const_val<array_type>();
    ASSERT_EQ(keys.size(), 50u);
    ASSERT_EQ(values.size(), 50u);
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(keys[i].const_val<numeric>().as_integer() * 7, values[i].const_val<numeric>().as_integer());
}

// An empty value hashes to 0 like an ordinary key, so one map can hold it as a key and, under
// another key, as a value.
TEST(HashMapMembers, TheEmptyValueIsAKeyAndAValue) {
    any m = map_of({{any(), str("for nothing")}, {str("nothing"), any()}});
    EXPECT_EQ(size_of(m), 2u);
    EXPECT_EQ(call(qx_impl::hash_map_ext, "at", {m, any()}).to_string(), "for nothing");
    // A stored empty value comes back as an empty result, while an absent key raises an error. The
    // two cases stay distinguishable, and exist confirms that the key is there.
    EXPECT_FALSE(call(qx_impl::hash_map_ext, "at", {m, str("nothing")}).has_value());
    EXPECT_TRUE(call(qx_impl::hash_map_ext, "exist", {m, str("nothing")}).const_val<bool>());

    // Replacing the empty value and then storing it again.
    call(qx_impl::hash_map_ext, "insert", {m, str("nothing"), num(3)});
    EXPECT_EQ(call(qx_impl::hash_map_ext, "at", {m, str("nothing")}).to_string(), "3");
    // Covers the way back: a slot that held a number must accept the empty value again and keep
    // its key.
    call(qx_impl::hash_map_ext, "insert", {m, str("nothing"), any()});
    EXPECT_FALSE(call(qx_impl::hash_map_ext, "at", {m, str("nothing")}).has_value());
    call(qx_impl::hash_map_ext, "erase", {m, any()});
    EXPECT_FALSE(call(qx_impl::hash_map_ext, "exist", {m, any()}).const_val<bool>());
}

TEST(HashMapMembers, RefusedInsertLeavesTheStoredValue) {
    any m = map_of({{str("a"), num(1)}});
    const any held = call(qx_impl::hash_map_ext, "at", {m, str("a")});
    // The handle is const but the record it points to is not, so the stored value can be marked
    // from outside the map. Insert writes into the existing record and must check that mark first.
    held.content->is_rvalue = true;
    EXPECT_EQ(error_of(qx_impl::hash_map_ext, "insert", {m, str("a"), num(2)}), "Rondo Error:E000J");
    // The first mark is taken off before the second is set, so each refusal has a single cause.
    held.content->is_rvalue = false;
    held.content->protect_level = 1;
    EXPECT_EQ(error_of(qx_impl::hash_map_ext, "insert", {m, str("a"), num(2)}), "Rondo Error:E000J");
    // Neither refused insert may leave a trace: the old value is still readable through the shared
    // record and the map has not grown.
    EXPECT_EQ(held.to_string(), "1");
    EXPECT_EQ(size_of(m), 1u);
}

TEST(HashMapMembers, InsertOrAssignAsTheArrayConversionsUseIt) {
    hash_map_type m;
    // A named handle, kept to show that overwriting the slot does not write through to the value
    // that first filled it: the map must read "y" while v still reads "x".
    const any v = str("x");
    qx_impl::insert_or_assign(m, num(0), v);
    qx_impl::insert_or_assign(m, num(0), str("y"));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m.begin()->second.to_string(), "y");
    EXPECT_EQ(v.to_string(), "x");
}

// exist then at of one key, with the map, the key or its text changed between
// the two: at answers what a full probe of the map finds at that moment.
TEST(HashMapMembers, AtAfterExistAnswersAsAFullProbe) {
    const ns_ptr& M = qx_impl::hash_map_ext;
    const char* const missing = "phmap at(): lookup non-existent key";
    // A case runs as key, exist, between, at_key, at. Functions build the parts, so each case gets
    // fresh records and one that edits its key or map cannot disturb the next. Without at_key, at
    // is given the same handle that exist saw.
    struct probe_case {
        const char* name;
        std::function<any()> key;                             // the key exist is given
        std::function<any(any& m, any& key)> between;         // returns the map at probes
        std::function<any(const any& key)> at_key = nullptr;  // another key for at
    };
    auto same_map = [](any& m, any&) { return m; };
    const std::vector<probe_case> cases = {
        {"text present", [] { return str("w1"); }, same_map},
        {"text absent", [] { return str("nope"); }, same_map},
        {"long text", [] { return str("a longer key than any short text"); }, same_map},
        {"number", [] { return num(7); }, same_map},
        {"float", [] { return any::make<numeric>(2.5L); }, same_map},
        {"float equal to a whole number", [] { return any::make<numeric>(7.0L); }, same_map},
        {"boolean", [] { return any::make<bool>(true); }, same_map},
        {"empty value", [] { return any(); }, same_map},
        {"constant text", [] { return any::make_constant<std::string>("w2"); }, same_map},
        {"temporary text", [] { return qx::move(str("w2")); }, same_map},
        {"equal text in another record", [] { return str("w1"); }, same_map,
         [](const any&) { return str("w1"); }},
        {"other key for at", [] { return str("w1"); }, same_map, [](const any&) { return str("w2"); }},
        {"text shared by a second handle", [] { return str("w1"); }, same_map,
         [](const any& k) { return k; }},
        {"text changed in place to a present one",
         [] { return str("w1"); },
         [](any& m, any& k) {
             // Writes into the record that exist has just seen, so the handle and its address are
             // unchanged while the text is new. Any answer tied to the address alone would give
             // the value 1 of "w1" instead of the 2 of "w2". The map is untouched, as it stores a
             // copy of the key.
             k.val<std::string>() = "w2";
             return m;
         }},
        {"text changed in place to an absent one",
         [] { return str("w1"); },
         [](any& m, any& k) {
             // The same in-place change towards a text the map lacks: at must now raise the
             // missing-key error although exist answered true.
             k.val<std::string>() = "gone";
             return m;
         }},
        {"key rebound to another text",
         [] { return str("w1"); },
         [](any& m, any& k) {
             // Assignment points the handle at another record. The key is passed here by reference
             // and read again afterwards, so at receives "w2".
             k = str("w2");
             return m;
         }},
        {"key erased",
         [] { return str("w1"); },
         [M](any& m, any& k) {
             call(M, "erase", {m, k});
             return m;
         }},
        {"key erased and stored again",
         [] { return str("w1"); },
         [M](any& m, any& k) {
             // The key is present before and after, but its entry is a new one with the value 42,
             // so at has to return the new record and not the erased one.
             call(M, "erase", {m, k});
             call(M, "insert", {m, str("w1"), num(42)});
             return m;
         }},
        {"absent key stored",
         [] { return str("nope"); },
         [M](any& m, any& k) {
             // Here exist answered false, and an earlier "absent" must not outlive the insert that
             // adds the key.
             call(M, "insert", {m, k, num(5)});
             return m;
         }},
        {"table grown and moved",
         [] { return str("w1"); },
         [M](any& m, any&) {
             // Adding 300 entries to a map of seven makes the flat table grow and move its slots,
             // so a position found before is no longer valid. The texts "n0" to "n299" clash with
             // no key already stored.
             for (std::int64_t i = 0; i < 300; ++i) call(M, "insert", {m, str(("n" + std::to_string(i)).c_str()), num(i)});
             return m;
         }},
        {"table cleared",
         [] { return str("w1"); },
         [M](any& m, any&) {
             call(M, "clear", {m});
             return m;
         }},
        {"at on a copy",
         [] { return str("w1"); },
         [](any& m, any&) { return qx::copy(m); }},
        {"at on a copy without the key",
         [] { return str("w1"); },
         [M](any& m, any& k) {
             // The key is erased from the copy while the original still holds it, so the answer
             // must depend on the map given to at and not on the one given to exist.
             any c = qx::copy(m);
             call(M, "erase", {c, k});
             return c;
         }},
        {"at on a linked map", [] { return str("w1"); }, [](any& m, any&) { return any(m); }},
        {"at on another map holding the key elsewhere",
         [] { return str("w1"); },
         [M](any&, any& k) {
             // This map holds the same key with the value 99, and the forty numbers stored first
             // give the table another size and layout. Returning the record from the first map,
             // with its value 1, would be wrong.
             any other = new_map();
             for (std::int64_t i = 0; i < 40; ++i) call(M, "insert", {other, num(i), num(i)});
             call(M, "insert", {other, k, num(99)});
             return other;
         }},
    };
    for (const probe_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for every case, since several cases erase, clear or grow it. It holds the number
        // 7 but not the float 7.0, which is equal to it yet hashed as a float, so the table's own
        // find decides whether that key counts as present.
        any m = map_of({{str("w1"), num(1)},
                        {str("w2"), num(2)},
                        {str("a longer key than any short text"), num(3)},
                        {num(7), num(4)},
                        {any::make<numeric>(2.5L), num(5)},
                        {any::make<bool>(true), num(6)},
                        {any(), num(7)}});
        any key = c.key();
        const bool present = call(M, "exist", {m, key}).const_val<bool>();
        EXPECT_EQ(present, m.const_val<hash_map_type>().contains(key));
        // The handle has to outlive the reference and iterator taken from it below: in the case
        // with another map, it is the one thing keeping that map alive.
        const any target = c.between(m, key);
        const any at_key = c.at_key ? c.at_key(key) : key;
        // The reference: the map's own full probe.
        const hash_map_type& table = target.const_val<hash_map_type>();
        // The iterator is taken before at is called and read after it, so the test relies on at
        // leaving the table's layout alone.
        const auto it = table.find(at_key);
        if (it == table.end()) {
            EXPECT_EQ(error_of(M, "at", {target, at_key}), missing);
        } else {
            // Asked through error_of first, so that an unexpected error is reported with its text;
            // the plain call on the next line would throw out of the test.
            ASSERT_EQ(error_of(M, "at", {target, at_key}), "no error");
            EXPECT_EQ(call(M, "at", {target, at_key}).content, it->second.content);
        }
    }
}

// A stored key shares its record with the pairs a walk of the map gives, so a
// script may change its text in place. Whatever the table's own probe then
// finds, exist and at must find the same.
TEST(HashMapMembers, AStoredKeyChangedInPlaceIsFoundAsTheTableFindsIt) {
    const ns_ptr& M = qx_impl::hash_map_ext;
    const char* const missing = "phmap at(): lookup non-existent key";
    // The new texts are one byte longer than "w2", the same as before, well past a short text, and
    // empty. The entry stays in the slot chosen by the hash of "w1", so after a real change its
    // text and its position disagree.
    for (const char* changed : {"w2x", "w1", "a text longer than a short one", ""}) {
        SCOPED_TRACE(changed);
        any m = map_of({{str("w1"), num(1)}, {str("w2"), num(2)}, {num(7), num(3)}});
        for (std::int64_t i = 0; i < 20; ++i) call(M, "insert", {m, num(100 + i), num(i)});
        const hash_map_type& table = m.const_val<hash_map_type>();
        any stored;
        // Copying the handle shares the key's record, so the write below changes the key inside
        // the table and not a copy. The assertion after the loop makes sure the entry was found.
        for (const auto& [k, v] : table)
            if (k.is<std::string>() && k.const_val<std::string>() == "w1") stored = k;
        ASSERT_TRUE(stored.content);
        // As a walk's pair lets a script write it.
        stored.val<std::string>() = changed;
        // Three entries from the list and twenty numbered 100 to 119; the in-place change must not
        // alter the count.
        EXPECT_EQ(size_of(m), 23u);
        // Asks for the old text, the new text and a key nobody touched. No result is spelled out
        // for the first two, since the table's own find sets the expectation.
        for (const char* probe : {"w1", changed, "w2"}) {
            SCOPED_TRACE(probe);
            const any k = str(probe);
            const auto it = table.find(k);
            EXPECT_EQ(call(M, "exist", {m, k}).const_val<bool>(), it != table.end());
            if (it == table.end()) {
                EXPECT_EQ(error_of(M, "at", {m, k}), missing);
            } else {
                EXPECT_EQ(call(M, "at", {m, k}).content, it->second.content);
            }
        }
        // The changed entry must not disturb its neighbours: "w2" still gives 2.
        EXPECT_EQ(call(M, "at", {m, str("w2")}).const_val<numeric>().value.i, 2);
        // A walk must still give the changed entry exactly once, recognised by its record because
        // its text may now be anything.
        std::size_t seen = 0;
        for (const auto& [k, v] : table)
            if (k.content == stored.content) ++seen;
        EXPECT_EQ(seen, 1u);
    }
}

// Text keys of every length up to past the short compare's reach, each stored
// beside texts of its length that differ from it in one byte only: exist and
// at (the probe that compares texts in place) find what the table's own probe
// (the holders' compare) finds, and the short compare agrees with ==.
TEST(HashMapMembers, TextKeysDifferingInOneByteAreToldApart) {
    const ns_ptr& M = qx_impl::hash_map_ext;
    const char* const missing = "phmap at(): lookup non-existent key";
    for (std::size_t n = 0; n <= 24; ++n) {
        SCOPED_TRACE(n);
        std::string base;
        // With at most 24 letters the base runs from 'a' to 'x' and never contains '#', so each
        // changed text differs from it at exactly one place. For n = 3 the base is "abc" and the
        // others are "#bc", "a#c" and "ab#".
        for (std::size_t i = 0; i < n; ++i) base += static_cast<char>('a' + i % 26);
        std::vector<std::string> near;  // base with byte i changed, for each i
        for (std::size_t i = 0; i < n; ++i) {
            near.push_back(base);
            near.back()[i] = '#';
        }
        for (const std::string& a : near) {
            EXPECT_FALSE(qx_impl::texts_equal(a, base)) << a;
            EXPECT_FALSE(qx_impl::texts_equal(base, a)) << a;
        }
        // The copy has its own buffer, so a true answer cannot come from comparing addresses.
        EXPECT_TRUE(qx_impl::texts_equal(base, std::string(base)));
        // The shorter text covers unequal lengths. For n = 0 there is nothing to cut off, and
        // substr(1) on an empty string would throw.
        if (n > 0) {
            EXPECT_FALSE(qx_impl::texts_equal(base, base.substr(1)));
        }

        // The map holds the changed texts only, then the base text too.
        any m = new_map();
        for (std::size_t i = 0; i < near.size(); ++i) call(M, "insert", {m, str(near[i].c_str()), num(i)});
        // The order matters because both rounds use one map: the base text is absent in the first
        // and added in the second. Its value -1 cannot be mistaken for an index of a changed text.
        for (bool stored : {false, true}) {
            SCOPED_TRACE(stored);
            if (stored) call(M, "insert", {m, str(base.c_str()), num(-1)});
            const hash_map_type& table = m.const_val<hash_map_type>();
            // A plain, a constant and a temporary key with the same text must give the same
            // answer, as the marks on a record are no part of the key.
            for (const any& k : {str(base.c_str()), any::make_constant<std::string>(base), qx::move(str(base.c_str()))}) {
                const auto it = table.find(k);
                EXPECT_EQ(it != table.end(), stored);
                EXPECT_EQ(call(M, "exist", {m, k}).const_val<bool>(), it != table.end());
                if (it == table.end()) {
                    EXPECT_EQ(error_of(M, "at", {m, k}), missing);
                } else {
                    EXPECT_EQ(call(M, "at", {m, k}).content, it->second.content);
                }
            }
            // Runs in both rounds, so adding the base text may not hide any of its near twins;
            // each must still give its own index.
            for (std::size_t i = 0; i < near.size(); ++i) {
                const any k = str(near[i].c_str());
                ASSERT_TRUE(call(M, "exist", {m, k}).const_val<bool>());
                EXPECT_EQ(call(M, "at", {m, k}).const_val<numeric>().value.i, static_cast<std::int64_t>(i));
            }
        }
    }
}

// --- errors --------------------------------------------------------------------

TEST(HashContainerErrors, ReportTheirTexts) {
    const any constant_map = any::make_constant<hash_map_type>();
    const any constant_set = any::make_constant<hash_set_type>();
    const any unhashable = any::make<array_type>();
    const ns_ptr& M = qx_impl::hash_map_ext;
    const ns_ptr& S = qx_impl::hash_set_ext;
    // The argument counts in the expected texts include the container itself: insert with a map
    // and a key is "Expected 3, provided 2". Arrays and null pointers serve as keys without a
    // hash, which yield E000F even on an empty container.
    const struct {
        const ns_ptr& ns;
        const char* member;
        args_type args;
        const char* error;
    } cases[] = {
        {M, "at", {map_of({{num(1), num(1)}}), num(2)}, "phmap at(): lookup non-existent key"},
        {M, "at", {new_map(), any()}, "phmap at(): lookup non-existent key"},
        {M, "insert", {new_map(), unhashable, num(1)}, "Rondo Error:E000F"},
        {M, "exist", {new_map(), unhashable}, "Rondo Error:E000F"},
        {M, "insert", {new_map(), make_null_pointer(), num(1)}, "Rondo Error:E000F"},
        {S, "insert", {new_set(), unhashable}, "Rondo Error:E000F"},
        {S, "erase", {new_set(), unhashable}, "Rondo Error:E000F"},
        {M, "insert", {new_map(), num(1)}, "Runtime Error: Wrong size of the arguments. Expected 3, provided 2"},
        {S, "merge", {new_set()}, "Runtime Error: Wrong size of the arguments. Expected 2, provided 1"},
        // Changing members, at and exist refuse a constant; reading members do not.
        {M, "clear", {constant_map}, "Rondo Error:E000K"},
        {M, "insert", {constant_map, num(1), num(1)}, "Rondo Error:E000K"},
        {M, "erase", {constant_map, num(1)}, "Rondo Error:E000K"},
        {M, "at", {constant_map, num(1)}, "Rondo Error:E000K"},
        {M, "exist", {constant_map, num(1)}, "Rondo Error:E000K"},
        {M, "empty", {constant_map}, "no error"},
        {M, "size", {constant_map}, "no error"},
        {M, "keys", {constant_map}, "no error"},
        {M, "values", {constant_map}, "no error"},
        {S, "clear", {constant_set}, "Rondo Error:E000K"},
        {S, "insert", {constant_set, num(1)}, "Rondo Error:E000K"},
        {S, "erase", {constant_set, num(1)}, "Rondo Error:E000K"},
        {S, "exist", {constant_set, num(1)}, "Rondo Error:E000K"},
        {S, "empty", {constant_set}, "no error"},
        {S, "size", {constant_set}, "no error"},
        {S, "merge", {constant_set, constant_set}, "no error"},
    };
    // The constant containers are empty, so the E000K rows also fix which error wins: at on the
    // constant map reports the constant and not the missing key.
    for (const auto& c : cases) EXPECT_EQ(error_of(c.ns, c.member, c.args), c.error) << c.member;
}

TEST(HashContainerErrors, AMemberOnTheWrongTypeNamesBoth) {
    const any list = any::make<list_type>();
    // Positions count from 1 with the container as the first argument. When both operands of
    // intersect are lists, the error names position 2.
    const struct {
        const ns_ptr& ns;
        const char* member;
        args_type args;
        const char* position;
        const char* expected;
        const char* provided;
    } cases[] = {
        {qx_impl::hash_map_ext, "size", {new_set()}, "1", "flat_hash_map<qx_impl::any", "qx::hash_set"},
        {qx_impl::hash_map_ext, "at", {list, num(1)}, "1", "flat_hash_map<qx_impl::any", "qx::list"},
        {qx_impl::hash_map_ext, "insert", {any(), num(1), num(1)}, "1", "flat_hash_map<qx_impl::any", "void"},
        {qx_impl::hash_set_ext, "exist", {new_map(), num(1)}, "1", "flat_hash_set<qx_impl::any", "qx::hash_map"},
        {qx_impl::hash_set_ext, "merge", {new_set(), list}, "2", "flat_hash_set<qx_impl::any", "qx::list"},
        {qx_impl::hash_set_ext, "intersect", {list, list}, "2", "flat_hash_set<qx_impl::any", "qx::list"},
        {qx_impl::pair_ext, "first", {new_map()}, "1", "std::pair<qx_impl::any, qx_impl::any>", "qx::hash_map"},
    };
    for (const auto& c : cases) {
        // The text is checked in three parts because the expected type is a long template name; a
        // telling piece of it is enough, while the beginning and the provided type must match
        // exactly.
        const std::string text = error_of(c.ns, c.member, c.args);
        EXPECT_TRUE(text.starts_with(std::string("Runtime Error: Invalid Argument. At ") + c.position + ". Expected "))
            << text;
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        EXPECT_TRUE(text.ends_with(std::string(", provided ") + c.provided)) << text;
    }
}

// --- hash sets -----------------------------------------------------------------

TEST(HashSetMembers, InsertCopiesAndSkipsEqualElements) {
    any s = new_set();
    const any e = str("e");
    call(qx_impl::hash_set_ext, "insert", {s, e});
    call(qx_impl::hash_set_ext, "insert", {s, str("e")});
    call(qx_impl::hash_set_ext, "insert", {s, any()});
    // Three inserts leave two elements, "e" and the empty value, since the second "e" is equal to
    // one already stored.
    EXPECT_EQ(size_of(s), 2u);
    EXPECT_TRUE(call(qx_impl::hash_set_ext, "exist", {s, any()}).const_val<bool>());
    for (const any& stored : s.const_val<hash_set_type>()) EXPECT_NE(stored.content, e.content);
    // Clear gives back an empty value, which prints as "null".
    EXPECT_EQ(call(qx_impl::hash_set_ext, "clear", {s}).to_string(), "null");
    EXPECT_TRUE(call(qx_impl::hash_set_ext, "empty", {s}).const_val<bool>());
}

TEST(HashSetMembers, OperationsShareTheOperandsElements) {
    // The number 2 is in both sets but in two separate records, which makes it possible to see
    // whose record an operation keeps.
    any a = set_of({num(1), num(2)});
    any b = set_of({num(2), num(3)});
    const struct {
        const char* op;
        std::vector<std::int64_t> expected;
    } cases[] = {{"merge", {1, 2, 3}}, {"intersect", {2}}, {"subtract", {1}}};
    for (const auto& c : cases) {
        const any r = call(qx_impl::hash_set_ext, c.op, {a, b});
        std::vector<std::int64_t> got;
        for (const any& e : r.const_val<hash_set_type>()) {
            got.push_back(e.const_val<numeric>().as_integer());
            // An element found in both operands must come from the first. In the merge, 2 has to
            // be the record of a, while 3 can come from b alone.
            const hash_set_type& from = a.const_val<hash_set_type>().contains(e) ? a.const_val<hash_set_type>()
                                                                                 : b.const_val<hash_set_type>();
            EXPECT_EQ(from.find(e)->content, e.content) << c.op;
        }
        // A hash set has no fixed walk order, so the numbers are sorted before they are compared.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.expected) << c.op;
    }
    // The operations build a new set, and both operands keep their two elements.
    EXPECT_EQ(size_of(a), 2u);
    EXPECT_EQ(size_of(b), 2u);
}

// --- pairs -----------------------------------------------------------------------

TEST(PairMembers, YieldThePartsShared) {
    const any first = any::make<array_type>();
    const any second = str("s");
    // Comparing records and not texts proves that the members hand out the parts themselves. The
    // constant pair must do the same, as reading a part changes nothing.
    for (const any& p : {any::make<pair_type>(first, second), any::make_constant<pair_type>(first, second)}) {
        EXPECT_EQ(call(qx_impl::pair_ext, "first", {p}).content, first.content);
        EXPECT_EQ(call(qx_impl::pair_ext, "key", {p}).content, first.content);
        EXPECT_EQ(call(qx_impl::pair_ext, "second", {p}).content, second.content);
        EXPECT_EQ(call(qx_impl::pair_ext, "value", {p}).content, second.content);
    }
    // A pair made without parts holds two empty values, so reading one gives an empty result and
    // no error.
    const any empty_parts = any::make<pair_type>();
    EXPECT_FALSE(call(qx_impl::pair_ext, "value", {empty_parts}).has_value());
}

// --- member visitors ---------------------------------------------------------------

TEST(MemberVisitorMembers, AnEmptyGetterOrSetterIsAForeignError) {
    // A visitor made without functions has nothing to call. The call raises the standard library's
    // std::bad_function_call, whose text error_of passes on without the "Runtime Error" prefix of
    // the argument errors.
    const any visitor = any::make<qx_impl::member_visitor>();
    EXPECT_EQ(error_of(qx_impl::member_visitor_ext, "get", {visitor}), "bad_function_call");
    EXPECT_EQ(error_of(qx_impl::member_visitor_ext, "set", {visitor, num(1)}), "bad_function_call");
}

}  // namespace

}  // namespace hash_containers_test
