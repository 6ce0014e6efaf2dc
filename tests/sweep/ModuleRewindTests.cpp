// A module kept open for a sweep's runs and set back before each must start
// every run as a module opened anew: data written, zeroed data set, a pointer
// moved, all back as the loader left them, however often.
#include <gtest/gtest.h>

#include <string>

#include "BoundedRun.h"
#include "simhost/platform/ModuleLibrary.h"

namespace {

TEST(ModuleRewind, PutsTheModulesDataBackAsTheLoaderLeftIt) {
    std::string error;
    const auto module = simhost::ModuleLibrary::Open(REWIND_PROBE_PATH, &error);
    ASSERT_NE(module, nullptr) << error;
    auto* initialised = static_cast<int*>(module->Symbol("initialised"));
    auto* zeroed = static_cast<int*>(module->Symbol("zeroed"));
    auto* const* relocated = static_cast<int* const*>(module->Symbol("relocated"));
    auto** pointed = static_cast<int**>(module->Symbol("pointed"));
    ASSERT_TRUE(initialised != nullptr && zeroed != nullptr && relocated != nullptr && pointed != nullptr);
    if (simhost_test::kUnderAddressSanitizer) {
        EXPECT_FALSE(module->Rewind()) << "a module's redzones are not to be copied: the sweep opens it anew";
        return;
    }
    for (int round = 0; round < 3; ++round) {
        *initialised = 100 + round;
        *zeroed = 200 + round;
        *pointed = initialised;
        ASSERT_TRUE(module->Rewind()) << "round " << round;
        EXPECT_EQ(*initialised, 7) << "round " << round;
        EXPECT_EQ(*zeroed, 0) << "round " << round;
        EXPECT_EQ(*pointed, zeroed) << "round " << round;
        EXPECT_EQ(*relocated, initialised) << "round " << round;
    }
}

}  // namespace
