#pragma once
// The interface of the objects the test component server makes.
#include "platform/Com.h"

class ITestThing : public plat::IUnknown {
public:
    virtual int Answer() = 0;

protected:
    ~ITestThing() = default;
};

constexpr plat::IID kIID_ITestThing = {0xA0A0A0A0, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
