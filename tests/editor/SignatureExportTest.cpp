/*
 * Covers two exports into the database folder: the signature as C source text, and the id lists,
 * one text file per kind of record. The signature export depends on a save before it, since it
 * writes only while the saved signature still matches the container. The id list tests start from
 * emptied annexes, so the expected files can be spelled out byte by byte.
 */
#include <filesystem>

#include "editor/EditorFixture.h"
#include "editor/SaveFixture.h"
#include "editor/database/SaveAnnexes.h"
#include "editor/database/SignatureExport.h"

namespace {

using namespace savetest;

// Byte i goes to array i % 4 + 1, so ten bytes give counts of 3, 3, 2 and 2. The last, 0xff at
// index 9, lands in array2 and must print as 255, not -1.
TEST(EmbeddedSignatureText, BytesAreDealtOverFourArrays)
{
    const std::string head = "#ifndef Include_EmbeddedSignature_H\n#define Include_EmbeddedSignature_H\n\n"
                             "#define SIGNATURE_EMBEDDED TRUE\n\n";
    const std::string tail = std::string("#endif // not defined Include_EmbeddedSignature_H\n\n") + '\0';
    // The length is given because the data begins with a zero byte, where a plain C string would
    // end.
    EXPECT_EQ(EmbeddedSignatureText(std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\xff", 10)),
              head +
                  "UCHAR array1[] = {0,4,8};\nUINT32   array1Count = 3;\n\n\n"
                  "UCHAR array2[] = {1,5,255};\nUINT32   array2Count = 3;\n\n\n"
                  "UCHAR array3[] = {2,6};\nUINT32   array3Count = 2;\n\n\n"
                  "UCHAR array4[] = {3,7};\nUINT32   array4Count = 2;\n\n\n" +
                  tail);
    // One byte for each array, hence no comma anywhere; 0x40 is 64.
    const std::string four = EmbeddedSignatureText("\x10\x20\x30\x40");
    EXPECT_EQ(four.find(','), std::string::npos);
    EXPECT_NE(four.find("UCHAR array4[] = {64};\nUINT32   array4Count = 1;"), std::string::npos);
}

TEST_F(SavedDatabase, EmbeddedSignatureOnlyFromASignatureThatVerifies)
{
    EXPECT_FALSE(CreateEmbeddedSignature());  // nothing saved yet
    EXPECT_EQ(messages.back(), kSignatureInvalidText);
    EXPECT_FALSE(std::filesystem::exists(folder.File(kEmbeddedSignatureFile)));

    ASSERT_TRUE(SaveAnnexes());
    ASSERT_TRUE(CreateEmbeddedSignature());
    EXPECT_EQ(folder.Read(kEmbeddedSignatureFile), EmbeddedSignatureText(folder.Read("signature.bin")));

    // A container changed after the save: the signature no longer vouches for it.
    std::filesystem::remove(folder.File(kEmbeddedSignatureFile));
    std::string bytes = folder.Read("annex.vkb");
    // Flips one bit and leaves the size as it was, so only the content can give the change away.
    bytes[3] = static_cast<char>(bytes[3] ^ 1);
    folder.Write("annex.vkb", bytes);
    messages.clear();
    EXPECT_FALSE(CreateEmbeddedSignature());
    EXPECT_EQ(messages.back(), kSignatureInvalidText);
    EXPECT_FALSE(std::filesystem::exists(folder.File(kEmbeddedSignatureFile)));
}

class IdLists : public SavedDatabase {
protected:
    void SetUp() override
    {
        // The base SetUp fills the fixture annexes, so they can be emptied only after it; folder
        // and message listener stay in place.
        SavedDatabase::SetUp();
        annexdata::ResetAnnexes();
    }
    // Pads the key with blanks to 64 columns before the id. A key of 64 or more gets no blank at
    // all: 64 letters F and id 12 run together.
    static std::string Line(const std::string& key, std::uint16_t id)
    {
        return key + std::string(key.size() < 64 ? 64 - key.size() : 0, ' ') + std::to_string(id) + "\n";
    }
};

// The keys are model and name, sorted with regard to case: B-1 Alpha and B-1 alpha are two
// entries, capital first. For a repeated key one id remains, here 20, although 21 was inserted
// before it. A kind without records still gets a file, holding just the zero byte.
TEST_F(IdLists, SortedByKeyFirstEntryOfAKeyAndAZeroByteAtTheEnd)
{
    editortest::AddPlane(7, {}, {}, "Hornet", "");
    editortest::AddPlane(3, {}, {}, "Hornet", "F/A-18");
    editortest::AddShip(9, {}, {}, {}, {}, "Alpha", "B-1");
    editortest::AddShip(4, {}, {}, {}, {}, "alpha", "B-1");
    auto facility = std::make_unique<AnnexFacility>();
    facility->id = 12;
    facility->name = std::string(64, 'F');
    FacilityAnnex->Insert(std::move(facility));
    for (std::uint16_t id : {21, 20}) {
        auto w = std::make_unique<AnnexWeapon>();
        w->id = id;
        w->name = "Harpoon";
        w->modelNumber = "RGM-84";
        WeaponAnnex->Insert(std::move(w));
    }
    ASSERT_TRUE(DumpIdLists());
    EXPECT_EQ(folder.Read("PlaneID.txt"), Line("F/A-18 Hornet", 3) + Line("Hornet", 7) + '\0');
    EXPECT_EQ(folder.Read("ShipID.txt"), Line("B-1 Alpha", 9) + Line("B-1 alpha", 4) + '\0');
    EXPECT_EQ(folder.Read("FacilityID.txt"), std::string(64, 'F') + "12\n" + '\0');
    EXPECT_EQ(folder.Read("WeaponID.txt"), Line("RGM-84 Harpoon", 20) + '\0');
    EXPECT_EQ(folder.Read("SubID.txt"), std::string(1, '\0'));
}

TEST_F(IdLists, AFileThatCannotBeWrittenIsNamedAndTheOthersAreWritten)
{
    // A directory under the temporary name keeps the file of that name from being opened for
    // writing, which makes this one list fail.
    std::filesystem::create_directory(folder.File("ShipID.txt.tmp"));
    EXPECT_FALSE(DumpIdLists());
    EXPECT_EQ(messages.back(), "Cannot write " + folder.Dir() + "ShipID.txt");
    for (const char* name : kIdListFiles)
        EXPECT_EQ(std::filesystem::exists(folder.File(name)), std::string(name) != "ShipID.txt") << name;
}

}  // namespace
