// File types made the program's on a freedesktop desktop: its desktop entry, MIME packages for the
// extensions no type knows yet, the user's default applications and the refresh of their caches.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// A file profile as the registration needs it.
struct TFileTypeProfile {
    std::string Name;
    std::vector<std::string> Extensions; // as the profile lists them
    std::string IconFile;                // full path; empty or missing when the profile has no icon
};

// The folders written to and the program the desktop entry starts.
struct TRegistrationPlaces {
    std::string DataHome;    // $XDG_DATA_HOME
    std::string ConfigHome;  // $XDG_CONFIG_HOME
    std::string ProgramFile; // absolute
    // The current user's folders and this program.
    static TRegistrationPlaces Current();
};

// What a registration did, as lines for the user.
struct TRegistrationReport {
    std::vector<std::string> Registered; // one line per profile: its extensions with their types
    std::vector<std::string> Failures;   // what was not done, and why
};

inline constexpr const char* kDesktopEntryName = "brindlemark.desktop";
inline constexpr const char* kOwnTypePrefix = "text/x-brindlemark.";

// "brindlemark." + the name in lower case without blanks + "file"; every byte outside [a-z0-9.-] is
// written as "_" and two hex digits, so that the name is one safe file name and no two names meet.
std::string ProgIdOf(std::string_view profileName);

// The Exec value of the desktop entry: the program quoted by the Desktop Entry rules, then " %F".
std::string DesktopExecValue(std::string_view program);

// Why an extension (trimmed, lower case, not empty) cannot be a glob of its own; empty when it can.
std::string ExtensionFault(std::string_view extension);

// The type the MIME database already gives files with the extension (the program's own types do not
// count), or empty.
std::string KnownMimeType(std::string_view extension);

// mimeapps.list with each type mapped to desktopId first, under [Default Applications] and [Added
// Associations]; every other line stays as it was, byte for byte.
std::string MergeMimeApps(std::string_view list, const std::vector<std::string>& types, std::string_view desktopId);

// Registers the profiles' extensions, the first profile's claim winning where two list one; each file is
// written whole or not at all, a file that would not change is left alone.
TRegistrationReport RegisterFileTypes(const std::vector<TFileTypeProfile>& profiles, const TRegistrationPlaces& places);
