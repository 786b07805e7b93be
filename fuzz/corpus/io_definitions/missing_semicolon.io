R:"r"={ size byte }, { };
