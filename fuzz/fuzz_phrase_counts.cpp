// The counts of the phrase list.

#include "fuzz/properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return tovalune::fuzzing::runForFuzzer(&tovalune::fuzzing::checkPhraseCounts, data, size);
}
