/*
 * Plain value object carrying what is needed to open a database: a name, which serves as the
 * factory's cache key, and the provider string and credentials that DatabaseADO passes to the
 * connection.
 */
#include "database/DatabaseSpecification.h"

#include <utility>

DatabaseSpecification::DatabaseSpecification() = default;
DatabaseSpecification::DatabaseSpecification(const DatabaseSpecification& other) = default;
DatabaseSpecification& DatabaseSpecification::operator=(const DatabaseSpecification& other) = default;

DatabaseSpecification::~DatabaseSpecification()
{
    // The password should not linger in freed memory.
    for (char& c : m_password) c = '\0';
}

std::string DatabaseSpecification::GetName() const { return m_name; }
std::string DatabaseSpecification::GetProvider() const { return m_provider; }
std::string DatabaseSpecification::GetUser() const { return m_user; }
std::string DatabaseSpecification::GetPassword() const { return m_password; }

// The setters take their string by value and move it in, so a temporary is stored without copying;
// nothing is validated here.
void DatabaseSpecification::SetName(std::string name) { m_name = std::move(name); }
void DatabaseSpecification::SetProvider(std::string provider) { m_provider = std::move(provider); }
void DatabaseSpecification::SetUser(std::string user) { m_user = std::move(user); }
void DatabaseSpecification::SetPassword(std::string password) { m_password = std::move(password); }
