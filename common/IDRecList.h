#pragma once
// Named list of IDRec records.
#include "common/IDRec.h"
#include "common/IDListOfFileMgr.h"

class IDRecList : public IDListOfFileMgr<IDRec, true> {};
