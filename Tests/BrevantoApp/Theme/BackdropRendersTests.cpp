/*
 * Checks that writeBackdropRenders writes twelve PNGs whose bytes repeat exactly across two runs
 * into separate directories, sized at the point size times the scale. It also checks that it
 * throws BackdropRenderError when the target cannot be written or the size is empty.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "BrevantoApp/Theme/BackdropRenders.h"
#include "Support/TestSupport.h"

namespace brevanto {
namespace {

TEST(BackdropRendersTests, TwelveFilesByteIdenticalAcrossRuns) {
    test::TempDir first, second;
    const auto a = writeBackdropRenders(first.path() / "renders", {64, 40}, 2);
    const auto b = writeBackdropRenders(second.path() / "renders", {64, 40}, 2);
    // Twelve files are six scenes in each of two appearances, from aurora-light first to
    // graphite-dark last.
    ASSERT_EQ(a.size(), 12u);
    ASSERT_EQ(b.size(), 12u);
    EXPECT_EQ(a.front().filename(), "aurora-light.png");
    EXPECT_EQ(a.back().filename(), "graphite-dark.png");
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(a[i].filename().string());
        const std::string bytes = test::readText(a[i]);
        EXPECT_FALSE(bytes.empty());
        EXPECT_EQ(bytes, test::readText(b[i]));
        // 64 by 40 points at scale 2 gives 128 by 80 pixels.
        EXPECT_EQ(QImage(QString::fromStdString(a[i].string())).size(), QSize(128, 80));
    }
}

TEST(BackdropRendersTests, RefusesWhatItCannotWrite) {
    test::TempDir dir;
    test::writeText(dir.path() / "file", "x");
    // The parent is a regular file, so no directory can be made under it; a zero width is refused
    // as well.
    EXPECT_THROW(writeBackdropRenders(dir.path() / "file" / "renders", {10, 10}, 1), BackdropRenderError);
    EXPECT_THROW(writeBackdropRenders(dir.path(), {0, 10}, 1), BackdropRenderError);
}

}  // namespace
}  // namespace brevanto
