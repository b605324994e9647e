// The reader of Microsoft's user-defined phrase file on any bytes.

#include "fuzz/properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return tovalune::fuzzing::runForFuzzer(&tovalune::fuzzing::checkMicrosoftPhrases, data, size);
}
