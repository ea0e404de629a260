/*
 * Checks ReadElfNeeds, which lists the libraries and search paths an ELF object asks for, in two
 * ways. Real shared objects are read through an open descriptor and compared field by field with
 * what readelf prints. A small image built in memory is then read whole, and read again cut short
 * or with a value changed. SmallElf records where its parts lie, and the damage cases compute
 * their offsets from that.
 */
#include "integrations/plugins/elf_needs.h"
#include "test_support.h"
#include <QCoreApplication>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <cstring>
#include <sstream>
#include <unistd.h>

namespace elf_needs_test {

// What readelf says of an object's dynamic section, in the reader's form.
TElfNeeds ReadelfNeeds(const std::string& file)
{
    std::string out;
    // The C locale keeps readelf's words untranslated; the parsing below goes by the tag in
    // parentheses and the value in brackets.
    EXPECT_EQ(bmtest::RunProgram("readelf", {"-d", "-W", file}, out, {}, {{"LC_ALL", "C"}}), 0) << out;
    TElfNeeds needs;
    std::istringstream lines(out);
    const auto bracketed = [](const std::string& line) {
        // From the first "[" to the last "]", so a "]" inside a name survives. A line without
        // brackets comes back whole: npos + 1 wraps to 0 and the length to npos.
        const size_t open = line.find('['), close = line.rfind(']');
        return line.substr(open + 1, close - open - 1);
    };
    const auto split = [](const std::string& path, std::vector<std::string>& into) {
        // "$ORIGIN:$ORIGIN/lib" gives two parts and an empty path none. getline drops an empty
        // part after a final colon but keeps one between two colons.
        std::istringstream parts(path);
        for (std::string part; std::getline(parts, part, ':');)
            into.push_back(part);
    };
    for (std::string line; std::getline(lines, line);) {
        if (line.find("(NEEDED)") != std::string::npos)
            needs.Needed.push_back(bracketed(line));
        else if (line.find("(RUNPATH)") != std::string::npos)
            split(bracketed(line), needs.RunPath);
        else if (line.find("(RPATH)") != std::string::npos)
            split(bracketed(line), needs.RPath);
    }
    // An empty RUNPATH entry counts as none here.
    needs.HasRunPath = !needs.RunPath.empty();
    return needs;
}

std::string LibraryOf(void* symbol)
{
    // dladdr finds the loaded object that holds the address. A failure gives "", which the
    // caller's check for an empty name catches.
    Dl_info info{};
    return dladdr(symbol, &info) && info.dli_fname ? info.dli_fname : "";
}

// The fixtures' search paths of both kinds and libraries of the system, as readelf reads them.
TEST(ElfNeeds, ReadsWhatReadelfReads)
{
    const std::string fixtures = BM_PLUGIN_FIXTURES;
    const std::vector<std::string> files = {fixtures + "/origin.so", fixtures + "/chain.so",
                                            fixtures + "/libchain_first.so", fixtures + "/iface1.so",
                                            LibraryOf(reinterpret_cast<void*>(&std::strlen)),
                                            LibraryOf(reinterpret_cast<void*>(&QCoreApplication::applicationDirPath))};
    bool sawRunPath = false, sawRPath = false;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        ASSERT_FALSE(file.empty());
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        TElfNeeds ours;
        // EXPECT rather than ASSERT, so that a failed read still reaches the close.
        EXPECT_EQ(ReadElfNeeds(fd, ours), TElfRead::Read);
        ::close(fd);
        const TElfNeeds theirs = ReadelfNeeds(file);
        EXPECT_EQ(ours.Needed, theirs.Needed);
        EXPECT_EQ(ours.RunPath, theirs.RunPath);
        EXPECT_EQ(ours.RPath, theirs.RPath);
        EXPECT_EQ(ours.HasRunPath, theirs.HasRunPath);
        sawRunPath |= ours.HasRunPath;
        sawRPath |= !ours.RPath.empty();
    }
    // Without this the search paths could agree merely because both sides were empty for each
    // file.
    EXPECT_TRUE(sawRunPath && sawRPath) << "the fixtures hold both kinds of search path";
}

// A small object of this system's kind: one segment, its dynamic section with the entries given, the
// string table after it.
struct TSmallElf {
    std::string Bytes;
    // Offsets into Bytes. They serve as addresses too, because the load segment starts at 0 in the
    // file and in memory.
    size_t DynamicAt = 0, StringsAt = 0;
};

TSmallElf SmallElf(const std::vector<std::string>& needed, const std::string& runPath)
{
    // Offset 0 holds the empty string, and each name goes in with its closing zero. With
    // "libhelper.so" and "libc.so.6" the names start at 1 and 14, and the run path at 24.
    std::string strings(1, '\0');
    std::vector<std::pair<int64_t, uint64_t>> entries;
    for (const std::string& name : needed) {
        entries.emplace_back(DT_NEEDED, strings.size());
        strings += name + '\0';
    }
    entries.emplace_back(DT_RUNPATH, strings.size());
    strings += runPath + '\0';
    TSmallElf elf;
    elf.DynamicAt = sizeof(Elf64_Ehdr) + 2 * sizeof(Elf64_Phdr);
    // The 3 counts DT_STRTAB, DT_STRSZ and DT_NULL, which are added only below because the first
    // needs StringsAt. For two libraries the dynamic section starts at 64 + 2 * 56 = 176 and the
    // strings at 176 + 6 * 16 = 272.
    elf.StringsAt = elf.DynamicAt + (entries.size() + 3) * sizeof(Elf64_Dyn);
    entries.emplace_back(DT_STRTAB, elf.StringsAt);
    entries.emplace_back(DT_STRSZ, strings.size());
    entries.emplace_back(DT_NULL, 0);
    const size_t total = elf.StringsAt + strings.size();
    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_DYN;
    header.e_machine = EM_X86_64;
    header.e_version = EV_CURRENT;
    header.e_phoff = sizeof header;
    header.e_ehsize = sizeof header;
    header.e_phentsize = sizeof(Elf64_Phdr);
    header.e_phnum = 2;
    Elf64_Phdr load{}, dynamic{};
    load.p_type = PT_LOAD;
    // p_offset and p_vaddr stay 0, which is what lets DT_STRTAB, an address, be given as a file
    // offset.
    load.p_filesz = load.p_memsz = total;
    dynamic.p_type = PT_DYNAMIC;
    dynamic.p_offset = dynamic.p_vaddr = elf.DynamicAt;
    dynamic.p_filesz = dynamic.p_memsz = entries.size() * sizeof(Elf64_Dyn);
    const auto append = [&](const void* data, size_t size) { elf.Bytes.append(static_cast<const char*>(data), size); };
    append(&header, sizeof header);
    append(&load, sizeof load);
    append(&dynamic, sizeof dynamic);
    for (const auto& [tag, value] : entries) {
        Elf64_Dyn entry{};
        entry.d_tag = tag;
        entry.d_un.d_val = value;
        append(&entry, sizeof entry);
    }
    elf.Bytes += strings;
    return elf;
}

// Damage anywhere the loader looks is told, never read past; an object of another kind is the loader's
// own to refuse.
TEST(ElfNeeds, DamageIsToldAndAnotherKindIsLeftToTheLoader)
{
    const TSmallElf sound = SmallElf({"libhelper.so", "libc.so.6"}, "$ORIGIN:$ORIGIN/lib");
    TElfNeeds needs;
    ASSERT_EQ(ReadElfNeeds(sound.Bytes, needs), TElfRead::Read);
    EXPECT_EQ(needs.Needed, (std::vector<std::string>{"libhelper.so", "libc.so.6"}));
    EXPECT_EQ(needs.RunPath, (std::vector<std::string>{"$ORIGIN", "$ORIGIN/lib"}));
    const auto patched = [&](size_t at, uint64_t value) {
        std::string bytes = sound.Bytes;
        std::memcpy(bytes.data() + at, &value, sizeof value);
        return bytes;
    };
    // The 8 skips the entry's tag; taking it off again reaches the tag itself. Entries 0 and 1 are
    // the libraries, 2 the run path, 3 the string table, 4 its size and 5 the end, so
    // dynamicValue(3) is 176 + 48 + 8 = 232.
    const auto dynamicValue = [&](size_t entry) { return sound.DynamicAt + entry * sizeof(Elf64_Dyn) + 8; };
    std::string otherClass = sound.Bytes;
    otherClass[EI_CLASS] = ELFCLASS32;
    struct TCase {
        const char* what;
        std::string bytes;
        TElfRead read;
    };
    // The string table has 44 bytes and the image 316, so 4000 and 0xFFFFFF00 lie beyond them.
    // DT_DEBUG in place of DT_NULL leaves six entries with no terminator.
    const TCase cases[] = {
        {"cut in its header", sound.Bytes.substr(0, 40), TElfRead::Damaged},
        {"cut in its program headers", sound.Bytes.substr(0, sizeof(Elf64_Ehdr) + 10), TElfRead::Damaged},
        {"cut before its dynamic section", sound.Bytes.substr(0, sound.DynamicAt), TElfRead::Damaged},
        {"cut in its string table", sound.Bytes.substr(0, sound.StringsAt + 3), TElfRead::Damaged},
        {"its string table moved out", patched(dynamicValue(3), 0xFFFFFF00u), TElfRead::Damaged},
        {"a name past its string table", patched(dynamicValue(0), 4000), TElfRead::Damaged},
        {"no end to its dynamic section", patched(dynamicValue(5) - 8, DT_DEBUG), TElfRead::Damaged},
        {"of another class", otherClass, TElfRead::NotOurs},
        {"no ELF at all", "#!/bin/sh\necho hello\n", TElfRead::NotOurs},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadElfNeeds(c.bytes, needs), c.read);
        // The first case finds needs still holding the two libraries of the sound read, so this
        // also shows that a refused read empties its result.
        EXPECT_TRUE(needs.Needed.empty());
    }
}

} // namespace elf_needs_test
