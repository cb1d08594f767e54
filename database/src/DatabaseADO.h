#pragma once
// IDatabase over one ADO connection, opened once when constructed.
#include <string>

#include "database/DatabaseSpecification.h"
#include "database/IDatabase.h"
#include "database/SmartObject.h"
#include "platform/AdoConnection.h"
#include "platform/ComPtr.h"

class DatabaseADO : public IDatabase {
public:
    /// Never fails: a connection that cannot be made leaves IsOpen false.
    explicit DatabaseADO(const DatabaseSpecification& spec);
    virtual ~DatabaseADO();

    std::uint32_t AddRef() override { return m_counter.AddRef(); }
    std::uint32_t Release() override { return m_counter.Release(); }

    void Query(std::string sql, SmartPointer<IRecordSet>& result) override;
    void ExecuteCommand(std::string sql) override;
    bool CheckSchema(const DatabaseSchema& schema, std::string logName) override;
    bool IsOpen() override { return m_open; }

    /// Whether an actual column (letter, size) satisfies the expected field.
    static bool IsSchemaCompatible(const FieldSpec& expected, std::int32_t letter, std::uint32_t size);

private:
    static void WriteSchemaLog(const std::string& logName, const std::string& text, const std::string& argument);
    bool ConnectionOpen() const;

    SmartObject<DatabaseADO> m_counter{this};
    plat::ComPtr<plat::AdoConnection> m_connection;  // empty when it could not be created
    bool m_open = false;
    std::string m_provider;
};
