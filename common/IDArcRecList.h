#pragma once
// Named list of IDArcRec records.
#include "common/IDArcRec.h"
#include "common/IDListOfFileMgr.h"

class IDArcRecList : public IDListOfFileMgr<IDArcRec, true> {};
