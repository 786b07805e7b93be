// The common type table "__elfcom.elf": ready-made type strings that some compilers' debug
// information refers to, preloaded into the type table and the string pool.
#pragma once

// 0 loaded; -1 no such file (or a program is loaded already and LA adds to it); 2 the file is
// shorter than, or at odds with, its header; 3 the store has no room for its pages.
int LoadCommonTypeTable(const char* objectPath);
