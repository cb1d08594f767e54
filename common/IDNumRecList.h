#pragma once
// Named list of IDNumRec records.
#include "common/IDNumRec.h"
#include "common/IDListOfFileMgr.h"

class IDNumRecList : public IDListOfFileMgr<IDNumRec, true> {};
