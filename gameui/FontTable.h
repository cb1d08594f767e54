#pragma once
// The program's fonts in the kit's font table.

/// Fills the kit's font table: the default entry and entries 0, 1 and 2 get the program's 8 x 16 font.
void InitFontTable();
