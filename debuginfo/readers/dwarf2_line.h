// DWARF 2 line-number programs: the decoding of one program into rows, and the reader that
// turns the rows of ".debug_line" into the module line tables.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct LineRow {
  uint32_t address;
  uint32_t line;
  uint32_t file;  // 1-based index into the program's file names
  bool isStmt;
  bool endSequence;
  bool sequenceIgnored;  // the sequence started at address 0 and is to be passed over
};

struct LineProgram {
  uint32_t offset = 0;  // of the program in the section (the units' DW_AT_stmt_list)
  std::vector<const char*> directories;  // include directories, 1-based in file entries
  struct File {
    const char* name;
    uint32_t directory;
  };
  std::vector<File> files;
  std::vector<LineRow> rows;
};

// Decodes the program at `offset` (names point into the section). `ignoreZeroSequences`
// marks every row of a sequence whose first DW_LNE_set_address is 0. Returns the offset of the
// next program, or 0 when the program's length runs past the section. A program that cannot be
// read otherwise (a version other than 2 or 3, a field past its length, a line range or opcode
// base of 0, a file index outside the table) comes back without files and rows.
uint32_t DecodeLineProgram(const uint8_t* section, uint32_t size, uint32_t offset,
                           bool ignoreZeroSequences, LineProgram& out);

// The unit's compilation directory for a line program, noted by the entry reader (used when
// module names carry their directory).
void NoteCompilationDirectory(uint32_t lineOffset, const char* directory);
void ClearCompilationDirectories();
// Begins the module of a source file named in the line table at lineOffset: with module paths,
// an absolute name brings its own directory and a relative one takes the unit's compilation
// directory. 0, or 1 when the store is full.
int BeginSourceFileModule(const char* name, uint32_t lineOffset);

// Reads ".debug_line" into the module line tables; a unit whose program cannot be read has no
// lines. Result: 0 ok, 2 format error (a program's length past the section), 3 store full.
int ReadDwarf2Line();
