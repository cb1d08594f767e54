#pragma once
// Common base of the network links (no data, no operations).
class IConnection {
public:
    IConnection() = default;
    IConnection(const IConnection&) = default;
    IConnection& operator=(const IConnection&) = default;

protected:
    ~IConnection() = default;
};
