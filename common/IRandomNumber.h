#pragma once
// Random-number interface handed to plug-ins (external damage and attack models).

class IRandomNumber {
public:
    /// Uniform in [0, x): the next raw 32-bit draw times 2^-32 times x.
    virtual double Uniform(double x) = 0;

protected:
    ~IRandomNumber() = default;  // plug-ins borrow the generator; they never delete it
};
