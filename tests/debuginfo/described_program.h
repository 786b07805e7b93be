// A C program as a compiler's debug information describes it: its units with their functions
// (parameters, locals, nested blocks, line rows), globals and statics, and its types. The writers
// of the older object formats (coff_writer.h, dwarf1_writer.h, vdebug_writer.h) emit it, and the
// tests check what the debugger shows against it, never against a reader.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/debuginfo/elf_builder.h"

namespace described {

enum class Base { kChar, kUChar, kShort, kUShort, kInt, kUInt, kLong, kULong, kFloat, kDouble, kVoid };

struct Member {
  std::string name;
  int type;
  uint32_t offset;         // bytes from the structure's start (of the storage unit of a bit field)
  uint32_t bitSize = 0;    // a bit field when not 0
  uint32_t bitPosition = 0;  // of a bit field: from the storage unit's lowest bit
  uint32_t storage = 4;    // bytes of a bit field's storage unit
};

struct Enumerator {
  std::string name;
  int32_t value;
};

struct Type {
  enum Kind { kBase, kPointer, kArray, kStruct, kUnion, kEnum, kTypedef } kind;
  Base base = Base::kInt;  // kBase
  int target = -1;         // pointer, array element, typedef
  std::vector<uint32_t> dimensions;  // array, outermost first
  std::string name;        // tag or typedef name ("" for none)
  uint32_t size = 0;       // bytes
  std::vector<Member> members;
  std::vector<Enumerator> enumerators;
};

struct Variable {
  std::string name;  // as in C
  int type;
  enum Place { kFrame, kRegister, kStatic } place = kFrame;
  int32_t offset = 0;  // kFrame: from the frame base (the SP after the prologue)
  uint32_t address = 0;  // kStatic
  uint32_t registerNumber = 0;  // kRegister
};

struct Block {
  uint32_t low, high;
  std::vector<Variable> locals;
};

struct Row {
  uint32_t address, line;
  std::string file;  // "" for the unit's own file
};

struct Function {
  std::string name;  // as in C
  bool isStatic = false;
  int result;
  uint32_t low, high;
  std::vector<Variable> parameters, locals;
  std::vector<Block> blocks;  // nested in the body, in address order
  std::vector<Row> rows;      // line rows in address order; the first is the opening line
  uint32_t bodyEnd = 0;       // where GCC's DWARF 1 says the body ends (0: not said)
};

struct Global {
  std::string name;  // as in C
  int type;
  uint32_t address;
  bool isStatic = false;
};

struct Unit {
  std::string file;
  std::string directory;  // the compilation directory
  uint32_t low, high;
  std::vector<Function> functions;
  std::vector<Global> globals;
};

struct Section {
  std::string name;
  uint32_t address;
  std::string bytes;
};

struct Label {
  std::string name;  // as the linker sees it
  uint32_t address;
};

struct Program {
  std::vector<Type> types;
  std::vector<Unit> units;
  std::vector<Section> sections;  // code and initialised data, in address order
  uint32_t bssAddress = 0, bssSize = 0;
  std::vector<Label> labels;      // assembler labels without debug information
  uint32_t entry = 0;

  // Fundamental types are found, the others follow through typedefs to what they name.
  int Resolve(int type) const;
};

// The two-unit GCC fixture (dbgmain.c, dbgutil.c and types.h of the fixture programs): its
// code and data from dbg.elf's bytes, its debug information as GCC gave it at -O0 (frame
// offsets from the SP after each prologue, line rows of its line table).
Program DbgProgram(const std::string& dbgElf);

// copies of the program's units, types and bytes, each moved by stride bytes and its names
// numbered (for load-speed measurements; the copies are not meant to run).
Program Scaled(const Program& program, int copies, uint32_t stride);

// The bytes of a section of a 32-bit little-endian ELF file (empty when absent).
std::string ElfSectionBytes(const std::string& elf, const std::string& name, uint32_t* address = nullptr);

// An ELF file of the program's sections and symbols (functions, data and labels as the linker
// names them), to which the ELF writers add their debug sections.
ElfBuilder ProgramElf(const Program& program);

// The DWARF 1 fundamental type code (FT_) of a base type, which the -XN records use too.
uint16_t FundamentalCode(Base b);

// The file offset of a section's header in an ELF file (0 when absent): the section's file
// offset is at +16, its size at +20.
size_t ElfSectionHeader(const std::string& elf, const std::string& name);
// A little-endian number of n bytes at a position.
uint32_t LittleAt(const std::string& b, size_t at, int n);

// Little-endian appenders for the writers.
void Put8(std::string& s, uint32_t v);
void Put16(std::string& s, uint32_t v);
void Put32(std::string& s, uint32_t v);
void Set32(std::string& s, size_t at, uint32_t v);

}  // namespace described
