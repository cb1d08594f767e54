#pragma once
// Names the database a program wants: the cache key, the connection string and the login.
#include <string>

class DatabaseSpecification {
public:
    DatabaseSpecification();
    DatabaseSpecification(const DatabaseSpecification& other);
    DatabaseSpecification& operator=(const DatabaseSpecification& other);
    virtual ~DatabaseSpecification();

    std::string GetName() const;
    std::string GetProvider() const;
    std::string GetUser() const;
    /// Kept in memory only: never logged or written anywhere.
    std::string GetPassword() const;

    void SetName(std::string name);
    void SetProvider(std::string provider);
    void SetUser(std::string user);
    void SetPassword(std::string password);

private:
    std::string m_user;
    std::string m_password;
    std::string m_name;      // cache key of the factory
    std::string m_provider;  // connection string ("File Name=<data-link file>" in the programs)
};
