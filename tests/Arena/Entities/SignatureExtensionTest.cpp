/*
 * Runs a unit's signature extension against a real shared library, from registry lookup through
 * loading to release. The fixture points the COM registry at a file in a temporary folder, so a
 * test that wants the plug-in registers it first. Released objects are checked through a live
 * count that the library itself exports.
 */
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "Arena/Entities/SignatureExtension.h"
#include "common/ClassManager.h"
#include "platform/ComRegistry.h"
#include "support/TempFolder.h"
#include "support/TestUnit.h"

namespace {

const std::string kPluginPath = ORVANEL_SIGNATURE_PLUGIN;

int LivePluginObjects()
{
    // RTLD_NOLOAD yields a handle only when the library is already in the process, so asking for
    // the count never loads it. The reference taken here is given back by dlclose.
    void* h = ::dlopen(kPluginPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h) return 0;
    auto fn = reinterpret_cast<int (*)()>(::dlsym(h, "SignaturePlugin_Live"));
    // -1 marks a loaded library without the export, which must not pass for a count of 0.
    const int n = fn ? fn() : -1;
    ::dlclose(h);
    return n;
}

class SignatureExtensionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copied before setenv replaces the value. An empty optional records that the variable was
        // unset, so TearDown removes it instead of setting it to an empty string.
        if (const char* before = std::getenv("ORVANEL_COM_REGISTRY")) m_before = before;
        ::setenv("ORVANEL_COM_REGISTRY", m_dir.File("com-registry").c_str(), 1);
        ASSERT_EQ(plat::CoInitializeEx(nullptr, plat::COINIT_APARTMENTTHREADED), plat::S_OK);
        ClassManager::Shutdown();
    }
    void TearDown() override
    {
        ClassManager::Shutdown();
        plat::CoUninitialize();
        if (m_before) ::setenv("ORVANEL_COM_REGISTRY", m_before->c_str(), 1);
        else ::unsetenv("ORVANEL_COM_REGISTRY");
    }
    TempFolder m_dir;
    std::optional<std::string> m_before;
};

TEST_F(SignatureExtensionTest, MissingPluginLeavesTheUnitsOwnSignatures)
{
    testunit::TestUnit u('S', 3);
    u.CreateSignatureExtension();
    EXPECT_EQ(u.signatureExtension, nullptr);
    double v = -1;
    EXPECT_FALSE(u.QuerySignatureExtension(1, 0, 0, v));
}

TEST_F(SignatureExtensionTest, RegisteredPluginAnswersForItsUnitAndARefusalLeavesNone)
{
    ASSERT_EQ(plat::ComRegistry::Register(CLSID_SignatureExtension, kPluginPath), plat::S_OK);
    {
        testunit::TestUnit ship('S', 3);
        ship.CreateSignatureExtension();
        ASSERT_NE(ship.signatureExtension, nullptr);
        double v = 0;
        ASSERT_TRUE(ship.QuerySignatureExtension(2, 10, 90, v));
        // Kind 2 for unit 3 gives 2 * 1000 + 3. The plug-in ignores the other two arguments.
        EXPECT_EQ(v, 2003.0);
        ship.CreateSignatureExtension();  // the first one is released before the next
        EXPECT_EQ(LivePluginObjects(), 1);

        testunit::TestUnit refusing('S', 4);
        refusing.name = "refuse";
        refusing.CreateSignatureExtension();
        EXPECT_EQ(refusing.signatureExtension, nullptr);

        Unit base(5, ' ');
        base.CreateSignatureExtension();
        EXPECT_EQ(base.signatureExtension, nullptr) << "the base class gets none";
    }
    // The inner scope has ended, so the destructors of its units have run by now.
    EXPECT_EQ(LivePluginObjects(), 0) << "the unit released its plug-in";
}

}  // namespace
