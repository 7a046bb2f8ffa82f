// libFuzzer entry point for the host state document.

#include "fuzz/FuzzEntry.h"
#include "fuzz/StateDocumentFuzzer.h"

HUSHLET_FUZZ_TARGET (testsupport::StateDocumentFuzzer)
