// libFuzzer entry point for hushlet-render's settings and state files.

#include "fuzz/FuzzEntry.h"
#include "fuzz/RenderSettingsFuzzer.h"

HUSHLET_FUZZ_TARGET (testsupport::RenderSettingsFuzzer)
