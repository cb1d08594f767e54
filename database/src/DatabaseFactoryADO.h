#pragma once
// The process's database factory: one database per DatabaseSpecification name, cached until shutdown.
#include <map>
#include <string>

#include "database/IDatabaseFactory.h"

class DatabaseFactoryADO : public IDatabaseFactory {
public:
    /// Initialises the calling thread's apartment.
    DatabaseFactoryADO();
    /// Releases every cached database; undoes the apartment initialisation only if it made the first.
    virtual ~DatabaseFactoryADO();

    SmartPointer<IDatabase> CreateDatabase(const DatabaseSpecification& spec) override;

private:
    bool m_comReady = false;
    bool m_firstInit = false;
    std::map<std::string, SmartPointer<IDatabase>> m_cache;  // by DatabaseSpecification name, one reference each
};
