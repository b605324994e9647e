// The save clean-up and the writing rule, on the lines read from the input.

#include "fuzz/properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return tovalune::fuzzing::runForFuzzer(&tovalune::fuzzing::checkSaveRoundTrip, data, size);
}
