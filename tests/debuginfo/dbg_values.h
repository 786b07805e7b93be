// What ? prints for the globals of the GCC fixture's program (dbgmain.c of the fixture
// programs), whatever object format brought its debug information: the values its initialisers
// give, before it runs.
#pragma once

struct DbgValueCase {
  const char* line;
  const char* output;
};

inline constexpr DbgValueCase kDbgGlobalValues[] = {
    {"? greeting", "\n(char [12]) @0010031C \"Hello, V850\\0\"\n"},
    {"? sc", "\n(char ) '\\xFB'  -5 (0xFB)\n"},
    {"? uc", "\n(uchar ) 'ﾈ'    200 (0xC8)\n"},
    {"? ss", "\n(short ) -1234 (0xFB2E)\n"},
    {"? us", "\n(ushort ) 54321 (0xD431)\n"},
    {"? counter", "\n(int ) 0 (0x0)\n"},
    {"? lg", "\n(int ) -100000 (0xFFFE7960)\n"},
    {"? ul", "\n(uint ) 4000000000 (0xEE6B2800)\n"},
    {"? ratio", "\n(float ) 1.5\n"},
    {"? precise", "\n(double ) 2.25\n"},
    {"? matrix", "\n(int [2][3]) @00100344 { {1,2,3}, {4,5,6}}\n"},
    {"? counter_ptr", "\n(int *) *001003EC\n"},
    {"? &counter", "\n(int *) *001003EC\n"},
    {"? results", "\n(uint [16]) @001003AC {0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}\n"},
    {"? shapes[0]",
     "\n(struct shape ) @00100360 {colour=RED,corner= { {x=1,y=2}, {x=3,y=4}},visible=1,layer=3,"
     "name=*00100306 \"first\",tag= {i=1020304,b= \"\\x04\\x03\\x02\\x01\"}}\n"},
    {"? shapes[1]",
     "\n(struct shape ) @00100378 {colour=GREEN,corner= { {x=FFFF,y=FFFE}, {x=FFFD,y=FFFC}},visible=0,layer=F,"
     "name=*0010030C \"second\",tag= {i=FFFFFFFF,b= \"\\xFF\\xFF\\xFF\\xFF\"}}\n"},
    {"? shapes[2]",
     "\n(struct shape ) @00100390 {colour=BLUE,corner= { {x=64,y=C8}, {x=12C,y=190}},visible=1,layer=0,"
     "name=*00100313 \"third\",tag= {i=7,b= \"\\a\\0\\0\\0\"}}\n"},
    {"? file_static,main", "\n(int ) 42 (0x2A)\n"},  // a static of dbgmain.c, seen from main
    {"? shapes[1].corner[1].y", "\n(short ) -4 (0xFFFC)\n"},
    {"? matrix[1][2]*shapes[2].corner[0].x", "\n(int ) 600 (0x258)\n"},
    {"? sizeof shapes", "\n(uint ) 72 (0x48)\n"},
    // Pointer members of a computed aggregate are read from its memory.
    {"? (1 ? shapes : shapes)[1].name", "\n(char *) *0010030C \"second\"\n"},
    {"? *(0 ? shapes : shapes)[2].name", "\n(char ) 't'    116 (0x74)\n"},
    // Comparisons take the signedness of the base type under each variable's alias type.
    {"? ul > 1", "\n(int ) 1 (0x1)\n"},
    {"? uc < -1", "\n(int ) 1 (0x1)\n"},
    {"? ss < 1", "\n(int ) 1 (0x1)\n"},
};
