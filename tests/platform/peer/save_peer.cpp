// Saves a file the way the program does, for tests that need another user or a process to kill.
//   save_peer PATH TEXT            writes TEXT; prints "rename" or "in place", or the error, and exits 1
//   save_peer PATH MIB BYTE        writes MIB MiB of BYTE, prints "written", waits for a line on stdin, commits
//   save_peer PATH MIB BYTE STEP   writes MIB MiB of BYTE and commits; an in-place commit stops at the
//                                  moment STEP (inplace_stop.h), says its name and waits to be killed
#include "inplace_stop.h"
#include "platform/exceptions.h"
#include "platform/safe_file.h"
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 5) {
        std::cerr << "usage: save_peer PATH TEXT | save_peer PATH MIB BYTE [STEP]\n";
        return 2;
    }
    try {
        if (argc == 5)
            bmtest::StopInPlaceSaveAt(argv[4]);
        TSafeFileStream file(argv[1]);
        if (argc == 3) {
            file.WriteBuffer(argv[2], int64_t(std::string(argv[2]).size()));
        } else {
            const std::string chunk(size_t(1) << 20, argv[3][0]);
            for (long i = std::atol(argv[2]); i > 0; --i)
                file.WriteBuffer(chunk.data(), int64_t(chunk.size()));
            if (argc == 4) {
                std::cout << "written" << std::endl;
                std::string line;
                std::getline(std::cin, line);
            }
        }
        file.Commit();
        std::cout << (file.Method() == TSaveMethod::smRename ? "rename" : "in place") << std::endl;
        return 0;
    } catch (const std::exception& e) {
        std::cout << e.what() << std::endl;
        return 1;
    }
}
