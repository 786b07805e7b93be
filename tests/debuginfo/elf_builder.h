// Small 32-bit little-endian ELF files for the loader's tests: sections with their bytes,
// symbols and program headers, laid out the way a linker lays them out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Collects sections, symbols and segments in three vectors and turns them into the bytes of an ELF
// executable. Callers fill the vectors first, then call Build, which changes nothing in the
// builder. Build appends to one string in file order: room for the headers, section bytes, symbol
// table, two string tables, section headers. The ELF header and program headers are filled in
// last, because they need offsets and counts known only then.
struct ElfBuilder {
  struct Section {
    std::string name;
    uint32_t type;   // 1 program bits
    uint32_t flags;  // 2 allocated
    uint32_t address;
    std::string bytes;
  };
  struct Symbol {
    std::string name;
    uint32_t value;
    uint8_t info;  // binding << 4 | type
  };
  // A segment over the file bytes of one section.
  struct Segment {
    // Not the ELF section number: Build puts a null header first, so index 0 here is section 1 in
    // the file. It must be below sections.size() when Build runs.
    size_t section;  // index into sections
    uint32_t virtualAddress, physicalAddress;
  };
  std::vector<Section> sections;
  std::vector<Symbol> symbols;
  std::vector<Segment> segments;

  // Returns the index that Segment::section expects; it holds as long as nothing is inserted or
  // removed before it. Pass flags 0 for a section that takes no memory in the target.
  size_t Add(const std::string& name, uint32_t address, const std::string& bytes, uint32_t flags = 2) {
    sections.push_back({name, 1, flags, address, bytes});
    return sections.size() - 1;
  }

  std::string Build() const {
    // Reserves 52 bytes for the ELF header and 32 for each segment, so with one segment the first
    // section starts at offset 84. Fields that are not written later stay 0.
    std::string file(52 + 32 * segments.size(), '\0');
    std::vector<uint32_t> offsets;
    for (const Section& s : sections) {
      offsets.push_back(static_cast<uint32_t>(file.size()));
      file += s.bytes;
    }
    // Both tables need an empty first entry: offset 0 in the string table is the empty name, and
    // symbol 0 is the null symbol.
    std::string strtab(1, '\0'), symtab(16, '\0');
    for (const Symbol& s : symbols) {
      std::string e(16, '\0');
      // Taken before the name is appended, so it is where the name will start: after "main" at
      // offset 1, the next name is at 6.
      Put(e, 0, static_cast<uint32_t>(strtab.size()));
      Put(e, 4, s.value);
      e[12] = static_cast<char>(s.info);
      // Each symbol refers to section 1, the first in the vector, whatever its address.
      Put16(e, 14, 1);
      symtab += e;
      strtab += s.name + '\0';
    }
    struct Header {
      std::string name;
      uint32_t type, flags, address, offset, size, link;
    };
    std::vector<Header> headers = {{"", 0, 0, 0, 0, 0, 0}};
    for (size_t i = 0; i < sections.size(); ++i) {
      const Section& s = sections[i];
      headers.push_back({s.name, s.type, s.flags, s.address, offsets[i], static_cast<uint32_t>(s.bytes.size()), 0});
    }
    uint32_t symtabIndex = static_cast<uint32_t>(headers.size());
    // The link must name the symbols' string table, which is pushed straight after this header,
    // hence the index plus 1.
    headers.push_back({".symtab", 2, 0, 0, static_cast<uint32_t>(file.size()), static_cast<uint32_t>(symtab.size()),
                       symtabIndex + 1});
    file += symtab;
    headers.push_back({".strtab", 3, 0, 0, static_cast<uint32_t>(file.size()), static_cast<uint32_t>(strtab.size()), 0});
    file += strtab;
    std::string shstrtab(1, '\0');
    std::vector<uint32_t> names;
    // Pushed before the loop so that its own name enters the table too; offset and size are known
    // only after the loop.
    headers.push_back({".shstrtab", 3, 0, 0, 0, 0, 0});
    for (const Header& h : headers) {
      names.push_back(static_cast<uint32_t>(h.name.empty() ? 0 : shstrtab.size()));
      if (!h.name.empty()) shstrtab += h.name + '\0';
    }
    headers.back().offset = static_cast<uint32_t>(file.size());
    headers.back().size = static_cast<uint32_t>(shstrtab.size());
    file += shstrtab;
    uint32_t shoff = static_cast<uint32_t>(file.size());
    for (size_t i = 0; i < headers.size(); ++i) {
      std::string e(40, '\0');
      const Header& h = headers[i];
      Put(e, 0, names[i]);
      Put(e, 4, h.type);
      Put(e, 8, h.flags);
      Put(e, 12, h.address);
      Put(e, 16, h.offset);
      Put(e, 20, h.size);
      Put(e, 24, h.link);
      file += e;
    }
    file[0] = 0x7F;
    file.replace(1, 3, "ELF");
    file[4] = 1;
    file[5] = 1;
    file[6] = 1;
    Put16(file, 16, 2);
    Put16(file, 18, 87);
    Put(file, 28, segments.empty() ? 0 : 52);
    Put(file, 32, shoff);
    Put16(file, 40, 52);
    Put16(file, 42, 32);
    Put16(file, 44, static_cast<uint32_t>(segments.size()));
    Put16(file, 46, 40);
    Put16(file, 48, static_cast<uint32_t>(headers.size()));
    // The section name table is the last header, so its index is the count less 1.
    Put16(file, 50, static_cast<uint32_t>(headers.size() - 1));
    for (size_t i = 0; i < segments.size(); ++i) {
      const Segment& g = segments[i];
      size_t at = 52 + 32 * i;
      uint32_t size = static_cast<uint32_t>(sections[g.section].bytes.size());
      Put(file, at, 1);
      Put(file, at + 4, offsets[g.section]);
      Put(file, at + 8, g.virtualAddress);
      Put(file, at + 12, g.physicalAddress);
      Put(file, at + 16, size);
      Put(file, at + 20, size);
    }
    return file;
  }

  // Overwrites four existing bytes, low byte first: 0x1234 becomes 34 12 00 00. The string must
  // already reach at + 4.
  static void Put(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  }
  static void Put16(std::string& b, size_t at, uint32_t v) {
    b[at] = static_cast<char>(v);
    b[at + 1] = static_cast<char>(v >> 8);
  }
};
