/*
 * Lazily builds one KitFonts from the embedded resources on the first fonts() call and returns
 * references to it; a global test environment resets it in TearDown, after every test has run.
 */
#include "kit/KnobTestFonts.h"

#include <gtest/gtest.h>

#include <memory>

namespace knobtest
{

namespace
{

std::unique_ptr<sparkkit::KitFonts> shared;

struct ReleaseFonts : public testing::Environment
{
    void TearDown() override { shared.reset(); }
};

[[maybe_unused]] testing::Environment* const releaseFonts = testing::AddGlobalTestEnvironment (new ReleaseFonts);

} // namespace

const sparkkit::KitFonts& fonts()
{
    if (shared == nullptr)
        shared = std::make_unique<sparkkit::KitFonts> (sparkkit::KitFonts::fromEmbeddedResources());

    return *shared;
}

} // namespace knobtest
