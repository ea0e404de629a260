// For the peers that tests kill: stops an in-place save at a named moment, says so on stdout and waits
// to be killed.
#pragma once
#include "platform/safe_file.h"
#include <cstdio>
#include <string>
#include <unistd.h>

namespace bmtest {

// The moments' names as the tests give them.
inline const char* InPlaceStepName(TInPlaceStep step)
{
    switch (step) {
    case TInPlaceStep::TwinsWritten: return "twins-written";
    case TInPlaceStep::CopyPart: return "copy-part";
    case TInPlaceStep::CopyWritten: return "copy-written";
    case TInPlaceStep::CopyKept: return "copy-kept";
    case TInPlaceStep::Reserved: return "reserved";
    case TInPlaceStep::PartWritten: return "part-written";
    case TInPlaceStep::Written: return "new-written";
    case TInPlaceStep::Cut: return "cut";
    case TInPlaceStep::Synced: return "synced";
    }
    return "";
}

inline std::string& StopStep()
{
    static std::string step;
    return step;
}

// From now on an in-place save stops at the moment named step ("" lets every save run through).
inline void StopInPlaceSaveAt(const std::string& step)
{
    StopStep() = step;
    const TInPlaceStepHook stop = [](TInPlaceStep at) {
        if (StopStep() != InPlaceStepName(at))
            return;
        std::printf("%s\n", InPlaceStepName(at));
        std::fflush(stdout);
        for (;;)
            ::pause();
    };
    SetInPlaceStepHook(step.empty() ? nullptr : stop);
}

} // namespace bmtest
