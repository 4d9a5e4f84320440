/*
 * Runs one child through exec, reading its first output line before waiting for exit code 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "rpp/process.h"

TEST(Smoke, Echo) {
    auto p = rpp::process::exec("/bin/echo", {"a b", "", "c"});
    std::string line;
    std::getline(p->out(), line);
    EXPECT_EQ(line, "a b  c");
    EXPECT_EQ(p->wait(), 0);
}
