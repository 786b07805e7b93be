R:"r"={ size long; address 0xFFFFF300; },{ flag (0xFFFFFFFF) "f"=0:"a",1:"b"; value (4294967290-4294967295) "v"=put:[%x]; };
