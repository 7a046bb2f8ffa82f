// libFuzzer entry point for hushlet-render's --files-from list.

#include "fuzz/FileListFuzzer.h"
#include "fuzz/FuzzEntry.h"

HUSHLET_FUZZ_TARGET (testsupport::FileListFuzzer)
