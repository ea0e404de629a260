// The options of "baseconf.ini": where the user data folder lies.
#pragma once
#include <cstdint>
#include <string>

class TBaseOptions {
public:
    // programDir ends in "/".
    explicit TBaseOptions(const std::string& programDir);
    void Load(const std::string& fileName);

    int32_t Mode = 0;  // 0 the program folder, 1 the application-data folder, 2 Path
    std::string Path;  // the folder of Mode 2; "{user}" stands for the user name

private:
    std::string programDir_;
};
