// The debugger program.
#include "frontend/mdi_app.h"

int main(int argc, char** argv) { return OwlMain(argc, argv); }
