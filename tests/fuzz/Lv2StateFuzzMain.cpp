// libFuzzer entry point for the state LV2 hosts keep.

#include "fuzz/FuzzEntry.h"
#include "fuzz/Lv2StateFuzzer.h"

HUSHLET_FUZZ_TARGET (testsupport::Lv2StateFuzzer)
