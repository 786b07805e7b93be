// Cross-check against GNU objdump's V850E disassembly of the same bytes (tests/codeview/data):
// instruction by instruction, length, mnemonic and operand values must agree, except for the
// differences listed in kAllowances, each of which is notation or a known choice of ours.
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codeview/disassembler.h"

namespace {

// The defaulted == compares all three fields, so the parsers leave name empty for 'r' and 'n', and
// value 0 for 's'. An r5 and a number 5 differ by kind alone.
struct Operand {
    char kind;       // 'r' register, 'n' number, 's' system register name
    uint32_t value;  // register number or number (mod 2^32)
    std::string name;
    bool operator==(const Operand&) const = default;
};

// For an undefined encoding just the flag is set, and mnemonic and ops stay empty.
struct Parsed {
    bool undefined = false;
    // Moving the condition into the mnemonic makes the two notations comparable: objdump's "setf
    // z, r5" and our "SETFE r5" both become "setf/2" with the one operand r5.
    std::string mnemonic;  // lower case; SETF, SASF and CMOV as "setf/<condition code>"
    std::vector<Operand> ops;
    bool operator==(const Parsed&) const = default;
};

struct Case {
    std::array<uint16_t, 4> hw;
    int referenceLength;  // bytes
    int length;           // bytes
};

// Changes ASCII letters alone and does not depend on the locale.
std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Both vocabularies of condition names.
int ConditionCode(std::string_view name)
{
    // std::less<> allows a lookup by string_view without building a string. Names that share a
    // code, such as "z" and "e", compare equal once they are numbers.
    static const std::map<std::string, int, std::less<>> codes = {
        {"v", 0},   {"c", 1},  {"l", 1},   {"z", 2},   {"e", 2},   {"nh", 3},  {"n", 4},  {"s", 4},
        {"t", 5},   {"lt", 6}, {"le", 7},  {"nv", 8},  {"nc", 9},  {"nl", 9},  {"nz", 10}, {"ne", 10},
        {"h", 11},  {"p", 12}, {"ns", 12}, {"sa", 13}, {"ge", 14}, {"gt", 15},
    };
    auto it = codes.find(name);
    // An unknown name becomes "/-1" at the end of the mnemonic, which no known condition can
    // equal.
    return it == codes.end() ? -1 : it->second;
}

bool IsConditionMnemonic(std::string_view m) { return m == "setf" || m == "sasf" || m == "cmov"; }

// Takes lower-case names and gives nullopt for any other text, so ParseOperand can go on to try it
// as a number. The length test keeps n at 99 or less before the check against 32.
std::optional<unsigned> RegisterNumber(std::string_view s)
{
    static const std::map<std::string, unsigned, std::less<>> aliases = {
        {"sp", 3}, {"gp", 4}, {"tp", 5}, {"ep", 30}, {"lp", 31}};
    if (auto it = aliases.find(s); it != aliases.end()) return it->second;
    if (s.size() < 2 || s.size() > 3 || s[0] != 'r') return std::nullopt;
    unsigned n = 0;
    for (char c : s.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n < 32 ? std::optional(n) : std::nullopt;
}

// objdump: decimal or "0x" hex, either with a sign. Ours: upper-case hex with an optional '-'.
std::optional<uint32_t> Number(std::string_view s, bool objdumpNotation)
{
    bool negative = !s.empty() && s[0] == '-';
    if (negative) s.remove_prefix(1);
    int base = objdumpNotation ? 10 : 16;
    if (objdumpNotation && s.starts_with("0x")) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty()) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        int d = c >= '0' && c <= '9' ? c - '0'
              : base == 16 && c >= 'a' && c <= 'f' && objdumpNotation ? c - 'a' + 10
              : base == 16 && c >= 'A' && c <= 'F' && !objdumpNotation ? c - 'A' + 10
              : -1;
        if (d < 0 || d >= base) return std::nullopt;
        v = v * base + d;
    }
    uint32_t value = static_cast<uint32_t>(v);
    // Negation modulo 2^32 makes the sign notation irrelevant: "-8" gives 0xFFFFFFF8, which equals
    // the same value written unsigned.
    return negative ? 0u - value : value;
}

// "{r20 - r23, r27, lp}" as the 12-bit list field of PREPARE and DISPOSE.
uint32_t RegisterListField(std::string_view list)
{
    // The index is the bit number in the field and the entry its register, so bit 0 is r31 and bit
    // 11 is r30. For "{r20 - r23, r27, lp}" the bits are 6 to 3, 7 and 0, which gives 0x78 | 0x80
    // | 0x01 = 0xF9.
    static constexpr unsigned kBitRegisters[12] = {31, 29, 28, 23, 22, 21, 20, 27, 26, 25, 24, 30};
    auto bitOf = [](unsigned reg) {
        for (unsigned b = 0; b < 12; ++b)
            if (kBitRegisters[b] == reg) return 1u << b;
        ADD_FAILURE() << "register r" << reg << " in a register list";
        return 0u;
    };
    uint32_t field = 0;
    // Drops the braces. An empty list "{}" leaves nothing to loop over and gives 0.
    list = list.substr(1, list.size() - 2);
    while (!list.empty()) {
        size_t comma = list.find(',');
        std::string_view item = Trim(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        size_t dash = item.find(" - ");
        // A name that cannot be read becomes r0, which has no bit in the field, so bitOf reports
        // it as a test failure.
        unsigned first = RegisterNumber(item.substr(0, dash)).value_or(0);
        unsigned last = dash == std::string_view::npos ? first
                                                       : RegisterNumber(item.substr(dash + 3)).value_or(0);
        for (unsigned r = first; r <= last; ++r) field |= bitOf(r);
    }
    return field;
}

// One piece of text can hold two operands. For "4[r5]" the displacement 4 is appended to ops here
// and r5 is returned; the caller appends it afterwards, so the displacement comes first. "[lp]"
// has no displacement and gives the register alone.
Operand ParseOperand(std::string_view piece, bool objdumpNotation, std::vector<Operand>& ops)
{
    size_t bracket = piece.find('[');
    if (bracket != std::string_view::npos) {
        std::string_view disp = piece.substr(0, bracket);
        if (!disp.empty()) ops.push_back({'n', Number(disp, objdumpNotation).value_or(0xDEADBEEF), ""});
        std::string_view reg = piece.substr(bracket + 1, piece.find(']') - bracket - 1);
        // 99 lies outside the numbers RegisterNumber can give, so an unreadable base register does
        // not match a real one.
        return {'r', RegisterNumber(reg).value_or(99), ""};
    }
    if (auto r = RegisterNumber(piece)) return {'r', *r, ""};
    if (auto n = Number(piece, objdumpNotation)) return {'n', *n, ""};
    // What is neither register nor number is taken as a name, cut at a '/', so that of two joined
    // names the first counts. An empty piece ends here too, as an 's' operand with an empty name.
    return {'s', 0, Lower(piece.substr(0, piece.find('/')))};
}

Parsed ParseReference(std::string_view text)
{
    Parsed p;
    if (text.starts_with(".short") || text.starts_with(".long")) {
        p.undefined = true;
        return p;
    }
    size_t blank = text.find(' ');
    p.mnemonic = text.substr(0, blank);
    std::string_view rest = blank == std::string_view::npos ? std::string_view{} : text.substr(blank + 1);
    int depth = 0;
    size_t start = 0;
    // The loop runs one step past the end so that the last piece is handled like one closed by a
    // comma. Commas inside braces do not split, which keeps a register list in one piece.
    for (size_t i = 0; i <= rest.size(); ++i) {
        if (i < rest.size() && rest[i] == '{') ++depth;
        if (i < rest.size() && rest[i] == '}') --depth;
        if (i < rest.size() && (rest[i] != ',' || depth > 0)) continue;
        std::string_view piece = Trim(rest.substr(start, i - start));
        start = i + 1;
        if (piece.empty()) continue;
        if (piece[0] == '{') p.ops.push_back({'n', RegisterListField(piece), ""});
        else p.ops.push_back(ParseOperand(piece, true, p.ops));
    }
    // ParseOperand has read the condition as an 's' operand; its code joins the mnemonic and the
    // operand is removed, so the rest lines up with ours.
    if (IsConditionMnemonic(p.mnemonic) && !p.ops.empty()) {
        p.mnemonic += "/" + std::to_string(ConditionCode(p.ops[0].name));
        p.ops.erase(p.ops.begin());
    }
    static const std::map<std::string, std::string, std::less<>> branchAliases = {
        {"bl", "bc"}, {"be", "bz"}, {"bnl", "bnc"}, {"bne", "bnz"}};
    if (auto it = branchAliases.find(p.mnemonic); it != branchAliases.end()) p.mnemonic = it->second;
    return p;
}

Parsed ParseOurs(std::string_view text)
{
    Parsed p;
    if (text == "????") {
        p.undefined = true;
        return p;
    }
    size_t tab = text.find('\t');
    p.mnemonic = Lower(text.substr(0, tab));
    // The condition is glued to a four-letter mnemonic, so "setfne" splits into "setf" and "ne",
    // giving "setf/10". No suffix stands for code 5, which is printed without a name.
    std::string_view base = std::string_view(p.mnemonic).substr(0, 4);
    if (IsConditionMnemonic(base)) {
        std::string suffix = p.mnemonic.substr(4);
        p.mnemonic = std::string(base) + "/" + std::to_string(suffix.empty() ? 5 : ConditionCode(suffix));
    }
    if (tab == std::string_view::npos) return p;
    std::string_view rest = text.substr(tab + 1);
    while (true) {
        size_t comma = rest.find(',');
        // Empty pieces are kept here, unlike in ParseReference: a system register without a name
        // prints as nothing, and dropping it would shift the operand count.
        p.ops.push_back(ParseOperand(rest.substr(0, comma), false, p.ops));
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 1);
    }
    return p;
}

// Leaves the lengths to the caller, because some allowances accept a difference there.
bool SameInstruction(const Parsed& a, const Parsed& b)
{
    return a.mnemonic == b.mnemonic && a.ops == b.ops;
}

unsigned Reg1(const Case& c) { return c.hw[0] & 0x1F; }
unsigned Reg2(const Case& c) { return c.hw[0] >> 11; }

bool OneOf(std::string_view m, std::initializer_list<std::string_view> names)
{
    for (std::string_view n : names)
        if (m == n) return true;
    return false;
}

struct Allowance {
    const char* why;
    bool (*applies)(const Case&, const Parsed& ref, const Parsed& ours);
};

// The first entry that applies takes the case, so the order decides under which reason it is
// counted. Entries are asked only about cases that already differ.
const Allowance kAllowances[] = {
    {"objdump counts 4 bytes for the 48-bit MOV and for PREPARE with an immediate",
     [](const Case& c, const Parsed& ref, const Parsed& ours) {
         return OneOf(ours.mnemonic, {"mov", "prepare"}) && SameInstruction(ref, ours) &&
                c.referenceLength == 4 && (c.length == 6 || c.length == 8);
     }},
    {"objdump prints MOVHI's upper-half immediate as a signed number",
     [](const Case& c, const Parsed& ref, const Parsed& ours) {
         if (ours.mnemonic != "movhi" || ref.mnemonic != "movhi" || ref.ops.size() != 3) return false;
         Parsed low = ref;
         // A printed -1 is held as 0xFFFFFFFF; the mask brings it to 0xFFFF, the unsigned form on
         // our side.
         low.ops[0].value &= 0xFFFF;
         return SameInstruction(low, ours) && c.length == c.referenceLength;
     }},
    {"objdump shows DISPOSE without a jump register as jumping through r0",
     [](const Case& c, const Parsed& ref, const Parsed& ours) {
         if (ours.mnemonic != "dispose" || ours.ops.size() != 2 || ref.ops.size() != 3) return false;
         Parsed two = ref;
         two.ops.pop_back();
         return ref.ops[2] == Operand{'r', 0, ""} && SameInstruction(two, ours);
     }},
    {"objdump knows the divide instructions of later cores, which the V850E lacks",
     [](const Case&, const Parsed& ref, const Parsed& ours) {
         return ours.undefined && OneOf(ref.mnemonic, {"divhn", "divhun", "divn", "divun", "sdivhn",
                                                       "sdivhun", "sdivn", "sdivun"});
     }},
    {"objdump knows the BREAKPOINT of later cores at 0x0001 (MOV r1,r0 on the V850E)",
     [](const Case& c, const Parsed& ref, const Parsed& ours) {
         return c.hw[0] == 0x0001 && ref.mnemonic == "breakpoint" && ours.mnemonic == "mov";
     }},
    {"objdump reads hw2 bits 11-15 of LDSR and STSR as the register bank of later cores",
     [](const Case& c, const Parsed& ref, const Parsed& ours) {
         return ours.undefined && OneOf(ref.mnemonic, {"ldsr", "stsr"}) && (c.hw[1] >> 11) != 0;
     }},
    {"objdump names system registers that the V850E does not have",
     [](const Case& c, const Parsed& ref, const Parsed& ours) {
         if (!OneOf(ours.mnemonic, {"ldsr", "stsr"}) || ours.ops.size() != ref.ops.size()) return false;
         Parsed named = ours;
         // Fills just the blank names from objdump's text. The comparison that follows still
         // demands equal kinds and values, so a wrong general register or a different known name
         // is not excused.
         for (size_t i = 0; i < named.ops.size(); ++i)
             if (named.ops[i].kind == 's' && named.ops[i].name.empty()) named.ops[i].name = ref.ops[i].name;
         return SameInstruction(named, ref) && c.length == c.referenceLength;
     }},
    {"objdump refuses r0 in fields that later cores re-use for other instructions",
     [](const Case& c, const Parsed& ref, const Parsed& ours) {
         if (!ref.undefined || ours.undefined) return false;
         // The mnemonic is tested together with the r0 field, so an encoding that objdump refuses
         // for another reason still counts as a disagreement.
         return (Reg2(c) == 0 && OneOf(ours.mnemonic, {"mov", "mulh", "mulhi", "ld.bu", "ld.hu"})) ||
                (Reg1(c) == 0 && OneOf(ours.mnemonic, {"divh", "switch"}));
     }},
    {"the decoder refuses SLD.B, SLD.H and SLD.W into r0",
     [](const Case&, const Parsed& ref, const Parsed& ours) {
         return ours.undefined && OneOf(ref.mnemonic, {"sld.b", "sld.h", "sld.w"}) &&
                ref.ops.back() == Operand{'r', 0, ""};
     }},
    {"the SETF and SASF rows ignore hw1 bit 4, which objdump requires to be 0",
     [](const Case& c, const Parsed& ref, const Parsed& ours) {
         return ref.undefined && (c.hw[0] & 0x10) &&
                (ours.mnemonic.starts_with("setf/") || ours.mnemonic.starts_with("sasf/"));
     }},
};

// Runs every case of a listing; returns the number of cases read.
int CrossCheck(const char* file)
{
    std::string path = std::string(CODEVIEW_TEST_DATA) + "/" + file;
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in) {
        ADD_FAILURE() << "cannot open " << path;
        return 0;
    }
    std::map<std::string, int> allowed;
    std::vector<std::string> faults;
    int faultCount = 0;
    int index = 0;
    char line[512];
    std::string text;
    for (; gzgets(in, line, sizeof line); ++index) {
        // A line holds the bytes in hex, objdump's length and its text, separated by tabs.
        std::string_view l(line, std::strcspn(line, "\r\n"));
        size_t tab1 = l.find('\t'), tab2 = l.find('\t', tab1 + 1);
        Case c{};
        uint64_t bytes = std::stoull(std::string(l.substr(0, tab1)), nullptr, 16);
        for (int i = 0; i < 4; ++i) {  // memory order, little-endian halfwords
            // The first byte in memory is the highest of the 64-bit number. Bytes 85 05 come out
            // as 0x8505, and the swap turns them into the halfword 0x0585.
            unsigned word = static_cast<unsigned>(bytes >> (48 - 16 * i)) & 0xFFFF;
            c.hw[i] = static_cast<uint16_t>((word >> 8) | (word << 8));
        }
        c.referenceLength = std::stoi(std::string(l.substr(tab1 + 1, tab2 - tab1 - 1)));
        std::string_view referenceText = l.substr(tab2 + 1);

        // The decoder takes its halfwords from this global state, so all four are stored before
        // the call, even for a short instruction.
        gInstruction.hw1 = c.hw[0];
        gInstruction.hw2 = c.hw[1];
        gInstruction.hw3 = c.hw[2];
        gInstruction.hw4 = c.hw[3];
        // The result counts halfwords, hence the factor 2. Branch targets print as absolute
        // addresses, so case n must sit at 16 * n, as in the listing, for them to agree.
        c.length = 2 * DisassembleInstruction(16u * index, text);

        Parsed ref = ParseReference(referenceText);
        Parsed ours = ParseOurs(text);
        // When both sides call the bytes undefined, their lengths are not compared.
        if (ref.undefined && ours.undefined) continue;
        if (ref == ours && c.length == c.referenceLength) continue;
        const Allowance* allowance = nullptr;
        for (const Allowance& a : kAllowances)
            if (a.applies(c, ref, ours)) {
                allowance = &a;
                break;
            }
        if (allowance) {
            ++allowed[allowance->why];
            continue;
        }
        // All disagreements are counted, but just the first 25 are kept as text, so a broad
        // decoder error does not flood the output.
        if (++faultCount <= 25)
            faults.push_back(std::string(l.substr(0, tab1)) + "  objdump: " + std::string(referenceText) +
                             " (" + std::to_string(c.referenceLength) + ")  ours: " + text + " (" +
                             std::to_string(c.length) + ")");
    }
    gzclose(in);
    for (const std::string& f : faults) ADD_FAILURE() << f;
    EXPECT_EQ(faultCount, 0) << "disagreements with objdump in " << file;
    for (const auto& [why, n] : allowed) std::printf("  %6d allowed: %s\n", n, why.c_str());
    // The callers compare this count with the expected size, so a truncated or unopened listing
    // fails instead of passing with few cases.
    return index;
}

TEST(ObjdumpCrossCheck, EveryFirstHalfword)
{
    // 131072 is twice the 65536 values of a halfword.
    EXPECT_EQ(CrossCheck("disasm-v850e1.tsv.gz"), 131072);
}

TEST(ObjdumpCrossCheck, EverySecondHalfwordOfFiveFirstHalfwords)
{
    // 327680 is 5 * 65536: the full range of second halfwords for five first ones.
    EXPECT_EQ(CrossCheck("disasm-v850e1-hw2.tsv.gz"), 327680);
}

}  // namespace
