// The builder's rules for the command line and the environment, and the
// library's error with its event.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rpp/error.h"
#include "rpp/event.h"
#include "rpp/startup.h"

namespace {

using words = std::vector<std::string>;

// Each default has a meaning when the child is started: an empty env passes on our own
// environment, "." adds no change of folder, and an empty handle gets a new pipe. An empty command
// line cannot be started.
TEST(Builder, StartsEmptyInTheCurrentFolder) {
    const rpp::process_builder b;
    EXPECT_TRUE(b.settings().cmdline.empty());
    EXPECT_TRUE(b.settings().env.empty());
    EXPECT_EQ(b.settings().cwd, ".");
    EXPECT_FALSE(b.settings().merge_output);
    EXPECT_FALSE(b.settings().redirect_stdin.handle || b.settings().redirect_stdout.handle ||
                 b.settings().redirect_stderr.handle);
}

TEST(Builder, CommandLineRules) {
    rpp::process_builder b;
    b.cmd("a");
    b.arg({"b", "c"});
    b.arg({"d"});  // two or more elements: nothing appended
    EXPECT_EQ(b.settings().cmdline, (words{"a", "b", "c"}));
    b.cmd("z");  // replaces the program only
    EXPECT_EQ(b.settings().cmdline, (words{"z", "b", "c"}));

    rpp::process_builder fresh;
    fresh.arg({"p", "x"});  // on an empty line the first becomes the program
    EXPECT_EQ(fresh.settings().cmdline, (words{"p", "x"}));
    rpp::process_builder twice;
    twice.cmd("p");
    // The line already has one element, so this overwrites element 0 instead of adding a second.
    twice.cmd("q");
    EXPECT_EQ(twice.settings().cmdline, (words{"q"}));
    rpp::process_builder empty_args;
    empty_args.cmd("p");
    empty_args.arg({});
    // The empty list before it left the size at 1, so the line is still open. An empty word counts
    // as an argument and is kept.
    empty_args.arg({"", "y"});  // still one element: appended
    EXPECT_EQ(empty_args.settings().cmdline, (words{"p", "", "y"}));
}

TEST(Builder, AVariableKeepsItsFirstValue) {
    rpp::process_builder b;
    b.env("K", "1");
    b.env("K", "2");
    // An empty value is still an entry: the child gets "L=", not a missing variable.
    b.env("L", "");
    EXPECT_EQ(b.settings().env.size(), 2u);
    EXPECT_EQ(b.settings().env.at("K"), "1");
    EXPECT_EQ(b.settings().env.at("L"), "");
}

TEST(Builder, CopiesAreSeparate) {
    rpp::process_builder a;
    a.cmd("a");
    // The builder holds its settings by value, so the copy has its own strings and flags.
    rpp::process_builder b = a;
    b.cmd("b");
    b.dir("/");
    b.merge_output(true);
    EXPECT_EQ(a.settings().cmdline, (words{"a"}));
    EXPECT_EQ(a.settings().cwd, ".");
    EXPECT_FALSE(a.settings().merge_output);
}

TEST(UtilityErrors, TheTextCarriesThePrefixAndTheEventIsEmitted) {
    try {
        rpp::throw_ex<rpp::runtime_error>("m");
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Runtime Error: m");
    }

    rpp_impl::event_emitter_fast_impl::event_emitter emitter;
    std::string seen;
    // Appending rather than assigning makes a second delivery show up in the final comparison.
    emitter.on<const rpp::runtime_error&>("throw_ex", [&](const rpp::runtime_error& e) { seen += e.what(); });
    emitter.emit("throw_ex", rpp::runtime_error("x"));
    emitter.emit("other", rpp::runtime_error("y"));  // no handlers: nothing
    EXPECT_EQ(seen, "Runtime Error: x");
    try {
        // The handler takes a runtime_error, so an int under the same name raises an error instead
        // of being skipped.
        emitter.emit("throw_ex", 42);
        FAIL();
    } catch (const rpp::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Runtime Error: Invalid call to event handler: mismatched argument list");
    }
    // Registering an empty function is accepted; only the emit that calls it throws.
    emitter.on<int>("empty", std::function<void(int)>());
    EXPECT_THROW(emitter.emit("empty", 1), std::bad_function_call);
}

}  // namespace
