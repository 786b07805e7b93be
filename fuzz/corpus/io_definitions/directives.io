#define A 3
#if A > 2 && defined(B)
#elif (A % 2) == 1
$G:"g"={
#else
@#x
#endif
  R:"r"={ size word; address 0x100, 0x200; valid 0xFF:N,0xF0; default 5; },{
    flag:S (0-1,4) "F"=title:"t1","t2",0:"a",1:"b";
    help="h1","h2";
    value (8-15) "V"=put:[%04x],get:[H:8-15];
  };
  help="node";
};
