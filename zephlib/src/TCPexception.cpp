/*
 * Implements an exception that owns its description as a string, so the text survives copying and
 * GetDescription hands out an independent copy.
 */
#include "zephlib/TCPexception.h"

TCPexception::TCPexception(const std::string& description) : m_description(description) {}
TCPexception::TCPexception(const TCPexception& other) : std::exception(other), m_description(other.m_description) {}
TCPexception& TCPexception::operator=(const TCPexception& other)
{
    m_description = other.m_description;
    return *this;
}
TCPexception::~TCPexception() = default;
std::string TCPexception::GetDescription() const { return m_description; }
