// libFuzzer entry point for the update-list reader.

#include "fuzz/FuzzEntry.h"
#include "fuzz/ManifestFuzzer.h"

HUSHLET_FUZZ_TARGET (testsupport::ManifestFuzzer)
