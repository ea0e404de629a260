// What GNU diff --minimal makes of two files, for the tests that hold the line difference to it.
#pragma once
#include "integrations/compare/diff.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <string_view>

namespace comparetest {

// Deleted plus added lines as GNU diff --minimal counts them.
inline int64_t GnuMinimalEditCount(const std::string& leftFile, const std::string& rightFile)
{
    std::string output;
    const int code = bmtest::RunProgram("diff", {"--minimal", leftFile, rightFile}, output);
    EXPECT_TRUE(code == 0 || code == 1) << "diff exit code " << code;
    int64_t count = 0;
    for (const std::string_view line : SplitDiffLines(output))
        count += line.starts_with("< ") || line.starts_with("> ");
    return count;
}

} // namespace comparetest
