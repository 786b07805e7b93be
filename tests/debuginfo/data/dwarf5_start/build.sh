#!/bin/sh
# Builds ../dwarf5_start.elf with the GNU V850 tools: the demo's start-up file assembled with
# DWARF 5 units, main with DWARF 2, linked with the demo's linker script.
set -e
cd "$(dirname "$0")"
demo=../../../../samples/demo
v850-elf-as -mv850e --gdwarf-5 -o /tmp/crt0.o "$demo/crt0.s"
v850-elf-as -mv850e --gdwarf-2 -o /tmp/main.o main.s
v850-elf-ld -T "$demo/prog.ld" -o ../dwarf5_start.elf /tmp/crt0.o /tmp/main.o
