// Main of a window test program: the interpreter goes before the program ends,
// while everything it may call back into still exists.
#include <gtest/gtest.h>

#include "tests/ui/support/tk_session.hpp"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    tovra::testing::TkSession::shutdown();
    return rc;
}
