// The stack check's one compare in its common case against the plain test of
// the limit (stack_low), and a limit not known yet being worked out first.
#include <gtest/gtest.h>

#include <cstdint>

#include "quenscript/errors.h"
#include "quenscript/stack_guard.h"

namespace stack_guard_test {

// Restores this thread's limit at the end of a case.
struct limit_kept {
    std::uintptr_t saved = qx_impl::stack_limit;
    ~limit_kept() { qx_impl::stack_limit = saved; }
};

bool check_throws() {
    try {
        qx_impl::check_stack();
        return false;
    } catch (const qx::runtime_error&) {
        return true;
    }
}

TEST(StackGuard, OneCompareAgreesWithThePlainTest) {
    const limit_kept kept;
    const std::uintptr_t here = qx_impl::stack_here();
    constexpr std::uintptr_t far = 64 * 1024;
    struct row {
        const char* name;
        std::uintptr_t limit;
        bool throws;
    };
    const row rows[] = {
        {"far below", here - far, false},
        {"just below", here - 4096, false},
        {"lowest known limit", 1, false},
        {"just above", here + 4096, true},
        {"far above", here + far, true},
        {"highest limit", ~std::uintptr_t(0), true},
    };
    for (const row& r : rows) {
        qx_impl::stack_limit = r.limit;
        EXPECT_EQ(check_throws(), r.throws) << r.name;
        EXPECT_EQ(qx_impl::stack_low(), r.throws) << r.name;
        EXPECT_EQ(qx_impl::stack_limit, r.limit) << r.name << ": a known limit stays";
    }
}

TEST(StackGuard, AnUnknownLimitIsWorkedOutFirst) {
    const limit_kept kept;
    qx_impl::stack_limit = 0;
    EXPECT_FALSE(qx_impl::stack_low());
    EXPECT_FALSE(check_throws());
    const std::uintptr_t limit = qx_impl::stack_limit;
    EXPECT_NE(limit, 0u);
    EXPECT_LT(limit, qx_impl::stack_here());
    // The limit now known is the one later checks use.
    EXPECT_FALSE(check_throws());
    EXPECT_EQ(qx_impl::stack_limit, limit);
}

}  // namespace stack_guard_test
