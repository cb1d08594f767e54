// The database editor.
#include "editor/database/EditorProgram.h"

int main(int argc, char** argv) { return DatabaseEditorMain(argc, argv); }
