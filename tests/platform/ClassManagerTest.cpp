#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ComTestSupport.h"
#include "common/ClassManager.h"
#include "platform/ComRegistry.h"

using namespace plat;
using namespace comtest;

namespace {

class ClassManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        ClassManager::SetDataFolder("/data/annex/");
    }
    void TearDown() override
    {
        ClassManager::Shutdown();
        CoUninitialize();
    }
    ScopedRegistry reg;
};

// The server stays loaded for the process, so its counters are compared before and after.
int Calls() { return std::max(0, ServerCounter("TestComponent_GetClassObjectCalls")); }
int Setups() { return std::max(0, ServerCounter("TestComponent_SetDataFolderCalls")); }

TEST_F(ClassManagerTest, CachesFactoriesAndFailures)
{
    const int calls0 = Calls(), setups0 = Setups();
    ComPtr<IClassFactory> f;
    // Not registered: refused, and remembered.
    EXPECT_FALSE(ClassManager::GetClassFactory(kWithSetup, f));
    EXPECT_FALSE(f);
    ASSERT_EQ(ComRegistry::Register(kWithSetup, kServerPath), S_OK);
    ASSERT_EQ(ComRegistry::Register(kPlain, kServerPath), S_OK);
    EXPECT_FALSE(ClassManager::GetClassFactory(kWithSetup, f)) << "a failure stays cached for the run";
    EXPECT_EQ(Calls(), calls0) << "the server was asked for an unregistered class";

    // A fresh cache sees the registration.
    ClassManager::Shutdown();
    ASSERT_TRUE(ClassManager::GetClassFactory(kWithSetup, f));
    ComPtr<IClassFactory> again;
    ASSERT_TRUE(ClassManager::GetClassFactory(kWithSetup, again));
    EXPECT_EQ(f.Get(), again.Get());
    EXPECT_EQ(Calls() - calls0, 1);
    EXPECT_EQ(Setups() - setups0, 1);
    EXPECT_EQ(ServerLastFolder(), "/data/annex/");

    // The cached factory keeps its server loaded.
    f.Reset();
    again.Reset();
    CoFreeUnusedLibraries();
    ASSERT_TRUE(ClassManager::GetClassFactory(kWithSetup, f));
    EXPECT_EQ(Calls() - calls0, 1);

    // A factory without the setup interface is used as it is.
    ComPtr<IClassFactory> plain;
    ASSERT_TRUE(ClassManager::GetClassFactory(kPlain, plain));
    EXPECT_EQ(Setups() - setups0, 1);
    IUnknown* obj = nullptr;
    ASSERT_EQ(plain->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&obj)), S_OK);
    obj->Release();

    // Asking again empties the result holder first, even when the answer is no.
    EXPECT_FALSE(ClassManager::GetClassFactory(kUnknown, plain));
    EXPECT_FALSE(plain);
    f.Reset();
    ClassManager::Shutdown();
    EXPECT_EQ(ServerCounter("TestComponent_LiveObjects"), 0);
}

TEST_F(ClassManagerTest, ManyThreadsAskOnce)
{
    ASSERT_EQ(ComRegistry::Register(kWithSetup, kServerPath), S_OK);
    ASSERT_EQ(ComRegistry::Register(kPlain, kServerPath), S_OK);
    ASSERT_EQ(ComRegistry::Register(kUnknown, kServerPath), S_OK);  // registered, but not served there
    const int callsBefore = Calls(), setupBefore = Setups();
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            for (int i = 0; i < 200; ++i) {
                ComPtr<IClassFactory> f;
                if (!ClassManager::GetClassFactory(i % 2 ? kPlain : kWithSetup, f)) ++failures;
                ComPtr<IClassFactory> g;
                if (ClassManager::GetClassFactory(kUnknown, g)) ++failures;
            }
            if (SUCCEEDED(init)) CoUninitialize();
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(Calls() - callsBefore, 3);  // two classes and one refusal, each asked once
    EXPECT_EQ(Setups() - setupBefore, 1);
}

}  // namespace
