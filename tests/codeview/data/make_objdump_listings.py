#!/usr/bin/env python3
"""Records GNU objdump's instruction addresses and branch targets for the fixture programs.

Usage: make_objdump_listings.py OBJDUMP FIXTURE_PROGRAMS_DIR OUT_DIR
OBJDUMP is a v850-elf objdump (binutils 2.40). For each program NAME it writes
OUT_DIR/NAME.objdump.gz: per code section a line "section NAME START END" (hex, END exclusive),
then one line per instruction: its address, and for a branch (Bcond, BR, JR, JARL) a tab and
the target (hex).
"""
import gzip
import re
import subprocess
import sys

PROGRAMS = ["ops", "algo", "dbg", "dbg-o1", "large/large"]
INSN = re.compile(r"^\s*([0-9a-f]+):\t([0-9a-f ]+?)\s*\t(\S+)\s*(.*)$")
SECTION = re.compile(r"^\s*\d+\s+(\S+)\s+([0-9a-f]+)\s+([0-9a-f]+)\s")
BRANCH = re.compile(r"^(b(v|c|l|z|e|nh|n|r|lt|le|nv|nc|nl|nz|ne|h|p|sa|ge|gt)|jr|jarl)$")


def code_sections(objdump, elf):
    out = subprocess.run([objdump, "-h", elf], capture_output=True, text=True, check=True).stdout
    lines = out.splitlines()
    sections = []
    for i, line in enumerate(lines):
        m = SECTION.match(line)
        if m and i + 1 < len(lines) and "CODE" in lines[i + 1]:
            size, vma = int(m.group(2), 16), int(m.group(3), 16)
            sections.append((m.group(1), vma, vma + size))
    return sections


def main():
    objdump, fixtures, out_dir = sys.argv[1:4]
    for name in PROGRAMS:
        elf = f"{fixtures}/{name}.elf"
        rows = []
        for section, start, end in code_sections(objdump, elf):
            rows.append(f"section {section} {start:x} {end:x}")
            listing = subprocess.run([objdump, "-d", "-z", "-m", "v850e1", "-j", section, elf],
                                     capture_output=True, text=True, check=True).stdout
            for line in listing.splitlines():
                m = INSN.match(line)
                if not m:
                    continue
                address, mnemonic, operands = m.group(1), m.group(3), m.group(4)
                if BRANCH.match(mnemonic):
                    rows.append(f"{address}\t{operands.split()[0]}")
                else:
                    rows.append(address)
        base = name.split("/")[-1]
        with gzip.open(f"{out_dir}/{base}.objdump.gz", "wt") as f:
            f.write("\n".join(rows) + "\n")


main()
