// The multiplayer server.
#include "MPLR/ServerProgram.h"

int main(int argc, char** argv) { return ServerMain(argc, argv); }
