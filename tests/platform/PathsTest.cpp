/*
 * Checks the conversion of backslash paths to slashes and the lookup of existing files whatever
 * the case of the name asked for.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(Paths, BackslashesBecomeSlashes)
{
    EXPECT_EQ(plat::NormalizeSeparators("DATA\\annex\\ship.dat"), "DATA/annex/ship.dat");
}

TEST(Paths, FindsExistingNamesIgnoringCase)
{
    const fs::path root = fs::temp_directory_path() / "orvanel_paths_test";
    // The folder name is fixed, so leftovers of an interrupted run are cleared first.
    fs::remove_all(root);
    fs::create_directories(root / "Annex");
    std::ofstream(root / "Annex" / "SHIP.DAT") << "x";

    // Differs from the file on disk in both case and separators.
    const std::string asked = root.string() + "\\annex\\ship.dat";
    EXPECT_EQ(plat::ResolveCaseInsensitive(asked), (root / "Annex" / "SHIP.DAT").string());
    // A name that exists nowhere comes back as asked, separators normalised.
    EXPECT_EQ(plat::ResolveCaseInsensitive(root.string() + "\\annex\\none.dat"), root.string() + "/annex/none.dat");
    fs::remove_all(root);
}
