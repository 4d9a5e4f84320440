/*
 * Six input bytes make two full groups of three, so the Base64 text carries no padding.
 */
#include <gtest/gtest.h>
#include "base_n/base_n.h"
TEST(Smoke, Base64) { EXPECT_EQ(codec::encode(codec::base64_rfc4648(), "foobar"), "Zm9vYmFy"); }
