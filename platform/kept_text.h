// Unsaved text kept while it is typed: one private file per modified document, so that a kill, a crash or a
// power cut loses at most the last few seconds. A kept file holds a head (the document's file and what that
// file was when the document read or last wrote it, its caption and profile), a base, and edits appended
// after it. The base is either the document's bytes as its Save would write them, or the document's file
// itself (for a large document, whose edits are then a journal over that file, checked by its identity
// before they are replayed). The edits are the editor's own inserts and deletes at its offsets, each with
// its own check sum, so that a record a kill cut short is told from the whole ones before it.
#pragma once
#include "platform/file_identity.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TKeptEdit {
    enum TKind : char { Insert = 'I', Delete = 'D' };
    TKind Kind = Insert;
    int64_t At = 0;    // the editor's offset
    int64_t Count = 0; // Delete: how many
    std::string Bytes; // Insert: the editor's bytes
    bool operator==(const TKeptEdit&) const = default;
};

struct TKeptHead {
    std::string FileName; // the document's file; "" for a document that never had one
    std::string Caption;  // what the window was called
    std::string Profile;  // the file profile of the document
    TFileIdentity Over;   // the file as the document read or last wrote it (Exists false: none)
    bool FileBase = false; // the edits go over that file; otherwise over the bytes kept in the head
    bool operator==(const TKeptHead&) const = default;
};

struct TKeptText {
    TKeptHead Head;
    std::string Base; // the kept bytes, where the base is not the file
    std::vector<TKeptEdit> Edits;
    // Why the edits stop before the end of the file ("" when they do not): a record cut short by a kill,
    // or damaged. The edits before it are whole.
    std::string Tail;
};

// The bytes of a kept file up to its edits, and of one edit record; the sum of the base file, found after
// the head was written, is a record of its own.
std::string FormatKeptHead(const TKeptHead& head, std::string_view base);
std::string FormatKeptEdit(const TKeptEdit& edit);
std::string FormatKeptSum(uint64_t sum);
// False with why for bytes that are not a kept file; a damaged or cut tail is not a failure (see Tail).
bool ParseKeptText(std::string_view bytes, TKeptText& kept, std::string& why);
// Whether bytes begin as a kept file does.
bool IsKeptText(std::string_view bytes);

// A named field of a head: "NAME SIZE\nBYTES\n"; Take is false for one that is not whole or not written so.
void PutKeptField(std::string& out, std::string_view name, std::string_view value);
bool TakeKeptField(std::string_view& in, std::string_view name, std::string& value);

// The folders unsaved text is kept in, in the order they are tried: $XDG_STATE_HOME/Brindlemark/recovery
// (default ~/.local/state/...), then $XDG_CACHE_HOME/Brindlemark/recovery (default ~/.cache/...), then
// $XDG_RUNTIME_DIR/brindlemark-recovery. The next start looks in each.
std::vector<std::string> KeptTextFolders();
// The folder made private when missing; false with the real reason (the step and the system's words) when
// it cannot serve.
bool MakeKeptFolder(const std::string& folder, std::string& why);

// A new private file in folder (made when missing) holding bytes, written under a partial name and renamed
// once whole (with sync, flushed before and its folder after), over replace when that is in the same folder
// (else replace goes once the new file is there). Its path; "" with why, leaving nothing behind.
std::string WriteKeptFile(const std::string& folder, std::string_view bytes, const std::string& replace, bool sync,
                          std::string& why);
// Appends bytes to a kept file (flushed with sync); false with why, the file cut back to where it was.
bool AppendKeptFile(const std::string& path, std::string_view bytes, bool sync, std::string& why);
// Flushes a kept file to the disk (after writes made without sync).
void SyncKeptFile(const std::string& path);

// The kept files in every folder, the oldest first; parts left by a killed writer go.
std::vector<std::string> FindKeptFiles();
std::vector<std::string> FindKeptFiles(const std::vector<std::string>& folders);
// Reads a kept file back through a checked descriptor (a regular file of this user, one link); false with
// why for one that is not.
bool ReadKeptFile(const std::string& path, std::string& bytes, std::string& why);

// The session list (the files open, in the order the reopen list takes them), kept the same way; the name
// of its file in a kept folder.
constexpr const char* kKeptSessionName = "session";
std::string FormatKeptSession(const std::vector<std::string>& files);
bool ParseKeptSession(std::string_view bytes, std::vector<std::string>& files);
// The newest session list kept in any folder; false when there is none.
bool FindKeptSession(std::vector<std::string>& files, const std::vector<std::string>& folders = KeptTextFolders());
// Removes the session lists of every folder (the settings hold the reopen list now).
void RemoveKeptSessions(const std::vector<std::string>& folders = KeptTextFolders());
