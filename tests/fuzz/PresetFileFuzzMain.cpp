// libFuzzer entry point for the preset-file reader.

#include "fuzz/FuzzEntry.h"
#include "fuzz/PresetFileFuzzer.h"

HUSHLET_FUZZ_TARGET (testsupport::PresetFileFuzzer)
