#include "app/config.hpp"
#include "app/data_folders.hpp"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.hpp"

#include <fstream>

namespace fs = std::filesystem;

namespace tovra {
namespace {

TEST(Config, DerivedCountsAndReverbAverage) {
    EXPECT_EQ(DRUNK_STEP_SMP, 26460);
    EXPECT_EQ(SAMPLE_DUR_SMP, 132300);
    EXPECT_EQ(MIN_LOOP_DUR_SMP, 2205);
    EXPECT_EQ(MAX_LOOP_DUR_SMP, 88200);
    EXPECT_EQ(LOOP_XF_SMP, 441);
    EXPECT_EQ(RVB_BASE_AVG, 0.8175);
}

TEST(Config, ApplyOrderIsTheKindsWithoutReverse) {
    for (FxKind k : FX_APPLY_ORDER) EXPECT_NE(k, FxKind::REV);
    EXPECT_EQ(fx_code(FX_APPLY_ORDER.front()), "LPF");
    EXPECT_EQ(fx_code(FX_APPLY_ORDER.back()), "RVB");
}

class DataFoldersTest : public ::testing::Test {
protected:
    testing::TempFolder tmp_;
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
    EXPECT_EQ(f.script_dir, fs::canonical(root_ / "real"));
    EXPECT_EQ(f.skip_folder, fs::canonical(root_ / "real") / "skip_out");
}

}  // namespace
}  // namespace tovra
