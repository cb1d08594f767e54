/*
 * Abstract maker of databases; its virtual destructor allows deleting a concrete factory through
 * this interface.
 */
#pragma once
// Makes databases from specifications.
#include "database/DatabaseSpecification.h"
#include "database/IDatabase.h"
#include "database/SmartPointer.h"

class IDatabaseFactory {
public:
    virtual SmartPointer<IDatabase> CreateDatabase(const DatabaseSpecification& spec) = 0;
    virtual ~IDatabaseFactory() = default;
};
