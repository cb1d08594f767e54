#pragma once
// The tests' animation files come from the resource compiler's animation writer.
#include "tools/rescomp/AnimationWriter.h"
