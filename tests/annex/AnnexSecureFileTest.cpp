/*
 * Checks the enciphered annex container from two sides: files saved and reopened through
 * AnnexSecureFile, and plaintexts built by hand, enciphered here and written straight to disk. In
 * the current form a header of version, identification, pass-phrase block and counted strings
 * stands before the payload, and all of it is enciphered in 8-byte blocks. Opening and unlocking
 * are separate results: a protected container opens, but refuses a save or a new pass phrase until
 * Unlock is given the right one. A failed open must leave the object as it was, and a failed save
 * the old file.
 */
#include "annex/AnnexSecureFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "annex/BlowfishContext.h"
#include "annex/PassPhraseProtection.h"
#include "common/ByteWriter.h"
#include "support/TempFolder.h"

namespace {

using Bytes = std::vector<unsigned char>;
// The lowest iteration count the class allows, which keeps the tests that protect a pass phrase
// quick.
constexpr std::uint32_t kFast = PassPhraseProtection::kMinIterations;

// Appends the value low byte first, as the header stores it: 0x12345678 becomes 78 56 34 12.
void U32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void Append(Bytes& b, const std::vector<std::uint8_t>& more) { b.insert(b.end(), more.begin(), more.end()); }

// Enciphers a hand-made plaintext the way the container is stored.
Bytes Encipher(Bytes plain, const std::string& key = AnnexSecureFile::BuiltInCipherKey())
{
    // Rounds up to whole 8-byte blocks: 15 bytes become (15 + 7) / 8 * 8 = 16, and 16 stay 16. The
    // zeros added here are deciphered along with the rest, so tests see them after the payload.
    plain.resize((plain.size() + 7) / 8 * 8, 0);
    BlowfishContext bf;
    EXPECT_TRUE(bf.SetKey(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()));
    bf.EncryptBuffer(plain.data(), plain.size());
    return plain;
}

// Since 31 is odd, the first 256 steps run through all 256 byte values, among them null and line
// feed. A payload that was treated as text would come back changed.
std::string Payload()
{
    std::string p;
    for (int i = 0; i < 300; ++i)
        p.push_back(static_cast<char>(i * 31 + 5));
    return p;
}

// Keeps the two results of Open apart: ok says that the container could be read, unlocked that no
// pass phrase stands in the way.
struct Opened {
    bool ok = false;
    bool unlocked = false;
    std::string payload;
};

Opened OpenWith(AnnexSecureFile& f)
{
    Opened r;
    std::ostringstream out;
    // Open returns the lock state and reports success through its second argument. Mixing them up
    // would make a locked container look like a failed one.
    r.unlocked = f.Open(out, r.ok);
    r.payload = out.str();
    return r;
}

class AnnexSecureFileTest : public ::testing::Test {
protected:
    TempFolder dir;
    // The initializer calls dir, so dir must stay declared before path: members are initialized in
    // the order of their declaration.
    std::string path = dir.File("annex.vkb");

    // Takes the output of PassPhraseProtection::Protect, not the phrase itself; the empty default
    // saves without one. A failed ASSERT leaves only this helper, and the calling test goes on.
    void SaveNew(const std::string& protectedForm = {})
    {
        AnnexSecureFile f(path);
        ASSERT_TRUE(f.SetPassPhrase(protectedForm));
        ASSERT_TRUE(f.AddString("made by the test"));
        std::istringstream payload(Payload());
        ASSERT_TRUE(f.Save(payload)) << f.LastError();
    }
};

TEST(AnnexSecureFileKey, BuiltInKeyComesFromTheConstant)
{
    const auto key = AnnexSecureFile::BuiltInCipherKey();
    // The upper bound keeps the built-in key below 64 characters, the length that
    // ConfiguredKeyRoundTrips gives to its key that is too long.
    EXPECT_GE(key.size(), 56u);
    EXPECT_LE(key.size(), 63u);
}

TEST_F(AnnexSecureFileTest, RoundTripWithoutPassPhraseOpensUnlocked)
{
    SaveNew();
    const auto stored = dir.ReadBytes("annex.vkb");
    EXPECT_EQ(stored.size() % 8, 0u);
    // The note must not be readable in the stored bytes, which shows that the header is enciphered
    // and not just the payload.
    EXPECT_EQ(std::string(stored.begin(), stored.end()).find("made by the test"), std::string::npos);

    AnnexSecureFile f(path);
    const Opened r = OpenWith(f);
    ASSERT_TRUE(r.ok) << f.LastError();
    EXPECT_TRUE(r.unlocked);
    EXPECT_FALSE(f.IsLocked());
    EXPECT_EQ(f.Version(), 2u);
    // Opening returns the payload together with the padding of the last block, so it can be up to
    // 7 bytes longer than what was saved. A caller has to find the true end from the payload
    // itself.
    ASSERT_GE(r.payload.size(), Payload().size());
    EXPECT_LT(r.payload.size(), Payload().size() + 8);
    EXPECT_EQ(r.payload.substr(0, Payload().size()), Payload());
    EXPECT_EQ(r.payload.find_first_not_of('\0', Payload().size()), std::string::npos) << "only zero padding";
    // The empty first string is there in a new object already; AddString puts its strings after
    // it.
    EXPECT_EQ(f.Strings(), (std::vector<std::string>{"", "made by the test"}));
}

// The strings are the file's, however often it is opened: a load-then-save on one object gives
// the same file back, where appending them on every open grew the list by one save after another.
TEST_F(AnnexSecureFileTest, OpenThenSaveGivesTheFileBack)
{
    SaveNew();
    const Bytes saved = dir.ReadBytes("annex.vkb");
    AnnexSecureFile f(path);
    for (int round = 0; round < 3; ++round) {
        const Opened r = OpenWith(f);
        ASSERT_TRUE(r.ok) << f.LastError();
        EXPECT_EQ(f.Strings(), (std::vector<std::string>{"", "made by the test"})) << round;
        // The payload from the open still has its zero padding, so the image already fills whole
        // blocks and the next save adds none. That is why the bytes can stay the same in each
        // round.
        std::istringstream payload(r.payload);
        ASSERT_TRUE(f.Save(payload)) << f.LastError();
        EXPECT_EQ(dir.ReadBytes("annex.vkb"), saved) << round;
    }
    // A string added after the open goes into the next save, once.
    ASSERT_TRUE(OpenWith(f).ok);
    ASSERT_TRUE(f.AddString("second"));
    std::istringstream payload(Payload());
    ASSERT_TRUE(f.Save(payload));
    AnnexSecureFile g(path);
    ASSERT_TRUE(OpenWith(g).ok);
    // The second open on the same object must replace the strings, not add them again.
    ASSERT_TRUE(OpenWith(g).ok);
    EXPECT_EQ(g.Strings(), (std::vector<std::string>{"", "made by the test", "second"}));
}

// A large image is enciphered over several threads: the bytes must be those of one context
// going through it block by block, and the file must open again.
TEST_F(AnnexSecureFileTest, ALargeImageIsTheSameAsFromOneContext)
{
    // The 13 extra bytes keep the payload from being a whole number of blocks, so the end of a
    // large image is covered too.
    std::string payload(5 * 1024 * 1024 + 13, '\0');
    // The multiplication spreads the values, so that neighbouring pieces differ. A piece
    // enciphered twice or put in the wrong place then changes the image.
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>((i * 2654435761u) >> 11);
    AnnexSecureFile f(path);
    ASSERT_TRUE(f.AddString("large"));
    std::vector<std::uint8_t> image;
    ASSERT_TRUE(f.BuildFileImage(payload, image));

    ByteWriter header;
    // Taken from the same object, so this header holds the same strings as the one in the image.
    // Encipher then runs over header and payload in one pass with a single context.
    ASSERT_TRUE(f.WriteHeader(header));
    Bytes plain(header.Data().begin(), header.Data().end());
    plain.insert(plain.end(), payload.begin(), payload.end());
    const Bytes expected = Encipher(plain);
    ASSERT_EQ(image.size(), expected.size());
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would try to print megabytes of data on a
    // failure.
    EXPECT_TRUE(Bytes(image.begin(), image.end()) == expected);

    dir.Write("annex.vkb", Bytes(image.begin(), image.end()));
    AnnexSecureFile g(path);
    const Opened r = OpenWith(g);
    ASSERT_TRUE(r.ok) << g.LastError();
    EXPECT_TRUE(r.payload.substr(0, payload.size()) == payload);
}

TEST_F(AnnexSecureFileTest, LockedAndUnlockedStates)
{
    const std::string form = PassPhraseProtection::Protect("sea state four", kFast);
    SaveNew(form);

    AnnexSecureFile f(path);
    const Opened r = OpenWith(f);
    // Being locked is not an error: the open succeeds and only the lock state differs.
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.unlocked);
    EXPECT_TRUE(f.IsLocked());

    // Locked: no new pass phrase, no save.
    EXPECT_FALSE(f.SetPassPhrase(""));
    std::istringstream payload("x");
    EXPECT_FALSE(f.Save(payload));

    struct Case {
        std::string typed;
        bool unlocks;
    };
    // All attempts go to one object, so their order matters. The wrong phrase after the right one
    // shows that a failed attempt takes back an earlier unlock.
    const Case cases[] = {
        {"", false},
        {"sea state five", false},
        {form, false},  // the stored form itself is not the pass phrase
        {"sea state four", true},
        {"wrong again", false},  // a failed attempt locks again
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.Unlock(c.typed), c.unlocks) << c.typed;
        EXPECT_EQ(f.IsLocked(), !c.unlocks) << c.typed;
    }
    // The last case left the object locked, so it must be unlocked again before the phrase can be
    // removed. After SetPassPhrase with an empty form, the empty phrase, refused above, unlocks.
    ASSERT_TRUE(f.Unlock("sea state four"));
    EXPECT_TRUE(f.SetPassPhrase(""));
    EXPECT_TRUE(f.Unlock(""));
    EXPECT_TRUE(f.Save(payload)) << f.LastError();

    // A new object reads the file again, which shows that the removal was saved and not just made
    // in memory.
    AnnexSecureFile again(path);
    EXPECT_TRUE(OpenWith(again).unlocked);
}

TEST_F(AnnexSecureFileTest, SetPassPhraseTakesOnlyProtectedForms)
{
    AnnexSecureFile f(path);
    // Readable text and a long run of one letter are both refused, and a refusal leaves the object
    // without a pass phrase.
    EXPECT_FALSE(f.SetPassPhrase("plain text pass phrase"));
    EXPECT_FALSE(f.SetPassPhrase(std::string(128, 'a')));
    EXPECT_TRUE(f.PassPhrase().IsNone());
    const auto form = PassPhraseProtection::Protect("p", kFast);
    EXPECT_TRUE(f.SetPassPhrase(form));
    EXPECT_EQ(f.PassPhrase().GetText(), form);
    EXPECT_FALSE(f.IsLocked()) << "setting does not lock the object in memory";
}

TEST_F(AnnexSecureFileTest, WrongKeyOrIdentificationIsRefused)
{
    SaveNew();
    // Same file and identification, different key: the header deciphers to something else, and the
    // open must fail with a message and without output.
    AnnexSecureFile otherKey(path, AnnexSecureFile::kDefaultIdentification, "another key");
    Opened r = OpenWith(otherKey);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.unlocked);
    EXPECT_FALSE(otherKey.LastError().empty());
    EXPECT_TRUE(r.payload.empty());

    // Here the key is right and the header deciphers correctly, so only the identification can
    // cause the refusal. The one string left is the empty one of a new object.
    AnnexSecureFile otherId(path, 0x12345678u);
    EXPECT_FALSE(OpenWith(otherId).ok);
    EXPECT_EQ(otherId.Strings().size(), 1u) << "a refused header adds nothing";

    AnnexSecureFile missing(dir.File("nothing.vkb"));
    EXPECT_FALSE(OpenWith(missing).ok);
    EXPECT_FALSE(missing.LastError().empty());
}

TEST_F(AnnexSecureFileTest, ConfiguredKeyRoundTrips)
{
    // The key is not stored for the reader: the same one must be given to both objects, and the
    // built-in key does not open this file.
    AnnexSecureFile w(path, AnnexSecureFile::kDefaultIdentification, "site key 2026");
    std::istringstream payload(Payload());
    ASSERT_TRUE(w.Save(payload));
    AnnexSecureFile r(path, AnnexSecureFile::kDefaultIdentification, "site key 2026");
    EXPECT_TRUE(OpenWith(r).ok);
    AnnexSecureFile builtIn(path);
    EXPECT_FALSE(OpenWith(builtIn).ok);
    AnnexSecureFile tooLong(path, AnnexSecureFile::kDefaultIdentification, std::string(64, 'k'));
    EXPECT_FALSE(OpenWith(tooLong).ok);
}

TEST_F(AnnexSecureFileTest, VersionOneHasNoStrings)
{
    Bytes plain;
    // Version 1 goes from the pass-phrase block straight to the payload. If a string count were
    // expected here, the first bytes of the payload would be taken for it.
    U32(plain, 1);
    U32(plain, AnnexSecureFile::kDefaultIdentification);
    PassPhraseBlock none;
    Append(plain, none.Blocks());
    for (unsigned char c : std::string("PAYLOAD"))
        plain.push_back(c);
    dir.Write("annex.vkb", Encipher(plain));

    AnnexSecureFile f(path);
    const Opened r = OpenWith(f);
    ASSERT_TRUE(r.ok) << f.LastError();
    EXPECT_TRUE(r.unlocked);
    EXPECT_EQ(f.Version(), 1u);
    // Only the first 7 characters are compared, as the padding of the last block follows them.
    EXPECT_EQ(r.payload.substr(0, 7), "PAYLOAD");
    EXPECT_EQ(f.Strings().size(), 1u);
}

// Damaged headers: each must fail with a message, change nothing and stay within the buffer.
// GCC 12 at -O3 reads the first emplace_back into the empty table as a store outside it; it is not.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
TEST_F(AnnexSecureFileTest, DamagedContainersFailCleanly)
{
    PassPhraseBlock none;
    // A valid version and identification, so that the cases built on it get past those checks and
    // fail at the part they damage.
    auto head = [&](std::uint32_t version) {
        Bytes b;
        U32(b, version);
        U32(b, AnnexSecureFile::kDefaultIdentification);
        return b;
    };
    std::vector<std::pair<std::string, Bytes>> cases;
    cases.emplace_back("empty file", Bytes{});
    // Encipher pads these to one block, so the version reads as 0x00030201 and the identification
    // as 0.
    cases.emplace_back("shorter than the first fields", Bytes{1, 2, 3});
    {
        Bytes b = head(2);  // identification, then nothing
        cases.emplace_back("no pass-phrase block", b);
    }
    {
        Bytes b = head(2);
        std::uint8_t block[8] = {0xF0, 'x', 0, 0, 0, 0, 0, 0};  // length byte -16
        // The block is stored scrambled inside the enciphered header, so a hand-made one must be
        // scrambled too; otherwise the reader would see another length byte.
        PassPhraseBlock::Scramble(block);
        b.insert(b.end(), block, block + 8);
        U32(b, 0);
        cases.emplace_back("negative length byte", b);
    }
    {
        Bytes b = head(2);
        // The length byte and 100 characters need 101 / 8 blocks, rounded up to 13, but just this
        // one follows.
        std::uint8_t block[8] = {100, 'x', 0, 0, 0, 0, 0, 0};  // claims 13 blocks
        PassPhraseBlock::Scramble(block);
        b.insert(b.end(), block, block + 8);
        cases.emplace_back("pass phrase runs past the end", b);
    }
    {
        Bytes b = head(2);
        Append(b, none.Blocks());
        // After this count come only 4 bytes of padding, far too few for the strings it announces.
        U32(b, 0xFFFFFFF0u);
        cases.emplace_back("huge string count", b);
    }
    {
        Bytes b = head(2);
        Append(b, none.Blocks());
        // The first string, abc, is complete; the second claims 0x7FFF = 32767 characters and has
        // one. The failure must also drop the string already read.
        U32(b, 2);
        b.push_back(3);
        b.push_back(0);
        b.insert(b.end(), {'a', 'b', 'c'});
        b.push_back(0xFF);
        b.push_back(0x7F);
        b.insert(b.end(), {'d'});
        cases.emplace_back("string longer than the rest", b);
    }
    {
        Bytes b = head(2);
        Append(b, none.Blocks());
        // The padding completes the count to a u32 of 5 and leaves 4 zero bytes, which make two
        // strings of length 0.
        b.push_back(5);  // five strings; the zero padding supplies only two empty ones
        cases.emplace_back("count beyond the strings present", b);
    }

    for (const auto& [what, plain] : cases) {
        // An empty plaintext is written as it is, so the cipher is not run on a buffer without
        // data.
        dir.Write("annex.vkb", plain.empty() ? plain : Encipher(plain));
        AnnexSecureFile f(path);
        // A string set before the open lets the check below tell an untouched list from one that
        // was cleared or replaced.
        ASSERT_TRUE(f.AddString("before"));
        const Opened r = OpenWith(f);
        EXPECT_FALSE(r.ok) << what;
        EXPECT_FALSE(r.unlocked) << what;
        EXPECT_TRUE(r.payload.empty()) << what;
        EXPECT_FALSE(f.LastError().empty()) << what;
        EXPECT_EQ(f.Strings(), (std::vector<std::string>{"", "before"})) << what;
        EXPECT_TRUE(f.PassPhrase().IsNone()) << what;
    }
}
#pragma GCC diagnostic pop

TEST_F(AnnexSecureFileTest, TruncatedSavedContainerFails)
{
    SaveNew(PassPhraseProtection::Protect("pp", kFast));
    Bytes stored = dir.ReadBytes("annex.vkb");
    // Four bytes are not a whole cipher block, eight hold only version and identification, and 16
    // and 40 cut the container further on.
    for (std::size_t keep : {std::size_t{4}, std::size_t{8}, std::size_t{16}, std::size_t{40}}) {
        dir.Write("annex.vkb", Bytes(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(keep)));
        AnnexSecureFile f(path);
        EXPECT_FALSE(OpenWith(f).ok) << keep;
    }
}

TEST_F(AnnexSecureFileTest, FailedSaveKeepsTheOldContainer)
{
    SaveNew();
    const Bytes before = dir.ReadBytes("annex.vkb");
    // A directory where the temporary file would go makes the write fail.
    std::filesystem::create_directory(path + ".tmp");
    // Save writes to the path with .tmp added before it touches the container, so a failure at
    // that step leaves the old bytes in place. The folder in the last check does not exist, and
    // Save is not expected to create it.
    AnnexSecureFile f(path);
    std::istringstream payload("new payload");
    EXPECT_FALSE(f.Save(payload));
    EXPECT_FALSE(f.LastError().empty());
    EXPECT_EQ(dir.ReadBytes("annex.vkb"), before);

    AnnexSecureFile g(dir.File("no such folder/annex.vkb"));
    EXPECT_FALSE(g.Save(payload));
}

TEST_F(AnnexSecureFileTest, SaveToAGivenPathMovesTheObject)
{
    AnnexSecureFile f(path);
    std::istringstream payload(Payload());
    const std::string other = dir.File("copy.vkb");
    // A path given to Save becomes the object's own path. Nothing appears at the first path, as
    // the object was never saved there.
    ASSERT_TRUE(f.Save(payload, other));
    EXPECT_EQ(f.Path(), other);
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Only the last string is compared: a second a in a row is skipped and still returns true, but
// after b it is added again. The 70000 characters are refused because a string's length is stored
// in a u16, which ends at 65535.
TEST(AnnexSecureFileStrings, AddStringSkipsARepeatOfTheLast)
{
    AnnexSecureFile f("unused");
    EXPECT_TRUE(f.AddString("a"));
    EXPECT_TRUE(f.AddString("a"));
    EXPECT_TRUE(f.AddString("b"));
    EXPECT_TRUE(f.AddString("a"));
    EXPECT_FALSE(f.AddString(std::string(70000, 'z')));
    EXPECT_EQ(f.Strings(), (std::vector<std::string>{"", "a", "b", "a"}));
}

}  // namespace
