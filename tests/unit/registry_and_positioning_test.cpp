// The registry behind tokens, statements and generators, and the positioning of
// errors that the preprocessor, the translator and statements share.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <stdexcept>

#include "common/object_registry.h"
#include "quenscript/errors.h"
#include "quenscript/hash_map.h"

namespace registry_and_positioning_test {

namespace {

// A hierarchy of its own, so the cases see no other test's objects.
class probe {
public:
    // Run by the destructor, so a case can make or count objects while collecting.
    std::function<void()> on_destroy;
    std::function<void()> on_release;

    probe() = default;
    probe(const probe&) = delete;
    probe& operator=(const probe&) = delete;
    virtual ~probe() {
        if (on_destroy) on_destroy();
    }

    static void* operator new(std::size_t size) { return gc.allocate(size); }
    static void operator delete(void* p) noexcept { gc.deallocate(p); }

    static qx::object_registry<probe, qx::flat_hash_set<probe*>> gc;
};

qx::object_registry<probe, qx::flat_hash_set<probe*>> probe::gc;

class ObjectRegistry : public ::testing::Test {
protected:
    void TearDown() override {
        probe::gc.destroy_all();
        EXPECT_TRUE(probe::gc.empty());
    }
};

TEST_F(ObjectRegistry, ReleaseWalksTheObjectsThatExistedWhenItStarted) {
    auto release_all = [] {
        int released = 0;
        probe::gc.release_each([&](probe* p) {
            ++released;
            if (auto release = std::move(p->on_release)) release();
        });
        return released;
    };

    // Whichever is released first deletes the other, which is then skipped.
    probe* first = new probe;
    probe* second = new probe;
    first->on_release = [&] { delete second; };
    second->on_release = [&] { delete first; };
    EXPECT_EQ(release_all(), 1);
    EXPECT_EQ(probe::gc.size(), 1u);

    // Objects made by a release are registered, but not visited by the same walk.
    probe::gc.destroy_all();
    for (int i = 0; i < 2; ++i) (new probe)->on_release = [] { new probe; };
    EXPECT_EQ(release_all(), 2);
    EXPECT_EQ(probe::gc.size(), 4u);
}

TEST_F(ObjectRegistry, DestroyAllTakesObjectsMadeByDestructors) {
    int destroyed = 0;
    for (int i = 0; i < 3; ++i) {
        probe* p = new probe;
        // Each destructor makes one more object, for two generations.
        p->on_destroy = [&destroyed] {
            ++destroyed;
            probe* child = new probe;
            child->on_destroy = [&destroyed] {
                ++destroyed;
                new probe;
            };
        };
    }
    EXPECT_EQ(probe::gc.size(), 3u);
    probe::gc.destroy_all();
    EXPECT_TRUE(probe::gc.empty());
    EXPECT_EQ(destroyed, 6);
}

// What leaves rethrow_positioned for each kind of error it is handed.
TEST(RethrowPositioned, PositionsOnlyPlainErrors) {
    const qx::exception raised_earlier(2, "inner.qx", "inner()", "Runtime Error: deep");
    struct row {
        const char* name;
        std::function<void()> raise;
        const char* what;
        bool marker;
    };
    const row rows[] = {
        {"standard error", [] { throw std::out_of_range("index"); },
         "File \"main.qx\", line 7: index\n>\tx = a[3]\n", false},
        {"runtime error", [] { throw qx::runtime_error("boom"); },
         "File \"main.qx\", line 7: Runtime Error: boom\n>\tx = a[3]\n", false},
        {"already positioned", [&] { throw raised_earlier; }, raised_earlier.what(), false},
        {"debugger marker", [] { throw qx::debugger_marker(qx::debugger_marker::interrupt); },
         "Fatal Error: QX_SIGINT", true},
    };
    for (const row& r : rows) {
        try {
            try {
                r.raise();
            } catch (const std::exception& e) {
                qx::rethrow_positioned(e, 7, "main.qx", "x = a[3]");
            }
        } catch (const qx::debugger_marker& m) {
            EXPECT_TRUE(r.marker) << r.name;
            EXPECT_EQ(m.kind, qx::debugger_marker::interrupt) << r.name;
            EXPECT_STREQ(m.what(), r.what) << r.name;
        } catch (const qx::exception& e) {
            EXPECT_FALSE(r.marker) << r.name;
            EXPECT_STREQ(e.what(), r.what) << r.name;
        } catch (...) {
            ADD_FAILURE() << r.name << ": an error of another type";
        }
    }
}

}  // namespace

}  // namespace registry_and_positioning_test
