/*
 * Stores a compiled scheme as a compressed body and reads it back. Writing builds the body in
 * memory, because its size goes in front of the compressed data; reading compares the declared
 * sizes, expands the body and parses it. The body holds settings, the keyword table and then the
 * scheme tables, and the writer and reader must agree on that order byte for byte. Character
 * groups are stored in full wherever they occur, and the reader turns them back into ids by
 * registering them with the keyword table, which therefore has to be loaded before the tables.
 */
#include "editor/core/scheme/compiled_tables.h"
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/compress/compressor.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/lang/syntax_keywords.h"
#include "editor/core/scheme/scheme_tables.h"
#include "platform/stream_io.h"
#include "platform/strutil.h"
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The smallest stored forms, to bound counts by what the body still holds.
constexpr int64_t kGroupBytes = 32 + 4 + 1;
// The first flag, a group of 37 bytes and the NotGroup flag: 39 bytes. A part with NotGroup set
// adds Custom and Value and takes 44.
constexpr int64_t kFirstPartBytes = 1 + kGroupBytes + 1;
// Include, NotGroup and a group count of zero. The form with Custom and Value takes 7 bytes, so
// this one is the lower bound.
constexpr int64_t kEndPartBytes = 3;
// 39 + 32 + 39 + 3 + 1 = 114 bytes. A change to what TBodyWriter::Token puts out must be followed
// here, or Count would refuse good bodies.
constexpr int64_t kTokenRecordBytes = kFirstPartBytes + 32 + kFirstPartBytes + kEndPartBytes + 1;
constexpr int64_t kRangeBytes = 2 + 2 + kTokenRecordBytes;

[[noreturn]] void Damaged(const char* what)
{
    throw EReadError(Format("Invalid compiled tables: %s", what));
}

// Restores the settings' stream version however the operation ends.
class TStreamVersionScope {
public:
    TStreamVersionScope(TQP_Settings& settings, int32_t version) : settings_(settings)
    {
        settings_.SetStreamVersion(version);
    }
    // The way out sets kCurrentStreamVersion, not the version found on entry.
    ~TStreamVersionScope() { settings_.SetStreamVersion(TQP_Settings::kCurrentStreamVersion); }
    TStreamVersionScope(const TStreamVersionScope&) = delete;
    TStreamVersionScope& operator=(const TStreamVersionScope&) = delete;

private:
    TQP_Settings& settings_;
};

// Mirror of TBodyReader: a field added, dropped or moved in one class has to change in the other
// at the same place.
class TBodyWriter {
public:
    TBodyWriter(TStream& s, const TQP_CharGroupManager& groups) : s_(s), groups_(groups) {}

    void Group(uint16_t id) { groups_.Get(id).SaveToStream(s_); }

    void First(const TSchemeFirstPart& p, bool start)
    {
        // In a token's start part First and Custom go out as 0 whatever the record holds; the
        // group, NotGroup and Value are stored as they are.
        StreamWriteByte(s_, start ? 0 : uint8_t(p.First));
        Group(p.Group);
        StreamWriteByte(s_, uint8_t(p.NotGroup));
        if (p.NotGroup) {
            StreamWriteByte(s_, start ? 0 : uint8_t(p.Custom));
            StreamWriteInteger(s_, p.Value);
        }
    }

    void End(const TSchemeEndPart& e)
    {
        StreamWriteByte(s_, uint8_t(e.Include));
        StreamWriteByte(s_, uint8_t(e.NotGroup));
        if (e.NotGroup) {
            StreamWriteByte(s_, uint8_t(e.Custom));
            StreamWriteInteger(s_, e.Value);
            return;
        }
        // The reader refuses more than four end groups, so the count is capped before it is
        // written and the loop stays in step with it.
        uint8_t count = std::min<uint8_t>(e.GroupCount, 4);
        StreamWriteByte(s_, count);
        for (uint8_t i = 0; i < count; ++i)
            Group(e.Groups[i]);
    }

    void Token(const TTokenRecord& t)
    {
        First(t.Start, true);
        StreamWriteStateSet(s_, t.ValidStates);
        First(t.Body, false);
        End(t.End);
        StreamWriteByte(s_, t.Token);
    }

    // Count, then per present record its index and what write() puts.
    template <class Array, class Write>
    void Indexed(const Array& items, Write write)
    {
        // The count stands before the records, so the array is walked twice. The index is written
        // as one byte, which limits the arrays to 256 slots.
        int32_t count = 0;
        for (const auto& item : items)
            count += item ? 1 : 0;
        StreamWriteInteger(s_, count);
        for (size_t i = 0; i < items.size(); ++i) {
            if (!items[i])
                continue;
            StreamWriteByte(s_, uint8_t(i));
            write(*items[i]);
        }
    }

private:
    TStream& s_;
    const TQP_CharGroupManager& groups_;
};

// Reads the tables part of a body from memory: every read is checked against what is left.
class TBodyReader {
public:
    // The reader keeps a pointer to the bytes and no copy, so they must outlive it. Parsing has a
    // side effect: new groups are added to keywords.
    TBodyReader(const char* data, size_t size, TSyntaxKeywords& keywords)
        : data_(reinterpret_cast<const uint8_t*>(data)), size_(size), keywords_(keywords)
    {
    }

    int64_t Remaining() const { return int64_t(size_ - pos_); }
    const uint8_t* Take(size_t n)
    {
        // pos_ never exceeds size_, so the subtraction cannot wrap, whereas pos_ + n could for a
        // huge n.
        if (size_ - pos_ < n)
            throw EReadError("Stream read error");
        const uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }
    uint8_t Byte() { return *Take(1); }
    bool Flag() { return Byte() != 0; }
    uint16_t Word()
    {
        // Put together byte by byte, low byte first, so the result does not depend on the machine:
        // 36 00 in hex gives 54.
        const uint8_t* p = Take(2);
        return uint16_t(p[0] | (p[1] << 8));
    }
    int32_t Integer()
    {
        const uint8_t* p = Take(4);
        return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
    }
    TStateSet Set()
    {
        TStateSet set;
        std::memcpy(set.Bits.data(), Take(32), 32);
        return set;
    }

    // A body holds tens of thousands of stored groups but only a few hundred different ones, often the same
    // one several times in a row: each is parsed and registered once, then found by its bytes.
    uint16_t Group()
    {
        // Three steps, cheapest first: compare with the group just read, look the bytes up in the
        // hash table, and parse them if they are new. Take has moved past the group already, so
        // all three leave the reader at the same place.
        const uint8_t* raw = Take(kGroupBytes);
        if (haveLast_ && std::memcmp(raw, last_, kGroupBytes) == 0)
            return lastId_;
        const uint64_t hash = Hash(raw);
        // The mask replaces a modulo, which needs a power of two: the table starts at 256 slots
        // and doubles. It is at most half full here, so probing is sure to meet a free slot.
        size_t i = size_t(hash) & (slots_.size() - 1);
        while (slots_[i].Used && (slots_[i].Hash != hash || std::memcmp(slots_[i].Raw.data(), raw, kGroupBytes) != 0))
            i = (i + 1) & (slots_.size() - 1);
        if (!slots_[i].Used)
            i = Register(raw, hash, i);
        // This comes after Register, which may have moved the slots to a new vector; last_ must
        // point into the current one.
        haveLast_ = true;
        last_ = slots_[i].Raw.data();
        lastId_ = slots_[i].Id;
        return lastId_;
    }

    TSchemeFirstPart First(bool start)
    {
        TSchemeFirstPart p;
        // The byte is read for a start part too, to keep the position right, but its value is then
        // ignored.
        const bool first = Flag();
        p.First = !start && first;
        p.Group = Group();
        p.NotGroup = Flag();
        if (p.NotGroup) {
            p.Custom = Flag();
            p.Value = Integer();
        }
        return p;
    }

    TSchemeEndPart End()
    {
        TSchemeEndPart e;
        e.Include = Flag();
        e.NotGroup = Flag();
        if (e.NotGroup) {
            e.Custom = Flag();
            e.Value = Integer();
            return e;
        }
        e.GroupCount = Byte();
        // Checked before the loop, which would otherwise index Groups with a number taken from the
        // stream.
        if (e.GroupCount > 4)
            Damaged("more than 4 end groups");
        for (uint8_t i = 0; i < e.GroupCount; ++i)
            e.Groups[i] = Group();
        return e;
    }

    std::unique_ptr<TTokenRecord> Token()
    {
        auto t = std::make_unique<TTokenRecord>();
        t->Start = First(true);
        t->ValidStates = Set();
        t->Body = First(false);
        t->End = End();
        t->Token = Byte();
        return t;
    }

    // A count of records of at least recordBytes each, at most max.
    int32_t Count(int64_t recordBytes, int64_t max = 256)
    {
        const int32_t count = Integer();
        // Dividing what is left by the smallest record size exposes a false count before anything
        // is looped over. With 1000 bytes left and handler records of at least 43 bytes, 23 is the
        // highest count accepted.
        if (count < 0 || count > std::min<int64_t>(max, Remaining() / recordBytes))
            throw EReadError("Invalid count in stream");
        return count;
    }

    // Per-state tables may carry range lists; nothing uses them, so they are read past.
    void SkipRanges()
    {
        for (int32_t n = Count(kRangeBytes, INT32_MAX); n > 0; --n) {
            Word();
            Word();
            // The record has no length field and its size depends on its flags, so it has to be
            // parsed to get past it. The result is dropped, but groups met inside are still
            // registered with the keyword table.
            Token();
        }
    }

private:
    using TGroupBytes = std::array<uint8_t, kGroupBytes>;
    // Keeping the full hash lets Grow move entries without hashing again, and lets a probe pass
    // most other entries without comparing their bytes.
    struct TSlot {
        bool Used = false;
        uint16_t Id = 0;
        uint64_t Hash = 0;
        TGroupBytes Raw{};
    };

    static uint64_t Hash(const uint8_t* raw)
    {
        // Eight bytes at a time: the set is most of the key.
        uint64_t h = 0x9E3779B97F4A7C15ull;
        // With 37 bytes the loop runs at offsets 0, 8, 16 and 24 and so covers the first 32.
        for (size_t i = 0; i + 8 <= kGroupBytes; i += 8) {
            uint64_t w;
            std::memcpy(&w, raw + i, 8);
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        // Of the last five bytes, 32 and 36 are mixed in and the three between are left out.
        // Groups that differ only there share a hash, which costs extra probes but no mix-up,
        // since Group compares all the bytes.
        h ^= uint64_t(raw[kGroupBytes - 5]) | (uint64_t(raw[kGroupBytes - 1]) << 8);
        return h * 0xC4CEB9FE1A85EC53ull;
    }

    // Parses and registers a group not seen before and puts it into slot i; returns its slot.
    size_t Register(const uint8_t* raw, uint64_t hash, size_t i)
    {
        TMemoryStream ms(std::string(reinterpret_cast<const char*>(raw), kGroupBytes));
        TQP_CharGroup g;
        g.LoadFromStream(ms);
        const int registered = keywords_.AddGroup(g);
        // Ids travel as 16-bit numbers, so an id that does not fit is refused rather than cut to a
        // wrong group.
        if (registered < 0 || registered > 0xFFFF)
            Damaged("too many character groups");
        TSlot& slot = slots_[i];
        slot.Used = true;
        slot.Id = uint16_t(registered);
        slot.Hash = hash;
        std::memcpy(slot.Raw.data(), raw, kGroupBytes);
        // Keeps the table at most half full: the 128th group still fits into 256 slots, the 129th
        // doubles them to 512.
        if (++used_ * 2 <= slots_.size())
            return i;
        Grow();
        // Growing changes the mask and with it the entry's place, so i no longer holds and the
        // entry is looked up again.
        size_t j = size_t(hash) & (slots_.size() - 1);
        while (slots_[j].Hash != hash || std::memcmp(slots_[j].Raw.data(), raw, kGroupBytes) != 0)
            j = (j + 1) & (slots_.size() - 1);
        return j;
    }

    void Grow()
    {
        // After the swap, old holds the entries and slots_ the larger empty table. The entries are
        // known to differ, so finding a free slot is enough and no bytes are compared.
        std::vector<TSlot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const TSlot& s : old) {
            if (!s.Used)
                continue;
            size_t j = size_t(s.Hash) & (slots_.size() - 1);
            while (slots_[j].Used)
                j = (j + 1) & (slots_.size() - 1);
            slots_[j] = s;
        }
        // last_ points into the old vector, which goes away on return, so the shortcut must be off
        // until Group sets it anew.
        haveLast_ = false;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    TSyntaxKeywords& keywords_;
    std::vector<TSlot> slots_ = std::vector<TSlot>(256);
    size_t used_ = 0;
    bool haveLast_ = false;
    const uint8_t* last_ = nullptr;
    uint16_t lastId_ = 0;
};

// The state set stored for a trigger record: the first non-empty one in token order.
TStateSet TriggerStates(const TTriggerRecord& t)
{
    // The format has room for one state set per trigger, while the record keeps one for each token
    // value. On reading, this set is given to all the tokens in the trigger's Tokens.
    for (const TStateSet& s : t.States)
        if (!s.IsEmpty())
            return s;
    return TStateSet();
}

// Body sizes travel as 32-bit numbers; a bigger body is refused before anything is read.
void CheckBodySize(int64_t size)
{
    if (size < 0 || size > kMaxSchemeBodySize)
        Damaged("body size out of range");
}

} // namespace

void WriteSchemeBody(TStream& s, TQP_Settings& settings, TSyntaxKeywords& keywords, const TSchemeTables& tables)
{
    {
        TStreamVersionScope version(settings, kSchemeTablesVersion);
        settings.SaveToStream(s);
    }
    {
        // The keyword table carries the scheme's case flag, so that a scheme without keywords keeps it too.
        const uint8_t ownFlag = keywords.CaseFlag();
        keywords.SetCaseFlag(tables.CaseSensitive ? 1 : 0);
        // Restoring in a destructor puts the caller's case flag back even when SaveToStream
        // throws.
        struct TRestore {
            TSyntaxKeywords& k;
            uint8_t flag;
            ~TRestore() { k.SetCaseFlag(flag); }
        } restore{keywords, ownFlag};
        keywords.SaveToStream(s);
    }

    TBodyWriter w(s, keywords.Groups());
    w.Indexed(tables.Handlers, [&](const THandlerRecord& h) {
        w.First(h.Body, false);
        w.End(h.End);
    });
    w.Indexed(tables.DefaultTokens, [&](const TTokenRecord& t) { w.Token(t); });

    // Context sets equal to the start set (or empty, which means the same) are left out.
    int32_t contexts = 0;
    // This test must match the one in the loop below, otherwise the count would disagree with the
    // records that follow. On reading, a set left out stays as it was in the fresh tables.
    for (const TStateSet& c : tables.ContextStates)
        contexts += (!c.IsEmpty() && c != tables.StartSet) ? 1 : 0;
    StreamWriteInteger(s, contexts);
    for (size_t i = 0; i < 256; ++i) {
        const TStateSet& c = tables.ContextStates[i];
        if (c.IsEmpty() || c == tables.StartSet)
            continue;
        StreamWriteByte(s, uint8_t(i));
        StreamWriteStateSet(s, c);
    }

    w.Indexed(tables.StateRecords, [&](const TStateRecord& r) {
        StreamWriteStateSet(s, r.Valid);
        StreamWriteStateSet(s, r.Add);
        StreamWriteStateSet(s, r.Remove);
        StreamWriteByte(s, uint8_t(r.Container));
        StreamWriteByte(s, uint8_t(r.NoChange));
        StreamWriteByte(s, r.Flags);
    });

    if (tables.NoStateTables) {
        // A count of zero is all the reader needs: it finds no states with tables and sets
        // NoStateTables from that.
        StreamWriteInteger(s, 0);
    } else {
        w.Indexed(tables.StateTokens, [&](const TTokenTable& table) {
            int32_t records = 0;
            for (const auto& t : table)
                records += t ? 1 : 0;
            StreamWriteInteger(s, records);
            for (size_t c = 0; c < 256; ++c) {
                if (!table[c])
                    continue;
                StreamWriteByte(s, uint8_t(c));
                w.Token(*table[c]);
                // The reader expects a range count after each token of a state table, so these
                // four zero bytes cannot be dropped.
                StreamWriteInteger(s, 0); // range list
            }
        });
    }

    StreamWriteStateSet(s, tables.AnchorSet);
    StreamWriteStateSet(s, tables.BoundSet);
    StreamWriteStateSet(s, tables.StartSet);
    StreamWriteByte(s, uint8_t(tables.UsesCustomParse));

    int32_t triggers = 0;
    for (const auto& t : tables.Triggers)
        triggers += t ? 1 : 0;
    // This count is a 16-bit word, unlike the 32-bit counts of the other tables, and the reader
    // fetches it with Word to match.
    StreamWriteWord(s, uint16_t(triggers));
    for (size_t i = 0; i < 256; ++i) {
        if (!tables.Triggers[i])
            continue;
        StreamWriteByte(s, uint8_t(i));
        StreamWriteStateSet(s, tables.Triggers[i]->Tokens);
        StreamWriteStateSet(s, TriggerStates(*tables.Triggers[i]));
    }
}

void ReadSchemeBody(TStream& s, uint16_t version, TQP_Settings& settings, TSyntaxKeywords& keywords,
                    TSchemeTables& tables)
{
    {
        // A body newer than this code knows has its settings read at version 54; an older one uses
        // its own number.
        TStreamVersionScope scope(settings, std::min<int32_t>(version, kSchemeTablesVersion));
        settings.LoadFromStream(s);
    }
    keywords.LoadFromStream(s);
    tables.CaseSensitive = keywords.CaseFlag() != 0;

    // The tables are read in place when the body is in memory already, as it is after expanding.
    std::string copy;
    const char* rest = nullptr;
    const size_t restSize = size_t(std::max<int64_t>(0, s.Remaining()));
    if (auto* memory = dynamic_cast<TMemoryStream*>(&s)) {
        // rest points into the stream's own buffer, so the stream must not change while r is in
        // use. Its position goes to the end at once, because the reader keeps its own.
        rest = memory->Memory() + memory->GetPosition();
        memory->SetPosition(memory->GetSize());
    } else {
        copy.resize(restSize);
        s.ReadBuffer(copy.data(), int64_t(restSize));
        rest = copy.data();
    }
    TBodyReader r(rest, restSize, keywords);
    for (int32_t n = r.Count(1 + kFirstPartBytes + kEndPartBytes); n > 0; --n) {
        uint8_t token = r.Byte();
        auto h = std::make_unique<THandlerRecord>();
        h->Body = r.First(false);
        h->End = r.End();
        // If a token occurs twice, the later record replaces the earlier one. The other tables
        // behave the same way.
        tables.Handlers[token] = std::move(h);
    }
    for (int32_t n = r.Count(1 + kTokenRecordBytes); n > 0; --n) {
        uint8_t c = r.Byte();
        tables.DefaultTokens[c] = r.Token();
    }
    for (int32_t n = r.Count(1 + 32); n > 0; --n) {
        uint8_t token = r.Byte();
        tables.ContextStates[token] = r.Set();
    }
    for (int32_t n = r.Count(1 + 3 * 32 + 3); n > 0; --n) {
        uint8_t token = r.Byte();
        auto st = std::make_unique<TStateRecord>();
        st->Valid = r.Set();
        st->Add = r.Set();
        st->Remove = r.Set();
        st->Container = r.Flag();
        st->NoChange = r.Flag();
        st->Flags = r.Byte();
        tables.StateRecords[token] = std::move(st);
    }
    // The smallest entry is a state byte and a zero record count, five bytes in all.
    for (int32_t n = r.Count(1 + 4); n > 0; --n) {
        uint8_t state = r.Byte();
        auto table = std::make_unique<TTokenTable>();
        for (int32_t k = r.Count(1 + kTokenRecordBytes + 4); k > 0; --k) {
            uint8_t c = r.Byte();
            (*table)[c] = r.Token();
            r.SkipRanges();
        }
        tables.StateTokens[state] = std::move(table);
        // A state whose table holds no records is included as well, so it still counts as having a
        // table.
        tables.StatesWithTables.Include(state);
    }
    tables.NoStateTables = tables.StatesWithTables.IsEmpty();
    tables.AnchorSet = r.Set();
    tables.BoundSet = r.Set();
    tables.StartSet = r.Set();
    tables.UsesCustomParse = r.Flag();

    // Bodies of versions 50 to 53 end before this point, and their Triggers are left untouched.
    if (version >= kFirstTriggerTablesVersion) {
        uint16_t count = r.Word();
        // A trigger takes 65 bytes, its token and two sets of 32, so the full 256 need 16640
        // bytes.
        if (count > 256 || int64_t(count) * (1 + 64) > r.Remaining())
            Damaged("trigger count out of range");
        for (uint16_t n = 0; n < count; ++n) {
            uint8_t token = r.Byte();
            auto t = std::make_unique<TTriggerRecord>();
            t->Tokens = r.Set();
            TStateSet states = r.Set();
            for (int v = 0; v < 256; ++v)
                if (t->Tokens.Contains(v))
                    t->States[size_t(v)] = states;
            tables.Triggers[token] = std::move(t);
        }
    }
    // Later versions may add to the body; ours ends here.
    if (version <= kSchemeTablesVersion && r.Remaining() != 0)
        Damaged("bytes after the body");
}

void WriteSchemeTables(TStream& stream, TQP_Settings& settings, TSyntaxKeywords& keywords, const TSchemeTables& tables)
{
    TMemoryStream body;
    WriteSchemeBody(body, settings, keywords, tables);
    CheckBodySize(body.GetSize());
    StreamWriteWord(stream, kSchemeTablesVersion);
    StreamWriteInteger(stream, int32_t(body.GetSize()));
    CompressStream(body, stream, cmKH);
}

void ReadSchemeTables(TStream& stream, uint16_t version, TQP_Settings& settings, TSyntaxKeywords& keywords,
                      TSchemeTables& tables)
{
    // The caller has already read the version word and passes it in, so the stream stands at the
    // body size.
    const int32_t size = StreamReadInteger(stream);
    CheckBodySize(size);
    // The container's own size must agree before anything is expanded.
    const int64_t start = stream.GetPosition();
    uint8_t header[8];
    // Bytes 4 to 7 of the container hold its own expanded size, low byte first. With fewer than 8
    // bytes left the comparison is passed over and the short data goes to DecompressStream.
    if (stream.Read(header, 8) == 8) {
        const int32_t declared = int32_t(uint32_t(header[4]) | (uint32_t(header[5]) << 8) |
                                         (uint32_t(header[6]) << 16) | (uint32_t(header[7]) << 24));
        if (declared != size)
            Damaged("body size does not match");
    }
    // The decompressor needs the container from its first byte, so the look at the header is
    // undone.
    stream.SetPosition(start);
    TMemoryStream body;
    // Reserving is held back until the size has passed both the limit and the comparison, so a
    // false number cannot claim a large block.
    body.Data().reserve(size_t(size));
    DecompressStream(stream, body);
    body.SetPosition(0);
    ReadSchemeBody(body, version, settings, keywords, tables);
}
