// The multiplayer client.
#include "MPLR/ClientProgram.h"

int main(int argc, char** argv) { return ClientMain(argc, argv); }
