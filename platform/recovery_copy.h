// Recovery copies as earlier versions kept them, at the end only: the unsaved text of a document (not its
// bytes), read back at the next start beside what is now kept as it is typed (kept_text.h). Each is one
// private file of the user in $XDG_STATE_HOME/Brindlemark/recovery (default ~/.local/state/...): an
// unguessable name, mode 0600, synced; read back only through a checked descriptor.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct TRecoveryCopy {
    std::string FileName; // the document's file; "" for a document that never had one
    std::string Caption;  // what the window was called
    std::string Profile;  // the file profile of a document without a file
    std::string Text;     // the document's text as the editor gives it
    bool operator==(const TRecoveryCopy&) const = default;
};

// The folder of the copies; "" when there is no home.
std::string RecoveryCopyFolder();

// The bytes of a copy file, and back. A parse of damaged bytes is false and leaves copy unspecified.
std::string FormatRecoveryCopy(const TRecoveryCopy& copy);
bool ParseRecoveryCopy(std::string_view bytes, TRecoveryCopy& copy);

// Writes the copy as a new private file in folder (made, mode 0700, when missing), synced with its
// folder entry. Its path; "" with why when it could not be written whole (nothing is left behind then).
std::string WriteRecoveryCopy(const TRecoveryCopy& copy, std::string& why, const std::string& folder = RecoveryCopyFolder());

// The copy files in folder, the oldest first.
std::vector<std::string> FindRecoveryCopies(const std::string& folder = RecoveryCopyFolder());

// Reads one back; false with why when it is not a whole copy in a private file of this user.
bool ReadRecoveryCopy(const std::string& path, TRecoveryCopy& copy, std::string& why);
