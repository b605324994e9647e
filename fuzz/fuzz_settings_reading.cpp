// The settings reading rule on a config.json holding the input.

#include "fuzz/properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return tovalune::fuzzing::runForFuzzer(&tovalune::fuzzing::checkSettingsReading, data, size);
}
