/*
 * Checks where the program keeps its data: a packaged run puts its folders below the home folder
 * and throws when there is none, while a development run uses the real path of the folder it is
 * given.
 */
#include "app/data_folders.hpp"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.hpp"

#include <fstream>

namespace fs = std::filesystem;

namespace tovra {
namespace {

class DataFoldersTest : public ::testing::Test {
protected:
    testing::TempFolder tmp_;
    // Built from tmp_, so it has to stay declared after it.
    fs::path root_ = tmp_.path();
};

TEST_F(DataFoldersTest, PackagedFoldersLieUnderHome) {
    const DataFolders f = resolve_data_folders(true, root_, "/ignored");
    EXPECT_EQ(f.script_dir, root_ / "Library" / "Application Support" / "Tovra");
    EXPECT_EQ(f.sample_folder, f.script_dir / "out");
    EXPECT_EQ(f.skip_folder, f.script_dir / "skip_out");
    EXPECT_EQ(f.micro_folder, f.script_dir / "micro_out");
    EXPECT_THROW(resolve_data_folders(true, std::nullopt, "/ignored"), std::runtime_error);
}

TEST_F(DataFoldersTest, DevelopmentFolderResolvesSymbolicLinks) {
    fs::create_directories(root_ / "real");
    fs::create_directory_symlink(root_ / "real", root_ / "link");
    const DataFolders f = resolve_data_folders(false, std::nullopt, root_ / "link");
    // The expected side is made canonical too, since the temporary folder may itself lie behind a
    // link.
    EXPECT_EQ(f.script_dir, fs::canonical(root_ / "real"));
    EXPECT_EQ(f.skip_folder, fs::canonical(root_ / "real") / "skip_out");
}

}  // namespace
}  // namespace tovra
