// A call's frame leaves the frame stack by its own record (pop_record): it
// must leave what popping to the call's depth leaves (pop_to), with or
// without records left above it and with the stack moved to larger storage
// while the call ran.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "quenscript/call_frames.h"
#include "quenscript/value.h"

namespace call_frames_test {

namespace {

using qx::call_record;
using qx::frame_stack;
using qx_impl::any;

struct pop_case {
    const char* name;
    // Records left above the call's own when it ends (a callee that did not clean up).
    std::size_t left_above;
    // Records pushed and popped while the call ran, moving the stack.
    std::size_t grown_by;
};

const pop_case cases[] = {
    {"own_record_on_top", 0, 0},
    {"one_left_above", 1, 0},
    {"three_left_above", 3, 0},
    {"own_record_on_top_after_a_move", 0, 200},
    {"two_left_above_after_a_move", 2, 200},
};

const std::string names[] = {"outer", "call", "above"};

// Pushes two records below the call, the call's at depth 2 and the case's
// records above, each result a value shared with values; the call's record is
// read at its depth, as the frame reads it when it ends.
struct stack_with_call {
    frame_stack frames;
    std::vector<any> values;
    std::size_t depth = 2;

    explicit stack_with_call(const pop_case& c) {
        for (std::size_t i = 0; i < depth + 1 + c.left_above; ++i) {
            call_record& r = frames.push(&names[i < depth ? 0 : i == depth ? 1 : 2], i);
            values.push_back(any::make<qx::numeric>(static_cast<std::int64_t>(i)));
            r.result = values.back();
        }
        for (std::size_t i = 0; i < c.grown_by; ++i) frames.push(&names[2], 0);
        for (std::size_t i = 0; i < c.grown_by; ++i) frames.pop_back();
    }

    // Every value's count: 1 for one no record holds any more.
    std::vector<std::size_t> counts() const {
        std::vector<std::size_t> out;
        for (const any& v : values) out.push_back(v.content->refcount);
        return out;
    }
};

TEST(CallFramePop, OwnRecordLeavesWhatPoppingToTheDepthLeaves) {
    for (const pop_case& c : cases) {
        SCOPED_TRACE(c.name);
        stack_with_call fast(c);
        stack_with_call reference(c);
        fast.frames.pop_record(fast.frames[fast.depth], fast.depth);
        reference.frames.pop_to(reference.depth);
        EXPECT_EQ(fast.frames.size(), reference.frames.size());
        EXPECT_EQ(fast.frames.size(), fast.depth);
        EXPECT_EQ(fast.counts(), reference.counts());
        for (std::size_t i = 0; i < fast.depth; ++i) {
            EXPECT_EQ(fast.frames[i].name, reference.frames[i].name);
            EXPECT_EQ(fast.frames[i].scope_depth, reference.frames[i].scope_depth);
            EXPECT_EQ(fast.frames[i].result.content, fast.values[i].content);
        }
    }
}

}  // namespace

}  // namespace call_frames_test
