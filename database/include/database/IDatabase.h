#pragma once
// One open database. Programs get it from GetDatabase, which caches one database per DatabaseSpecification
// name until Shutdown. SQL errors reach the caller as the platform's plat::ComError.
#include <string>

#include "database/DatabaseSchema.h"
#include "database/DatabaseSpecification.h"
#include "database/IRecordSet.h"
#include "database/ISmartObject.h"
#include "database/SmartPointer.h"

class IDatabase : public virtual ISmartObject {
public:
    IDatabase();
    IDatabase(const IDatabase& other);
    IDatabase& operator=(const IDatabase& other);

    /// The database cached under the DatabaseSpecification name, opened on first request. A database whose
    /// open failed is cached too (IsOpen false) and not retried before Shutdown. Empty on exceptions.
    static SmartPointer<IDatabase> GetDatabase(const DatabaseSpecification& spec);
    /// Drops the factory and its cache; the next GetDatabase starts afresh.
    static void Shutdown();

    /// Runs `sql` into `result` (emptied first; left empty when the database is not open).
    virtual void Query(std::string sql, SmartPointer<IRecordSet>& result) = 0;
    /// Runs `sql` without records; nothing happens when the database is not open.
    virtual void ExecuteCommand(std::string sql) = 0;
    /// Checks every table and field of `schema`, logging findings to the log file `logName` (none
    /// when empty). True when all match.
    virtual bool CheckSchema(const DatabaseSchema& schema, std::string logName) = 0;
    /// Whether the connection opened when the database was created (not refreshed later).
    virtual bool IsOpen() = 0;

protected:
    ~IDatabase() = default;
};

/// `name` as a quoted SQL identifier ("name", inner quotes doubled): table and column names from
/// configuration go into SQL only this way.
std::string QuoteSqlIdentifier(const std::string& name);
