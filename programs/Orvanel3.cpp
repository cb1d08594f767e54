// The game.
#include "Arena/GameMain.h"

int main(int argc, char** argv) { return GameMain(argc, argv); }
