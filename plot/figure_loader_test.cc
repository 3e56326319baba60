#include "plot/figure_loader.h"

#include "gtest/gtest.h"

namespace {

TEST(FigureLoader, TheModuleIsLookedForFromTheProgramsOwnDirectory) {
  using Files = std::vector<std::string>;
  EXPECT_EQ(plot::figure_module_candidates("/opt/st/bin/soltran-kit", "../lib/soltran"),
            (Files{"/opt/st/lib/soltran/soltran-kit-figures.so",
                   "/opt/st/bin/soltran-kit-figures.so"}));
  EXPECT_EQ(plot::figure_module_candidates("/soltran-kit", "../lib64/soltran"),
            (Files{"/lib64/soltran/soltran-kit-figures.so", "/soltran-kit-figures.so"}));
  EXPECT_EQ(plot::figure_module_candidates("/b/soltran-kit", "/usr/lib/soltran"),
            (Files{"/usr/lib/soltran/soltran-kit-figures.so", "/b/soltran-kit-figures.so"}));
  EXPECT_EQ(plot::figure_module_candidates("/b/soltran-kit", "."),
            (Files{"/b/soltran-kit-figures.so"}));
}

// The tests lie beside the programs in the build tree, and so beside the
// module: it opens, is of this build, and is opened once.
TEST(FigureLoader, TheBuildTreesModuleOpensOnce) {
  std::string error;
  const plot::FigureModule* module = plot::figure_module(error);
  ASSERT_NE(module, nullptr) << error;
  EXPECT_EQ(module->size, sizeof(plot::FigureModule));
  EXPECT_TRUE(module->device_available(plot::Format::kSvg, error)) << error;
  EXPECT_EQ(plot::figure_module(error), module);
}

}  // namespace
