// The reading rule on the bytes of a phrase file.

#include "fuzz/properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return tovalune::fuzzing::runForFuzzer(&tovalune::fuzzing::checkPhraseFileReading, data, size);
}
