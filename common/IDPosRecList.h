#pragma once
// Named list of IDPosRec records.
#include "common/IDPosRec.h"
#include "common/IDListOfFileMgr.h"

class IDPosRecList : public IDListOfFileMgr<IDPosRec, true> {};
