// The lowest descriptor number not open: a limit of open files set to it (bmtest::TOpenFileLimit) leaves no
// descriptor to make, as when the user's inotify instances are used up; a new one takes the lowest free number.
#pragma once
#include <fcntl.h>

namespace bmtest {

inline unsigned long LowestFreeDescriptor()
{
    int fd = 0;
    while (fcntl(fd, F_GETFD) >= 0)
        ++fd;
    return static_cast<unsigned long>(fd);
}

} // namespace bmtest
