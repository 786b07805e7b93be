OUT:"o"={ size byte; address 0xFFFFF340; },{
value (8-15) "HI"=put:[%02x];
value (0-7) "LO"=put:[%02x]; };
