#pragma once
// The one error of the network and link code; its text is read with GetDescription.
#include <exception>
#include <string>

class TCPexception : public std::exception {
public:
    explicit TCPexception(const std::string& description);
    TCPexception(const TCPexception& other);
    TCPexception& operator=(const TCPexception& other);
    virtual ~TCPexception();

    std::string GetDescription() const;

private:
    std::string m_description;
};
