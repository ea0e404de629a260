// Text in a code page's bytes as Python's codec for that page writes them: a reference nobody here wrote.
#pragma once
#include "test_support.h"
#include <gtest/gtest.h>
#include <string>

namespace mainwin {

inline std::string PythonEncoded(const std::string& utf8, const char* codec)
{
    std::string out;
    EXPECT_EQ(bmtest::RunProgram("python3",
                                 {"-c", "import sys\nsys.stdout.buffer.write(sys.argv[1].encode(sys.argv[2]))", utf8, codec},
                                 out, {}, {{"LC_ALL", "C.UTF-8"}, {"PYTHONUTF8", "1"}}),
              0);
    return out;
}

} // namespace mainwin
