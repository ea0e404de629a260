/*
 * Turns an object's program headers into the names and search folders the dynamic loader would act
 * on. The overloads for a descriptor and for bytes in memory wrap their source in a reader and
 * call the general one, which checks the identification bytes and then runs the parser. The parser
 * collects the segments first, because every later step translates memory addresses to file
 * offsets through them. It then gathers the dynamic entries, and only after that resolves their
 * strings. A failure at any stage leaves the caller's result empty.
 */
#include "elf_needs.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <elf.h>
#include <optional>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

namespace {

// Far beyond any real library: a header that claims more is damage.
constexpr uint64_t kMaxProgramHeaders = 4096;
constexpr uint64_t kMaxDynamicEntries = 65536;
// Counts the terminating zero, so the longest accepted name or search path is 4095 bytes.
constexpr size_t kMaxString = 4096;
constexpr size_t kMaxNeeded = 1024;

using TReader = std::function<bool(uint64_t offset, size_t count, void* out)>;

struct TElf64 {
    using Ehdr = Elf64_Ehdr;
    using Phdr = Elf64_Phdr;
    using Dyn = Elf64_Dyn;
    static constexpr unsigned char kClass = ELFCLASS64;
};

struct TElf32 {
    using Ehdr = Elf32_Ehdr;
    using Phdr = Elf32_Phdr;
    using Dyn = Elf32_Dyn;
    static constexpr unsigned char kClass = ELFCLASS32;
};

// The class of the objects this program can load.
using TOwnElf = std::conditional_t<sizeof(void*) == 8, TElf64, TElf32>;

// Looks at the first byte of a 16-bit 1 in memory: it is 1 only where the low byte comes first.
bool LittleEndianHost()
{
    const uint16_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// Empty parts are kept: "/a::/b" gives "/a", "" and "/b", and an empty path gives one empty
// folder. The caller thus sees an empty search folder instead of losing it.
std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> folders;
    size_t start = 0;
    for (;;) {
        const size_t colon = path.find(':', start);
        folders.push_back(path.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos)
            return folders;
        start = colon + 1;
    }
}

template <class E> class TElfParser {
public:
    TElfParser(uint64_t size, const TReader& read) : size_(size), read_(read) {}

    TElfRead Run(TElfNeeds& needs)
    {
        if (!ReadHeaders())
            return TElfRead::Damaged;
        // An object without a dynamic section asks for nothing, which is a successful read with
        // empty needs.
        if (!dynamic_)
            return TElfRead::Read;
        return ReadDynamic(needs) ? TElfRead::Read : TElfRead::Damaged;
    }

private:
    // Values are only noted while the entries are read, since the string table's address may come
    // after the entries whose names lie in it. Needed, RunPath and RPath hold offsets into that
    // table; StrTab is a memory address.
    struct TDynamicRefs {
        std::vector<uint64_t> Needed;
        std::vector<uint64_t> RunPath, RPath;
        uint64_t StrTab = 0, StrSize = 0;
        bool HasStrTab = false, HasStrSize = false;
    };

    bool Read(uint64_t offset, size_t count, void* out) const
    {
        // The count is compared with what is left after offset, as offset + count could wrap round
        // and pass.
        return offset <= size_ && count <= size_ - offset && read_(offset, count, out);
    }

    bool ReadHeaders()
    {
        typename E::Ehdr header;
        if (!Read(0, sizeof header, &header))
            return false;
        if (header.e_phnum == 0)
            return true;
        // The entry size must match exactly because the loop below steps by the size of the
        // structure, not by e_phentsize.
        if (header.e_phentsize != sizeof(typename E::Phdr) || header.e_phnum > kMaxProgramHeaders ||
            header.e_phoff > size_)
            return false;
        for (uint64_t i = 0; i < header.e_phnum; ++i) {
            typename E::Phdr segment;
            if (!Read(uint64_t(header.e_phoff) + i * sizeof segment, sizeof segment, &segment))
                return false;
            // Load segments keep their header order, in which Locate searches them; of several
            // dynamic segments the first counts.
            if (segment.p_type == PT_LOAD)
                loads_.push_back(segment);
            else if (segment.p_type == PT_DYNAMIC && !dynamic_)
                dynamic_ = segment;
        }
        return true;
    }

    enum class TWhere {
        File,    // in the file's part of a segment
        Zeros,   // past a segment's file part, which the loader fills with zeros
        Nowhere, // in no segment
        Cut,     // in a segment whose file part the file does not hold
    };

    // Where the loader finds the bytes at address, with the file offset and how many follow in the same
    // segment for the file's part.
    TWhere Locate(uint64_t address, uint64_t& offset, uint64_t& available) const
    {
        // With p_vaddr 0x1000, p_offset 0x200, p_filesz 0x100 and p_memsz 0x180, address 0x1040
        // gives offset 0x240 with 0xC0 bytes available, 0x1120 is Zeros, and 0x1180 is outside
        // this segment.
        for (const typename E::Phdr& load : loads_) {
            if (address < load.p_vaddr || address - load.p_vaddr >= load.p_memsz)
                continue;
            const uint64_t into = address - load.p_vaddr;
            if (into >= load.p_filesz)
                return TWhere::Zeros;
            if (load.p_offset > size_ || load.p_filesz > size_ - load.p_offset)
                return TWhere::Cut;
            offset = uint64_t(load.p_offset) + into;
            available = load.p_filesz - into;
            return TWhere::File;
        }
        return TWhere::Nowhere;
    }

    bool ReadDynamic(TElfNeeds& needs)
    {
        TDynamicRefs refs;
        if (!ReadDynamicEntries(refs))
            return false;
        // A string table is required only when some entry refers to it.
        if (refs.Needed.empty() && refs.RunPath.empty() && refs.RPath.empty())
            return true;
        uint64_t strings = 0, available = 0;
        if (!refs.HasStrTab || Locate(refs.StrTab, strings, available) != TWhere::File)
            return false;
        // The stricter limit wins: the declared table size or the end of the segment's file part.
        // Without a declared size the segment alone bounds the strings.
        if (refs.HasStrSize)
            available = std::min(available, refs.StrSize);
        const auto text = [&](uint64_t at, std::string& out) {
            if (at >= available)
                return false;
            char buffer[kMaxString];
            const size_t count = size_t(std::min<uint64_t>(kMaxString, available - at));
            if (!Read(strings + at, count, buffer))
                return false;
            // The terminator must lie within the bytes read, so a string cut off by the table's
            // end or by the length limit is damage, not a shortened name.
            const void* end = std::memchr(buffer, '\0', count);
            if (!end)
                return false;
            out.assign(buffer, size_t(static_cast<const char*>(end) - buffer));
            return true;
        };
        for (uint64_t at : refs.Needed) {
            std::string name;
            if (!text(at, name))
                return false;
            needs.Needed.push_back(std::move(name));
        }
        for (auto [refsOf, into] : {std::pair{&refs.RunPath, &needs.RunPath}, std::pair{&refs.RPath, &needs.RPath}})
            for (uint64_t at : *refsOf) {
                std::string path;
                if (!text(at, path))
                    return false;
                for (std::string& folder : SplitPath(path))
                    into->push_back(std::move(folder));
            }
        // Taken from the entries, not from the folders' text: even an empty DT_RUNPATH counts as
        // present and so displaces DT_RPATH.
        needs.HasRunPath = !refs.RunPath.empty();
        return true;
    }

    bool ReadDynamicEntries(TDynamicRefs& refs)
    {
        // The loader reads the section where the segment puts it in memory.
        uint64_t offset = 0, available = 0;
        switch (Locate(dynamic_->p_vaddr, offset, available)) {
        case TWhere::File:
            break;
        case TWhere::Zeros:
            // A zero-filled section starts with DT_NULL, whose tag is 0, so there are no entries.
            return true; // the end marker at once
        case TWhere::Nowhere:
        case TWhere::Cut:
            return false;
        }
        // The division drops a partial entry at the segment's end.
        const uint64_t count = std::min<uint64_t>(available / sizeof(typename E::Dyn), kMaxDynamicEntries);
        for (uint64_t i = 0; i < count; ++i) {
            typename E::Dyn entry;
            if (!Read(offset + i * sizeof entry, sizeof entry, &entry))
                return false;
            const uint64_t value = entry.d_un.d_val;
            switch (entry.d_tag) {
            case DT_NULL:
                return true;
            case DT_NEEDED:
                // The 1024th name is still accepted; one more makes the object damaged.
                if (refs.Needed.size() >= kMaxNeeded)
                    return false;
                refs.Needed.push_back(value);
                break;
            case DT_RUNPATH:
                refs.RunPath.push_back(value);
                break;
            case DT_RPATH:
                refs.RPath.push_back(value);
                break;
            case DT_STRTAB:
                // A repeated entry replaces the earlier value, unlike the name and path entries,
                // which add up.
                refs.StrTab = value;
                refs.HasStrTab = true;
                break;
            case DT_STRSZ:
                refs.StrSize = value;
                refs.HasStrSize = true;
                break;
            default:
                break;
            }
        }
        // The loader reads on to the end marker: without one here it would read other bytes as entries.
        return false;
    }

    const uint64_t size_;
    // Kept by reference, so the reader must outlive the parser.
    const TReader& read_;
    std::vector<typename E::Phdr> loads_;
    std::optional<typename E::Phdr> dynamic_;
};

} // namespace

TElfRead ReadElfNeeds(uint64_t size, const TReader& read, TElfNeeds& needs)
{
    needs = {};
    unsigned char ident[EI_NIDENT];
    // The size is tested first so that ident is filled before its bytes are compared. Class and
    // byte order must be settled here, because the parser reads the structures in the host's own
    // layout.
    if (size < sizeof ident || !read(0, sizeof ident, ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0 ||
        ident[EI_CLASS] != TOwnElf::kClass || ident[EI_DATA] != (LittleEndianHost() ? ELFDATA2LSB : ELFDATA2MSB))
        return TElfRead::NotOurs;
    const TElfRead result = TElfParser<TOwnElf>(size, read).Run(needs);
    // The parser may have added some names before it met the damage; a partial list must not reach
    // the caller.
    if (result != TElfRead::Read)
        needs = {};
    return result;
}

TElfRead ReadElfNeeds(int fd, TElfNeeds& needs)
{
    struct stat st{};
    if (fstat(fd, &st) != 0 || st.st_size < 0) {
        needs = {};
        return TElfRead::Damaged;
    }
    return ReadElfNeeds(
        uint64_t(st.st_size),
        [fd](uint64_t offset, size_t count, void* out) {
            size_t done = 0;
            while (done < count) {
                // pread leaves the descriptor's file position alone, and may deliver less than
                // asked, so the loop goes on from what has arrived.
                const ssize_t got = pread(fd, static_cast<char*>(out) + done, count - done, off_t(offset + done));
                if (got < 0 && errno == EINTR)
                    continue;
                // 0 means the file ends before the requested range does, for instance because it
                // shrank after fstat.
                if (got <= 0)
                    return false;
                done += size_t(got);
            }
            return true;
        },
        needs);
}

TElfRead ReadElfNeeds(std::string_view bytes, TElfNeeds& needs)
{
    return ReadElfNeeds(
        bytes.size(),
        [bytes](uint64_t offset, size_t count, void* out) {
            if (offset > bytes.size() || count > bytes.size() - offset)
                return false;
            std::memcpy(out, bytes.data() + offset, count);
            return true;
        },
        needs);
}
