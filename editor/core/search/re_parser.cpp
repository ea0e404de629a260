/*
 * Turns a search pattern into a byte program and runs it over an editor's text by backtracking.
 * Compile parses the pattern into nodes, then emits them twice, first to size the buffer and then
 * to fill it. MatchStream tries one start position after another with Run, which follows the
 * program's nodes, reads characters through the stream and keeps on one stack both the choices to
 * return to and the state to restore. The record and group positions left behind feed the SubExpr
 * methods and ExpandReplacement, so those describe the latest search. CR is the line break
 * throughout.
 */
#include "editor/core/search/re_parser.h"
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/text/ed_stream.h"
#include "editor/core/text/quillopane_view.h"
#include "editor/core/text/text_store.h"
#include "platform/strutil.h"
#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The group number is part of the opcode: group 3 opens with 23 and closes with 43. Operands
// follow the header: 256 table bytes for ANYOF and ANYBUT, a NUL-terminated string for EXACTLY, a
// 16-bit counter number for CDEC, CPOS and CEXH, and for CSET a 16-bit value after it.
enum TOpcode : uint8_t {
    opEND = 0,
    opBOL = 1,
    opEOL = 2,
    opANY = 3,
    opANYOF = 4,
    opANYBUT = 5,
    opBRANCH = 6,
    opBACK = 7,
    opEXACTLY = 8,
    opNOTHING = 9,
    opSTAR = 10,
    opPLUS = 11,
    opOPEN = 20,  // + group 1..9
    opCLOSE = 40, // + group 1..9
    opCSET = 150,
    opCDEC = 152,
    opCPOS = 154,
    opCEXH = 155,
};

// Byte 0 of a program. Nodes start at 1, so a program size of 1 means that nothing is compiled.
constexpr uint8_t kSignature = 0234;
constexpr int32_t kNodeHeader = 3; // opcode and a 16-bit big-endian offset to the next node

// Choice, star and Bol frames are places to resume and are counted in choices_. The other kinds
// hold an old value that Backtrack writes back while it pops down to the next place to resume.
enum TFrameKind : int32_t {
    fkChoice,     // resume at Node with Pos
    fkStar,       // retry a STAR/PLUS at Node whose run began at Pos with Value characters
    fkBol,        // "^" at the text start: pass over the CR there after all
    fkGroupStart, // restore the start of group Node
    fkGroupEnd,
    fkCounter,
    fkFirstRecord,
};

// Raised inside the matcher when the step or stack bound is reached.
struct TLimitReached {};

// Unwinds the parser or the emitter up to Compile, which keeps both values. Pos counts from 1; the
// emitter no longer knows a place in the pattern and gives 1.
struct TCompileError {
    int Id;
    int Pos;
};

// ---------------------------------------------------------------- parsing

struct TRENode {
    enum TKind : uint8_t { Empty, Lit, Any, Set, Bol, Eol, Group, Alt, Seq, Repeat };
    TKind Kind = Empty;
    // True when the node can match without consuming a character. "*", "+" and "{" refuse such an
    // atom, because a pass that consumes nothing would let the loop run on without progress.
    bool CanBeEmpty = false;
    bool Simple = false;  // one character wide: STAR and PLUS take it directly
    bool Folded = false;  // the alternation a double bar was rewritten to
    bool Negate = false;  // Set: ANYBUT
    int GroupNo = 0;
    int SetIndex = -1;
    int Min = 0;
    int Max = 0;          // Repeat: -1 unbounded
    int Counter = -1;
    std::string Text;     // Lit
    // Indexes into the parser's Nodes. A node can be the kid of more than one parent, as Fold
    // does, and is then emitted once for each.
    std::vector<int> Kids;
};

using TCharTable = std::array<uint8_t, 256>;

// Recursive descent: ParseAlt calls ParseSeq, that ParsePiece, that ParseAtom, and a "(" leads
// back to ParseAlt. The methods return indexes, because a reference into Nodes does not survive
// the next Add. An error leaves by exception at the current position.
class TPatternParser {
public:
    explicit TPatternParser(std::string_view p) : p_(p) {}

    int Parse()
    {
        if (p_.empty())
            Error(reInvalidParameter);
        int root = ParseAlt();
        if (!AtEnd())
            Error(reUnmatchedParenthesis); // a ")" without its "("
        return root;
    }

    std::vector<TRENode> Nodes;
    std::vector<TCharTable> Sets;
    int Groups = 0;
    int Counters = 0;

private:
    bool AtEnd() const { return pos_ >= p_.size(); }
    char Cur() const { return p_[pos_]; }
    [[noreturn]] void Error(int id) const { throw TCompileError{id, int(pos_) + 1}; }

    int Add(TRENode node)
    {
        Nodes.push_back(std::move(node));
        return int(Nodes.size()) - 1;
    }
    int AddKind(TRENode::TKind kind, bool canBeEmpty, bool simple)
    {
        TRENode n;
        n.Kind = kind;
        n.CanBeEmpty = canBeEmpty;
        n.Simple = simple;
        return Add(std::move(n));
    }
    int AddLit(std::string text)
    {
        TRENode n;
        n.Kind = TRENode::Lit;
        n.CanBeEmpty = text.empty();
        n.Simple = text.size() == 1;
        n.Text = std::move(text);
        return Add(std::move(n));
    }
    // The table keeps the members as written, and negation is a flag for the emitter. The matcher
    // can so refuse a NUL for negated sets too.
    int AddSet(const TCharTable& table, bool negate)
    {
        Sets.push_back(table);
        TRENode n;
        n.Kind = TRENode::Set;
        n.Simple = true;
        n.Negate = negate;
        n.SetIndex = int(Sets.size()) - 1;
        return Add(std::move(n));
    }
    int AddGroup(int number, int body)
    {
        TRENode n;
        n.Kind = TRENode::Group;
        n.GroupNo = number;
        n.CanBeEmpty = Nodes[size_t(body)].CanBeEmpty;
        n.Kids = {body};
        return Add(std::move(n));
    }
    // A max of -1 means unbounded. The counter numbers handed out here become the size of the
    // matcher's counters_, and the test for the plain forms has to agree with the cases EmitRepeat
    // handles before EmitCounted: x{2,} and x{0,3} get a counter, x{1,} and x{0,1} do not.
    int AddRepeat(int atom, int min, int max)
    {
        TRENode n;
        n.Kind = TRENode::Repeat;
        n.Min = min;
        n.Max = max;
        n.CanBeEmpty = min == 0 || Nodes[size_t(atom)].CanBeEmpty;
        n.Kids = {atom};
        // Only the general counted forms need a counter of their own.
        bool plain = max == 0 || (min <= 1 && (max == 1 || max == -1));
        if (!plain)
            n.Counter = Counters++;
        return Add(std::move(n));
    }

    // Alternatives up to ")" or the end. A double bar joins the alternatives on its two sides:
    // A||B stands for ((A'B'?)|(B'A'?)), where A' and B' are groups unless already one group.
    int ParseAlt()
    {
        // firstNode and firstGroup mark where the current alternative began, so that Wrap can
        // renumber just the groups inside it. A double bar binds tighter than a single one: a|b||c
        // has the alternatives a and b||c.
        std::vector<int> alts;
        size_t firstNode = Nodes.size();
        int firstGroup = Groups;
        int cur = ParseSeq();
        while (!AtEnd() && Cur() == '|') {
            if (pos_ + 1 < p_.size() && p_[pos_ + 1] == '|') {
                pos_ += 2;
                int a = Wrap(cur, firstNode, firstGroup);
                // Both marks must be taken before ParseSeq adds the nodes and groups of the right
                // side.
                size_t bNode = Nodes.size();
                int bGroup = Groups;
                int b = Wrap(ParseSeq(), bNode, bGroup);
                cur = Fold(a, b);
                continue;
            }
            ++pos_;
            alts.push_back(cur);
            firstNode = Nodes.size();
            firstGroup = Groups;
            cur = ParseSeq();
        }
        alts.push_back(cur);
        if (alts.size() == 1)
            return alts[0];
        TRENode n;
        n.Kind = TRENode::Alt;
        for (int a : alts)
            n.CanBeEmpty = n.CanBeEmpty || Nodes[size_t(a)].CanBeEmpty;
        n.Kids = std::move(alts);
        return Add(std::move(n));
    }

    // Gives an alternative of a double bar its own group, numbered before the groups inside it.
    int Wrap(int alt, size_t firstNode, int firstGroup)
    {
        // An alternative that is one group already keeps its number, and the result of an earlier
        // double bar is taken as it is, so a||b||c folds a||b with c without a further group
        // around the pair.
        const TRENode& n = Nodes[size_t(alt)];
        if (n.Kind == TRENode::Group || n.Folded)
            return alt;
        if (Groups >= TREParser::kMaxSubExpressions)
            Error(reTooManySubExpressions);
        // In (a)b||c the group (a) was parsed as 1. The new group around (a)b takes 1 and pushes
        // (a) to 2; c is wrapped afterwards as 3. Nodes before firstNode belong to earlier
        // alternatives and keep their numbers.
        for (size_t i = firstNode; i < Nodes.size(); ++i)
            if (Nodes[i].Kind == TRENode::Group)
                ++Nodes[i].GroupNo;
        ++Groups;
        return AddGroup(firstGroup + 1, alt);
    }

    // Builds both orders from the same two nodes, so group numbers and counters occur twice in the
    // program. That works because a match takes one of the two branches. The left side first is
    // the preferred order. The code doubles with each further double bar, up to the program size
    // limit.
    int Fold(int a, int b)
    {
        auto pair = [&](int x, int y) {
            TRENode s;
            s.Kind = TRENode::Seq;
            // The second half is optional, so the first half alone decides whether the pair can be
            // empty.
            s.CanBeEmpty = Nodes[size_t(x)].CanBeEmpty;
            s.Kids = {x, AddRepeat(y, 0, 1)};
            return Add(std::move(s));
        };
        int first = pair(a, b);
        int second = pair(b, a);
        TRENode n;
        n.Kind = TRENode::Alt;
        n.Folded = true;
        n.CanBeEmpty = Nodes[size_t(a)].CanBeEmpty || Nodes[size_t(b)].CanBeEmpty;
        n.Kids = {first, second};
        return Add(std::move(n));
    }

    // A single piece is returned without a Seq around it, which lets Wrap recognise an alternative
    // that is just one group. No piece at all, as in "a|" or "()", is valid and gives an Empty
    // node.
    int ParseSeq()
    {
        std::vector<int> pieces;
        while (!AtEnd() && Cur() != '|' && Cur() != ')')
            pieces.push_back(ParsePiece());
        if (pieces.empty())
            return AddKind(TRENode::Empty, true, false);
        if (pieces.size() == 1)
            return pieces[0];
        TRENode n;
        n.Kind = TRENode::Seq;
        n.CanBeEmpty = true;
        for (int p : pieces)
            n.CanBeEmpty = n.CanBeEmpty && Nodes[size_t(p)].CanBeEmpty;
        n.Kids = std::move(pieces);
        return Add(std::move(n));
    }

    // Reads an atom and at most one repeat operator. "?" also accepts an atom that can be empty,
    // since it makes no loop. A "*", "+" or "?" behind the operator is a nested repeat; a "{"
    // there reaches ParseAtom as the next piece and fails as an invalid repeat.
    int ParsePiece()
    {
        int atom = ParseAtom();
        if (AtEnd())
            return atom;
        char c = Cur();
        int piece;
        if (c == '*' || c == '+') {
            if (Nodes[size_t(atom)].CanBeEmpty)
                Error(reInvalidRepeat);
            ++pos_;
            piece = AddRepeat(atom, c == '+' ? 1 : 0, -1);
        } else if (c == '?') {
            ++pos_;
            piece = AddRepeat(atom, 0, 1);
        } else if (c == '{') {
            if (Nodes[size_t(atom)].CanBeEmpty)
                Error(reInvalidRepeat);
            int min = 0, max = 0;
            ParseCount(min, max);
            piece = AddRepeat(atom, min, max);
        } else {
            return atom;
        }
        if (!AtEnd() && (Cur() == '*' || Cur() == '+' || Cur() == '?'))
            Error(reNestedRepeat);
        return piece;
    }

    // {n} {n,} {,m} {n,m}: decimal counts up to 65535, at least one of them, m not below n.
    void ParseCount(int& min, int& max)
    {
        // The number reader leaves its variable alone when no digit stands there, and its result
        // tells {,5} (0 to 5) from {5,} (5 to unbounded). Both "{}" and "{,}" end without a count
        // and are refused.
        ++pos_;
        auto number = [&](int& v) {
            if (AtEnd() || Cur() < '0' || Cur() > '9')
                return false;
            v = 0;
            while (!AtEnd() && Cur() >= '0' && Cur() <= '9') {
                v = v * 10 + (Cur() - '0');
                // Tested after each digit, so v cannot overflow however many digits follow. The
                // bound is also what the two bytes of Word can hold.
                if (v > 65535)
                    Error(reInvalidRange);
                ++pos_;
            }
            return true;
        };
        bool hasMin = number(min);
        bool hasMax;
        if (!AtEnd() && Cur() == ',') {
            ++pos_;
            hasMax = number(max);
            if (!hasMax)
                max = -1;
            if (!hasMin)
                min = 0;
        } else {
            hasMax = hasMin;
            max = min;
        }
        if (!hasMin && !hasMax)
            Error(reInvalidRange);
        if (AtEnd() || Cur() != '}')
            Error(reInvalidRange);
        if (max != -1 && max < min)
            Error(reInvalidRange);
        ++pos_;
    }

    int ParseAtom()
    {
        char c = Cur();
        switch (c) {
        case '(': {
            if (Groups >= TREParser::kMaxSubExpressions)
                Error(reTooManySubExpressions);
            // Numbered before the body is parsed, so groups count by their opening parenthesis: in
            // ((a)b) the outer one is 1.
            int number = ++Groups;
            ++pos_;
            int body = ParseAlt();
            // ParseAlt comes back at the end or at a ")", so what is not the end here is the
            // closing parenthesis.
            if (AtEnd())
                Error(reUnmatchedParenthesis);
            ++pos_;
            return AddGroup(number, body);
        }
        case '*':
        case '+':
        case '?':
        case '{':
            // Error does not return, so these cases do not run on into "^". A repeat operator here
            // has no atom in front of it.
            Error(reInvalidRepeat);
        case '^':
            ++pos_;
            return AddKind(TRENode::Bol, true, false);
        case '$':
            ++pos_;
            return AddKind(TRENode::Eol, true, false);
        case '.':
            ++pos_;
            return AddKind(TRENode::Any, false, true);
        case '[':
            return ParseClass();
        case '"':
            return ParseString();
        case '\\': {
            ++pos_;
            if (AtEnd())
                Error(reUnexpectedEnd);
            char e = Cur();
            const char* members = nullptr;
            switch (e) {
            case 'd': case 'D': members = "0123456789"; break;
            case 'w': case 'W': members = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"; break;
            case 's': case 'S': members = "\r \n\f\t\b"; break;
            default: break;
            }
            // These shorthands are known here alone. Within brackets or quotes the escape goes
            // through ParseEscape, where \d is just the letter d. The upper-case letter negates,
            // and \D and \W therefore also match a CR, while \S does not, as CR is among its
            // members.
            if (members) {
                ++pos_;
                TCharTable table{};
                for (const char* m = members; *m; ++m)
                    table[uint8_t(*m)] = 1;
                return AddSet(table, e >= 'A' && e <= 'Z');
            }
            return AddLit(std::string(1, char(ParseEscape())));
        }
        default:
            ++pos_;
            return AddLit(std::string(1, c));
        }
    }

    // The character of an escape; pos_ stands after the "\" and not at the end.
    uint8_t ParseEscape()
    {
        auto hex = [](char h) {
            if (h >= '0' && h <= '9')
                return h - '0';
            h = LowCaseChar(h);
            return (h >= 'a' && h <= 'f') ? h - 'a' + 10 : -1;
        };
        char e = Cur();
        ++pos_;
        if (e >= '0' && e <= '7') {
            // Reading stops before the value would pass 255: \101 gives 65, but \400 gives 32 from
            // its first two digits and leaves the "0" as the next character.
            int v = e - '0';
            // Up to three digits, as long as the value stays a character.
            for (int i = 0; i < 2 && !AtEnd() && Cur() >= '0' && Cur() <= '7' && v * 8 + (Cur() - '0') <= 255; ++i) {
                v = v * 8 + (Cur() - '0');
                ++pos_;
            }
            return uint8_t(v);
        }
        // The letter's case does not matter. \n gives CR and \r gives LF, since CR is the line
        // break in the editor's text, and \n has to find it.
        switch (LowCaseChar(e)) {
        case 'b': return 8;
        case 'f': return 12;
        case 'n': return 13;
        case 'r': return 10;
        case 't': return 9;
        case 'x': {
            if (AtEnd() || hex(Cur()) < 0)
                Error(reHexDigitExpected);
            int v = hex(Cur());
            ++pos_;
            if (!AtEnd() && hex(Cur()) >= 0) {
                v = v * 16 + hex(Cur());
                ++pos_;
            }
            return uint8_t(v);
        }
        default:
            return uint8_t(e);
        }
    }

    // One member or range bound, escaped or not. The caller has checked that the pattern is not at
    // its end.
    uint8_t ClassChar()
    {
        if (Cur() != '\\')
            return uint8_t(p_[pos_++]);
        ++pos_;
        if (AtEnd())
            Error(reUnexpectedEnd);
        return ParseEscape();
    }

    // "[" members "]"; a "]" right after the opening (or after "^") is a member.
    int ParseClass()
    {
        // The table collects members and ranges alike. A "-" right before the closing bracket is a
        // plain member, so [a-] holds a and "-".
        ++pos_;
        bool negate = false;
        if (!AtEnd() && Cur() == '^') {
            negate = true;
            ++pos_;
        }
        TCharTable table{};
        bool first = true;
        for (;;) {
            if (AtEnd())
                Error(reUnmatchedBracket);
            if (Cur() == ']' && !first) {
                ++pos_;
                break;
            }
            first = false;
            uint8_t lo = ClassChar();
            if (pos_ + 1 < p_.size() && Cur() == '-' && p_[pos_ + 1] != ']') {
                ++pos_;
                // Kept so that an inverted range is reported at its upper bound: [z-a] gives
                // position 4.
                size_t hiPos = pos_;
                uint8_t hi = ClassChar();
                if (hi < lo) {
                    pos_ = hiPos;
                    Error(reInvalidRange);
                }
                // An int counter, because a uint8_t would wrap at 255 and never end a range that
                // reaches the last character.
                for (int c = lo; c <= hi; ++c)
                    table[size_t(c)] = 1;
            } else {
                table[lo] = 1;
            }
        }
        return AddSet(table, negate);
    }

    // A double-quoted string: literal characters up to the next double quote, escapes allowed.
    int ParseString()
    {
        // The whole string is one atom: "ab"* repeats both characters, while ab* repeats the b
        // alone. Operators lose their meaning inside the quotes.
        ++pos_;
        std::string text;
        for (;;) {
            if (AtEnd())
                Error(reQuoteExpected);
            char c = Cur();
            if (c == '"') {
                ++pos_;
                break;
            }
            if (c == '\\') {
                ++pos_;
                if (AtEnd())
                    Error(reUnexpectedEnd);
                text += char(ParseEscape());
            } else {
                text += c;
                ++pos_;
            }
        }
        return AddLit(std::move(text));
    }

    std::string_view p_;
    size_t pos_ = 0;
};

// ---------------------------------------------------------------- code generation

// Runs twice over the parsed pattern: the sizing pass only counts bytes, the second writes them.
class TEmitter {
public:
    TEmitter(const TPatternParser& parsed, std::vector<uint8_t>* program)
        : nodes_(parsed.Nodes), sets_(parsed.Sets), program_(program)
    {
    }

    int32_t Size() const { return size_; }

    // The END node is linked last, when the whole chain from the root exists; the matcher accepts
    // on reaching it.
    int32_t EmitProgram(int root)
    {
        int32_t first = Emit(root);
        int32_t end = Node(opEND);
        Tail(first, end);
        return first;
    }

private:
    bool Sizing() const { return program_ == nullptr; }

    void Byte(uint8_t b)
    {
        // size_ is both the count and the write position, so both passes must emit the same bytes
        // in number. The size check throws in the sizing pass already, before a buffer is made.
        if (!Sizing())
            (*program_)[size_t(size_)] = b;
        if (++size_ > TREParser::kMaxProgramSize)
            throw TCompileError{reExpressionTooBig, 1};
    }
    void Word(int v)
    {
        Byte(uint8_t(v >> 8));
        Byte(uint8_t(v));
    }
    int32_t Node(uint8_t op)
    {
        int32_t at = size_;
        Byte(op);
        Word(0);
        return at;
    }
    // An offset of 0 stands for a node without a successor. Offsets are distances without a sign;
    // a BACK node counts backwards, which is how loops return to their start.
    int32_t NextOf(int32_t p) const
    {
        const auto& prog = *program_;
        int32_t offset = (prog[size_t(p) + 1] << 8) | prog[size_t(p) + 2];
        if (offset == 0)
            return -1;
        return prog[size_t(p)] == opBACK ? p - offset : p + offset;
    }
    // Points the last node of the chain starting at p at target.
    void Tail(int32_t p, int32_t target)
    {
        // The sizing pass has no links to follow. In the second pass the walk ends at the first
        // node without a successor, so the chain from p must not yet run in a circle: a loop has
        // to be linked in an order that keeps its BACK off the chain passed later.
        if (Sizing())
            return;
        int32_t scan = p;
        for (int32_t next; (next = NextOf(scan)) >= 0;)
            scan = next;
        auto& prog = *program_;
        int32_t offset = prog[size_t(scan)] == opBACK ? scan - target : target - scan;
        prog[size_t(scan) + 1] = uint8_t(offset >> 8);
        prog[size_t(scan) + 2] = uint8_t(offset);
    }
    // The same for the chain of a BRANCH's operand.
    void OpTail(int32_t branch, int32_t target)
    {
        if (!Sizing() && (*program_)[size_t(branch)] == opBRANCH)
            Tail(branch + kNodeHeader, target);
    }

    int32_t EmitLiteral(const std::string& text)
    {
        // EXACTLY needs at least one character and ends at a NUL, so an empty string and a string
        // with a NUL in it take other nodes. One NUL anywhere makes the whole string unmatchable.
        if (text.empty())
            return Node(opNOTHING);
        if (text.find('\0') != std::string::npos) {
            // A NUL never stands in the text: an empty class that nothing matches.
            int32_t n = Node(opANYOF);
            for (int i = 0; i < 256; ++i)
                Byte(0);
            return n;
        }
        int32_t n = Node(opEXACTLY);
        for (char c : text)
            Byte(uint8_t(c));
        Byte(0);
        return n;
    }

    // Emits a node with its kids and returns the offset of its first node, which is also the first
    // byte written. Callers count on that: the operand of a BRANCH or STAR is expected right
    // behind its header. The end of the returned chain stays open for the caller to link.
    int32_t Emit(int index)
    {
        const TRENode& n = nodes_[size_t(index)];
        switch (n.Kind) {
        case TRENode::Empty:
            return Node(opNOTHING);
        case TRENode::Lit:
            return EmitLiteral(n.Text);
        case TRENode::Any:
            return Node(opANY);
        case TRENode::Bol:
            return Node(opBOL);
        case TRENode::Eol:
            return Node(opEOL);
        case TRENode::Set: {
            int32_t at = Node(n.Negate ? opANYBUT : opANYOF);
            for (uint8_t b : sets_[size_t(n.SetIndex)])
                Byte(b);
            return at;
        }
        case TRENode::Group: {
            int32_t open = Node(uint8_t(opOPEN + n.GroupNo));
            int32_t body = Emit(n.Kids[0]);
            // The first Tail links OPEN to the body; the second then walks through the body to its
            // open end, which is where CLOSE belongs.
            Tail(open, body);
            Tail(open, Node(uint8_t(opCLOSE + n.GroupNo)));
            return open;
        }
        case TRENode::Alt: {
            // The BRANCH nodes form one chain that ends in a NOTHING, and the operand of each is
            // tied to the same NOTHING. The operands wait for the second loop because that node's
            // offset is known only then.
            int32_t first = -1;
            std::vector<int32_t> branches;
            for (int kid : n.Kids) {
                int32_t br = Node(opBRANCH);
                Emit(kid);
                if (first < 0)
                    first = br;
                else
                    Tail(first, br);
                branches.push_back(br);
            }
            int32_t ender = Node(opNOTHING);
            Tail(first, ender);
            for (int32_t br : branches)
                OpTail(br, ender);
            return first;
        }
        case TRENode::Seq: {
            int32_t first = -1, prev = -1;
            for (size_t i = 0; i < n.Kids.size(); ++i) {
                int32_t piece;
                // A repeated character is a Repeat and not a Lit, so in abc* the strings a and b
                // join to "ab" while c stays the operand of the star.
                if (nodes_[size_t(n.Kids[i])].Kind == TRENode::Lit) {
                    // Literal characters in a row become one string.
                    std::string text = nodes_[size_t(n.Kids[i])].Text;
                    while (i + 1 < n.Kids.size() && nodes_[size_t(n.Kids[i + 1])].Kind == TRENode::Lit)
                        text += nodes_[size_t(n.Kids[++i])].Text;
                    piece = EmitLiteral(text);
                } else {
                    piece = Emit(n.Kids[i]);
                }
                if (first < 0)
                    first = piece;
                else
                    Tail(prev, piece);
                prev = piece;
            }
            return first;
        }
        case TRENode::Repeat:
            return EmitRepeat(n);
        }
        throw TCompileError{reInternalError, 1};
    }

    int32_t EmitOptional(int atom)
    {
        // The second BRANCH has the NOTHING right behind it as its operand. Run saves a choice
        // where one BRANCH follows another, so the atom is tried first and skipping it is the way
        // back.
        int32_t br = Node(opBRANCH);
        Emit(atom);
        Tail(br, Node(opBRANCH));
        int32_t nothing = Node(opNOTHING);
        Tail(br, nothing);
        OpTail(br, nothing);
        return br;
    }

    int32_t EmitStar(int atom)
    {
        // STAR and PLUS hold the atom as operand, outside the chain, and the matcher counts its
        // run in one go. That is possible for an atom of one character only; the others take the
        // loop below.
        if (nodes_[size_t(atom)].Simple) {
            int32_t star = Node(opSTAR);
            Emit(atom);
            return star;
        }
        // (x BACK) | nothing: a loop that prefers one more pass.
        int32_t br = Node(opBRANCH);
        // BACK closes the circle from the body to br, but it lies in the operand of br. The later
        // Tail calls from br go over the second BRANCH to the NOTHING and do not enter the loop.
        int32_t body = Emit(atom);
        int32_t back = Node(opBACK);
        Tail(body, back);
        Tail(back, br);
        Tail(br, Node(opBRANCH));
        Tail(br, Node(opNOTHING));
        return br;
    }

    int32_t EmitPlus(int atom)
    {
        if (nodes_[size_t(atom)].Simple) {
            int32_t plus = Node(opPLUS);
            Emit(atom);
            return plus;
        }
        // x (BACK | nothing)
        int32_t body = Emit(atom);
        // The BACK becomes the operand of br and leads to the body again; it stays outside the
        // chain from body, which runs over br and the second BRANCH to the final NOTHING. The body
        // thus runs once before the first choice.
        int32_t br = Node(opBRANCH);
        Tail(body, br);
        Tail(Node(opBACK), body);
        Tail(br, Node(opBRANCH));
        Tail(body, Node(opNOTHING));
        return body;
    }

    // x{n,m}: a counter runs the n required passes, then (set to m - n) the optional ones.
    int32_t EmitCounted(const TRENode& n)
    {
        // For x{2,4} the counter is set to 2 and CEXH lets two passes through; it is then set to 4
        // - 2 = 2 for up to two more, each with a choice to stop. x{3} has the first part alone,
        // and x{2,} puts a star behind it. The atom may be emitted twice.
        const int atom = n.Kids[0];
        const int k = n.Counter;
        int32_t first = -1;
        auto link = [&](int32_t piece) {
            if (first < 0)
                first = piece;
            else
                Tail(first, piece);
        };
        if (n.Min > 0) {
            int32_t set = Node(opCSET);
            Word(k);
            Word(n.Min);
            int32_t test = Node(opCEXH); // spent: leave; else the pass that follows
            Word(k);
            // CEXH falls through to the node behind its operand, so the body must be emitted
            // directly after it. Its own successor stays open and is set by the next link, or by
            // the caller.
            int32_t body = Emit(atom);
            int32_t dec = Node(opCDEC);
            Word(k);
            Tail(body, dec);
            int32_t back = Node(opBACK);
            Tail(dec, back);
            Tail(back, test);
            Tail(set, test);
            link(set);
        }
        if (n.Max == -1) {
            link(EmitStar(atom));
        } else if (n.Max > n.Min) {
            int32_t set = Node(opCSET);
            Word(k);
            Word(n.Max - n.Min);
            int32_t test = Node(opCPOS); // passes left: try one more; else leave
            Word(k);
            // CPOS falls through to this node when the counter is used up, so it must stand
            // directly behind the operand. The way into another pass is the linked successor, br.
            int32_t spent = Node(opNOTHING);
            int32_t br = Node(opBRANCH);
            int32_t body = Emit(atom);
            int32_t dec = Node(opCDEC);
            Word(k);
            Tail(body, dec);
            int32_t back = Node(opBACK);
            Tail(dec, back);
            Tail(back, test);
            int32_t br2 = Node(opBRANCH);
            int32_t exit = Node(opNOTHING);
            Tail(set, test);
            Tail(test, br);
            Tail(br, br2);
            Tail(br2, exit);
            Tail(spent, exit);
            link(set);
        }
        return first;
    }

    // x{0} matches nothing and its atom leaves no code. A group in such an atom keeps its number
    // but is never set.
    int32_t EmitRepeat(const TRENode& n)
    {
        const int atom = n.Kids[0];
        if (n.Max == 0)
            return Node(opNOTHING);
        if (n.Min == 1 && n.Max == 1)
            return Emit(atom);
        if (n.Min == 0 && n.Max == 1)
            return EmitOptional(atom);
        if (n.Min == 0 && n.Max == -1)
            return EmitStar(atom);
        if (n.Min == 1 && n.Max == -1)
            return EmitPlus(atom);
        return EmitCounted(n);
    }

    const std::vector<TRENode>& nodes_;
    const std::vector<TCharTable>& sets_;
    std::vector<uint8_t>* program_;
    int32_t size_ = 1; // the signature
};

} // namespace

// The default also serves reInternalError, which the emitter raises for a node kind it does not
// know.
const char* REErrorMessage(int id)
{
    switch (id) {
    case reNoError: return "";
    case reInvalidParameter: return "Invalid parameter";
    case reTooManySubExpressions: return "Too many sub-expressions";
    case reUnmatchedParenthesis: return "Unmatched parenthesis";
    case reInvalidRepeat: return "Invalid repeat";
    case reNestedRepeat: return "Nested repeat";
    case reInvalidRange: return "Invalid range";
    case reUnmatchedBracket: return "Unmatched bracket";
    case reHexDigitExpected: return "Hex digit expected";
    case reUnexpectedEnd: return "Unexpected end of input";
    case reQuoteExpected: return "' expected";
    case reIndexRangeError: return "Index range error";
    case reExpressionTooBig: return "Expression too big";
    case reBacktrackLimit: return "Backtracking limit exceeded";
    default: return "Internal error";
    }
}

TREParser::TREParser() : program_(256, 0), record_(size_t(kMatchSlots), -1)
{
    program_[0] = kSignature;
}

// Negative values count as 0. With both at 0 the first step of the first candidate already ends
// the search with reBacktrackLimit. The limit is worked out anew in each MatchStream, so a change
// applies to the next search.
void TREParser::SetStepLimit(int64_t base, int64_t perCharacter)
{
    stepBase_ = std::max<int64_t>(base, 0);
    stepPerChar_ = std::max<int64_t>(perCharacter, 0);
}

bool TREParser::Compile(std::string_view pattern)
{
    // The same pattern again keeps the program and leaves the last record and error as they are.
    if (programSize_ > 1 && pattern == pattern_)
        return true;
    try {
        TPatternParser parsed(pattern);
        int root = parsed.Parse();
        TEmitter sizing(parsed, nullptr);
        sizing.EmitProgram(root);
        std::vector<uint8_t> program(size_t(sizing.Size()) + 256, 0);
        program[0] = kSignature;
        TEmitter emitter(parsed, &program);
        emitter.EmitProgram(root);

        // The members change only after both passes are through. An error goes to the handler
        // below, which drops the earlier program as well, so a later MatchStream refuses to run
        // instead of using the old pattern.
        program_ = std::move(program);
        programSize_ = emitter.Size();
        pattern_.assign(pattern);
        groupCount_ = parsed.Groups;
        counterCount_ = parsed.Counters;
        errorId_ = reNoError;
        errorPos_ = 0;
    } catch (const TCompileError& e) {
        program_.assign(256, 0);
        program_[0] = kSignature;
        programSize_ = 1;
        pattern_.clear();
        groupCount_ = 0;
        counterCount_ = 0;
        errorId_ = e.Id;
        errorPos_ = e.Pos;
        firstChar_ = -1;
        ClearRecord();
        return false;
    }
    // Every match of a program that begins with a string begins with its first character.
    firstChar_ = -1;
    // Group marks and NOTHING consume nothing, so the walk passes over them: (abc)d gives a. A
    // "^", a branch, a set or a repeat stops it; firstChar_ then stays -1 and every position is a
    // candidate.
    int32_t scan = 1;
    while (scan > 0 && ((program_[size_t(scan)] > opOPEN && program_[size_t(scan)] <= opOPEN + 9) ||
                        (program_[size_t(scan)] > opCLOSE && program_[size_t(scan)] <= opCLOSE + 9) ||
                        program_[size_t(scan)] == opNOTHING))
        scan = NextNode(scan);
    if (scan > 0 && program_[size_t(scan)] == opEXACTLY)
        firstChar_ = program_[size_t(scan) + kNodeHeader];
    ClearRecord();
    return true;
}

void TREParser::ClearRecord()
{
    std::fill(record_.begin(), record_.end(), -1);
    endIndex_ = 0;
    std::fill(std::begin(groupStart_), std::end(groupStart_), -1);
    std::fill(std::begin(groupEnd_), std::end(groupEnd_), -1);
}

int32_t TREParser::GetMatchPos(int i) const
{
    if (i < 0 || i >= kMatchSlots)
        throw EQuillopane(REErrorMessage(reIndexRangeError));
    return record_[size_t(i)];
}

// Group 0 is the whole match. A group that was opened but not closed in the match gives -1, as
// does a number beyond the pattern's groups. A group inside a repeat reports its last pass.
int32_t TREParser::SubExprStart(int n) const
{
    if (n == 0)
        return MatchStart();
    if (n < 1 || n > groupCount_ || groupEnd_[n] < 0)
        return -1;
    return groupStart_[n];
}

int32_t TREParser::SubExprEnd(int n) const
{
    if (n == 0)
        return MatchEnd();
    if (n < 1 || n > groupCount_ || groupStart_[n] < 0)
        return -1;
    return groupEnd_[n];
}

// Reads the text as it is now, through the stream of the last search. That stream must still
// exist, and the positions are right only until the text is edited.
std::string TREParser::SubExprText(int n) const
{
    int32_t start = SubExprStart(n);
    int32_t end = SubExprEnd(n);
    if (!stream_ || start < 0 || end <= start)
        return std::string();
    return stream_->Editor()->Store().GetText(start, end - start);
}

inline int32_t TREParser::NextNode(int32_t p) const
{
    int32_t offset = (program_[size_t(p) + 1] << 8) | program_[size_t(p) + 2];
    if (offset == 0)
        return -1;
    return program_[size_t(p)] == opBACK ? p - offset : p + offset;
}

// Leaves the stream at p, which the run and string loops use to go on with CurChar and Next
// instead of looking up each position. At or past the end it gives a NUL, which no node accepts,
// and does not move the stream.
inline char TREParser::CharAt(int32_t p)
{
    if (p >= length_)
        return '\0';
    if (stream_->GetPosition() != p)
        stream_->SetPosition(p);
    return stream_->CurChar();
}

// The bound on the stack holds for choices and undo entries together. Going over it ends the whole
// search, not just this candidate.
inline void TREParser::Push(int32_t kind, int32_t node, int32_t pos, int32_t value)
{
    if (stack_.size() >= kMaxBacktrackEntries)
        throw TLimitReached{};
    stack_.push_back({kind, node, pos, value});
    if (kind == fkChoice || kind == fkStar || kind == fkBol)
        ++choices_;
}

inline void TREParser::PushUndo(int32_t kind, int32_t node, int32_t value)
{
    // Without a choice to go back to, a failure ends the candidate: nothing needs restoring.
    if (choices_ > 0)
        Push(kind, node, 0, value);
}

// Remembers where the match really begins. A CR passed by "^" is not recorded, so ^cd found at the
// CR of "ab", CR, "cd" begins at 3 and not at 2. The change can be undone, because a choice may
// lead back to before the first recorded character.
inline void TREParser::Record(int32_t p)
{
    if (firstRecord_ < 0) {
        PushUndo(fkFirstRecord, 0, firstRecord_);
        firstRecord_ = p;
    }
}

// Counts how many characters from pos on the one-character atom accepts, up to the end of the
// text. CharAt places the stream once and the loop reads on from there.
int32_t TREParser::CountRun(int32_t atom, int32_t pos)
{
    const uint8_t op = program_[size_t(atom)];
    const uint8_t* table = &program_[size_t(atom) + kNodeHeader];
    const char literal = char(*table);
    int32_t n = 0;
    if (pos < length_) {
        CharAt(pos);
        for (int32_t p = pos; p < length_; ++p) {
            const char c = stream_->CurChar();
            bool ok;
            switch (op) {
            case opEXACTLY: ok = c == literal; break;
            case opANY: ok = c != '\r' && c != '\0'; break;
            case opANYOF: ok = c != '\0' && table[uint8_t(c)]; break;
            default: ok = c != '\0' && !table[uint8_t(c)]; break;
            }
            if (!ok)
                break;
            ++n;
            stream_->Next();
        }
    }
    // A long run costs as many steps as characters, so the limit in Run also covers work done
    // inside a single node.
    steps_ += n;
    return n;
}

// Tries the run of count characters of the STAR or PLUS at node (or a shorter one) and goes on behind it.
bool TREParser::StarTry(int32_t node, int32_t start, int32_t count, int32_t& scan, int32_t& pos)
{
    // When a string follows, run lengths that are not followed by its first character are skipped.
    // With a*ab on "aaab" the count goes from 3 to 2, because b follows the third a, and "ab" then
    // matches at 2. The comparison is unsigned so that characters above 127 agree with the program
    // byte.
    const int32_t min = program_[size_t(node)] == opPLUS ? 1 : 0;
    const int32_t next = NextNode(node);
    const int nextChar = program_[size_t(next)] == opEXACTLY ? program_[size_t(next) + kNodeHeader] : -1;
    if (nextChar >= 0) {
        while (count >= min && uint8_t(CharAt(start + count)) != nextChar) {
            --count;
            ++steps_;
        }
    }
    if (count < min)
        return false;
    // The retry frame goes below the undo entry that Record may push. Going back to it then
    // restores firstRecord_ first, which matters when the shorter run is empty. The frame holds
    // the next length to try, so the run is not counted again.
    if (count > min)
        Push(fkStar, node, start, count - 1);
    if (count > 0)
        Record(start);
    pos = start + count;
    scan = next;
    return true;
}

bool TREParser::Backtrack(int32_t& scan, int32_t& pos)
{
    while (!stack_.empty()) {
        // A copy, because StarTry may push a new frame into the same stack before this one is done
        // with. A star without a shorter run that fits is dropped and the popping goes on.
        const TFrame f = stack_.back();
        stack_.pop_back();
        switch (f.Kind) {
        case fkGroupStart: groupStart_[f.Node] = f.Value; break;
        case fkGroupEnd: groupEnd_[f.Node] = f.Value; break;
        case fkCounter: counters_[size_t(f.Node)] = f.Value; break;
        case fkFirstRecord: firstRecord_ = f.Value; break;
        case fkChoice:
            --choices_;
            scan = f.Node;
            pos = f.Pos;
            return true;
        case fkBol:
            --choices_;
            scan = NextNode(f.Node);
            pos = f.Pos + 1;
            return true;
        case fkStar:
            --choices_;
            if (StarTry(f.Node, f.Pos, f.Value, scan, pos))
                return true;
            break;
        }
    }
    return false;
}

// Tries a match that starts at candidate. Counters need no reset here, since a CSET runs before
// each use. The steps are not reset either: the limit holds for all candidates of a search
// together.
bool TREParser::Run(int32_t candidate)
{
    std::fill(std::begin(groupStart_), std::end(groupStart_), -1);
    std::fill(std::begin(groupEnd_), std::end(groupEnd_), -1);
    firstRecord_ = -1;
    stack_.clear();
    choices_ = 0;

    int32_t scan = 1;
    int32_t pos = candidate;
    for (;;) {
        if (++steps_ > stepLimit_)
            throw TLimitReached{};
        const uint8_t op = program_[size_t(scan)];
        const int32_t next = NextNode(scan);
        const uint8_t* operand = &program_[size_t(scan) + kNodeHeader];
        bool ok = true;
        switch (op) {
        case opEND: {
            // With nothing recorded the match is empty and lies at pos, as with x* where no x
            // stands.
            int32_t start = firstRecord_ >= 0 ? firstRecord_ : pos;
            record_[0] = start;
            endIndex_ = 1;
            record_[1] = record_[2] = record_[3] = pos;
            return true;
        }
        case opBOL:
            if (pos == 0) {
                // The text start begins a line; a CR there may still be the line break "^" stands for.
                if (length_ > 0 && CharAt(0) == '\r')
                    Push(fkBol, scan, 0, 0);
            } else if (pos < length_ && CharAt(pos) == '\r') {
                // "^" behind the text start consumes the CR before the line, so the candidate that
                // succeeds is the CR and not the first character of the line.
                ++pos;
            } else {
                ok = false;
            }
            break;
        case opEOL:
            // "$" needs a CR and leaves it unconsumed; the end of the text without one does not
            // count. Recording it gives a lone "$" the position of the CR.
            ok = pos < length_ && CharAt(pos) == '\r';
            if (ok)
                Record(pos);
            break;
        case opANY:
        case opANYOF:
        case opANYBUT: {
            const char c = CharAt(pos);
            // A set, negated or not, can match a CR, while "." stops at the line's end.
            ok = pos < length_ && c != '\0' &&
                 (op == opANY ? c != '\r' : (op == opANYOF) == (operand[uint8_t(c)] != 0));
            if (ok) {
                Record(pos);
                ++pos;
            }
            break;
        }
        case opEXACTLY: {
            const char* s = reinterpret_cast<const char*>(operand);
            int32_t p = pos;
            // Places the stream once; the loop compares and advances. A string that runs past the
            // end of the text fails on the length test.
            if (p < length_)
                CharAt(p);
            for (; *s; ++s, ++p) {
                if (p >= length_ || stream_->CurChar() != *s) {
                    ok = false;
                    break;
                }
                stream_->Next();
            }
            if (ok) {
                Record(pos);
                pos = p;
            }
            break;
        }
        case opNOTHING:
        case opBACK:
            break;
        case opBRANCH:
            // The last alternative has no BRANCH behind it and saves no choice. A saved one
            // resumes at the next BRANCH, which saves its own successor in turn, so alternatives
            // are tried from left to right.
            if (next >= 0 && program_[size_t(next)] == opBRANCH)
                Push(fkChoice, next, pos, 0);
            scan += kNodeHeader;
            continue;
        case opSTAR:
        case opPLUS: {
            const int32_t count = CountRun(scan + kNodeHeader, pos);
            // StarTry takes scan and pos by value and by reference, so it keeps the node and the
            // start while it writes the new place.
            if (StarTry(scan, pos, count, scan, pos))
                continue;
            ok = false;
            break;
        }
        case opCSET:
        case opCDEC: {
            const int k = (operand[0] << 8) | operand[1];
            PushUndo(fkCounter, k, counters_[size_t(k)]);
            if (op == opCSET)
                counters_[size_t(k)] = (operand[2] << 8) | operand[3];
            else
                --counters_[size_t(k)];
            break;
        }
        case opCPOS:
        case opCEXH: {
            const int k = (operand[0] << 8) | operand[1];
            const bool follow = op == opCPOS ? counters_[size_t(k)] > 0 : counters_[size_t(k)] < 1;
            // The fall-through skips the header and the two bytes of the counter number.
            scan = follow ? next : scan + kNodeHeader + 2;
            continue;
        }
        default:
            if (op > opOPEN && op <= opOPEN + kMaxSubExpressions) {
                const int g = op - opOPEN;
                // The old start is saved first, so a repeated group gets its earlier pass back
                // when the last one is given up.
                Record(pos);
                PushUndo(fkGroupStart, g, groupStart_[g]);
                groupStart_[g] = pos;
            } else if (op > opCLOSE && op <= opCLOSE + kMaxSubExpressions) {
                const int g = op - opCLOSE;
                PushUndo(fkGroupEnd, g, groupEnd_[g]);
                groupEnd_[g] = pos;
            } else {
                ok = false; // not a node of ours: the program is damaged
            }
            break;
        }
        // A failed node goes back to the latest choice. Without one this candidate is finished and
        // MatchStream moves on.
        if (ok && next >= 0) {
            scan = next;
            continue;
        }
        if (!Backtrack(scan, pos))
            return false;
    }
}

// First position of c at or after from, or -1. It searches row by row and advances by row lengths,
// so these must cover the text without gaps.
int32_t TREParser::FindForward(int32_t from, char c)
{
    if (from >= length_)
        return -1;
    CharAt(from);
    const TLineNode* row = stream_->Row();
    int32_t offset = stream_->Offset();
    int32_t at = from;
    while (row) {
        if (offset < row->Length) {
            const void* hit = std::memchr(row->Text + offset, c, size_t(row->Length - offset));
            if (hit)
                return at + int32_t(static_cast<const char*>(hit) - (row->Text + offset));
            at += row->Length - offset;
        }
        row = row->Next;
        offset = 0;
    }
    return -1;
}

// Last position of c at or before from, or -1. An empty row gives an offset of -1, and so a search
// over 0 characters and no change of the position.
int32_t TREParser::FindBackward(int32_t from, char c)
{
    if (from < 0 || from >= length_)
        return -1;
    CharAt(from);
    const TLineNode* row = stream_->Row();
    int32_t offset = stream_->Offset();
    int32_t at = from;
    while (row) {
        const void* hit = memrchr(row->Text, c, size_t(offset + 1));
        if (hit)
            return at - (offset - int32_t(static_cast<const char*>(hit) - row->Text));
        at -= offset + 1;
        row = row->Prev;
        if (row)
            offset = row->Length - 1;
    }
    return -1;
}

bool TREParser::MatchStream(TEdStream* stream, bool forward)
{
    // The old result goes first, so a refused or failed search leaves no earlier match to be read.
    ClearRecord();
    errorId_ = reNoError;
    errorPos_ = 0;
    if (!stream || programSize_ <= 1) {
        errorId_ = reInvalidParameter;
        return false;
    }
    stream_ = stream;
    TTextStore& store = stream->Editor()->Store();
    length_ = store.TextLength();
    startPos_ = std::clamp(stream->GetPosition(), 0, length_);
    // Place the stream afresh: a stream kept between searches may point at rows edited since.
    TRowPosition at = store.RowAt(startPos_);
    if (at.Row)
        stream->SetNodePosition(at.Row, startPos_ - at.RowStart, at.RowStart);
    counters_.assign(size_t(counterCount_), 0);
    steps_ = 0;
    // The bound grows with the text, so a long text does not reach it just by its number of
    // candidates.
    stepLimit_ = stepBase_ + stepPerChar_ * int64_t(length_);

    bool found = false;
    try {
        if (forward) {
            // Includes the end of the text as a candidate, where a pattern that can be empty may
            // still match. With a known first character the search jumps to its next occurrence
            // instead of trying each position.
            for (int32_t c = startPos_; c <= length_ && !found; ++c) {
                if (firstChar_ >= 0 && (c = FindForward(c, char(firstChar_))) < 0)
                    break;
                found = Run(c);
            }
        } else {
            // Backward means that the start positions go down. The match itself still runs forward
            // and may reach beyond the starting position. At the very end there is no character,
            // so the search begins one before it.
            int32_t c = startPos_;
            if (c == length_ && length_ > 0)
                --c;
            for (; c >= 0 && !found; --c) {
                if (firstChar_ >= 0 && (c = FindBackward(c, char(firstChar_))) < 0)
                    break;
                found = Run(c);
            }
        }
    } catch (const TLimitReached&) {
        // Reported as an error, so a caller can tell a search that was given up from one that
        // found nothing.
        found = false;
        errorId_ = reBacktrackLimit;
    }
    stack_.clear();
    if (stack_.capacity() > 65536)
        stack_.shrink_to_fit();
    if (!found) {
        ClearRecord();
        return false;
    }
    // Both directions leave the stream behind the match.
    stream->SetPosition(MatchEnd());
    return true;
}

std::string ExpandReplacement(const TREParser& parser, std::string_view r)
{
    // "%n" inserts a group and "\" starts an escape; either one as the last character is copied as
    // it is. Unlike in a pattern, the letter of an escape must be lower case here.
    auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto hex = [](char h) {
        if (h >= '0' && h <= '9')
            return h - '0';
        h = LowCaseChar(h);
        return (h >= 'a' && h <= 'f') ? h - 'a' + 10 : -1;
    };
    std::string out;
    const size_t n = r.size();
    size_t i = 0;
    while (i < n) {
        const char c = r[i];
        if ((c != '%' && c != '\\') || i + 1 >= n) {
            out += c;
            ++i;
            continue;
        }
        const char d = r[i + 1];
        if (c == '%') {
            if (isDigit(d)) {
                // All digits belong to the number: %12 means group 12, not group 1 and a "2". The
                // cap keeps a long row of digits from overflowing. Unset or unknown groups insert
                // nothing, and neither does %0.
                size_t j = i + 1;
                int number = 0;
                while (j < n && isDigit(r[j])) {
                    if (number < 1000)
                        number = number * 10 + (r[j] - '0');
                    ++j;
                }
                if (number >= 1 && number <= 255)
                    out += parser.SubExprText(number);
                i = j;
            } else {
                out += d; // "%%" and any other character
                i += 2;
            }
            continue;
        }
        if (isOctal(d)) {
            size_t j = i + 1;
            int v = 0;
            for (int k = 0; k < 3 && j < n && isOctal(r[j]); ++k, ++j)
                v = v * 8 + (r[j] - '0');
            // A value above 255, as in \400, ends the expansion with what has been built so far,
            // whereas a pattern would stop after two digits. A \x without a hex digit ends it too.
            if (v >= 256)
                return out;
            out += char(v);
            i = j;
            continue;
        }
        i += 2;
        switch (d) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        // The same exchange as in a pattern: \n inserts the editor's line break, CR, and \r
        // inserts LF.
        case 'n': out += '\r'; break;
        case 'r': out += '\n'; break;
        case 's': out += ' '; break;
        case 't': out += '\t'; break;
        case 'x': {
            if (i >= n || hex(r[i]) < 0)
                return out;
            int v = hex(r[i++]);
            if (i < n && hex(r[i]) >= 0)
                v = v * 16 + hex(r[i++]);
            out += char(v);
            break;
        }
        default: out += d; break; // "\\" and any other character
        }
    }
    return out;
}
