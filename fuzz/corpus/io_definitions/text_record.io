%T:"t"={ "Name: " str(1,8), CR "x" strd(2,4) };
R//c:"\x41\101\"[x]"={ offset 4; size long; read; write; },{ };
/* c */ $H:"h"={ $I:"i"={ S:"s"={ size byte; },{ flag (7-4) "f"=0:"z"; }; }; };
