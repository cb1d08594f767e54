#pragma once
// Named list of IDRec records.
#include <memory>

#include "common/IDListOfFileMgr.h"
#include "common/IDRec.h"

class IDRecList : public IDListOfFileMgr<IDRec, true> {};

/// One IDRec per selected unit, in selection order; the caller owns the list.
std::unique_ptr<IDRecList> SelectionToIDRecList();
