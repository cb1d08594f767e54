// The scenario editor.
#include "editor/scenario/ScenarioEditorProgram.h"

int main(int argc, char** argv) { return ScenarioEditorMain(argc, argv); }
