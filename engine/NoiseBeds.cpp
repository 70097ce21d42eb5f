#include "engine/NoiseBeds.h"

// Defined by the KorvalenNoiseBeds library (assembled from the generated files),
// hidden there so that the module does not export them.
#define KORVALEN_NOISEBED_SYMBOL __attribute__((visibility("hidden")))
extern "C" KORVALEN_NOISEBED_SYMBOL const unsigned char korvalen_noisebed_standard[];
extern "C" KORVALEN_NOISEBED_SYMBOL const unsigned char korvalen_noisebed_radio[];
extern "C" KORVALEN_NOISEBED_SYMBOL const unsigned char korvalen_noisebed_lamp[];
extern "C" KORVALEN_NOISEBED_SYMBOL const uint32_t korvalen_noisebed_standard_bytes;
extern "C" KORVALEN_NOISEBED_SYMBOL const uint32_t korvalen_noisebed_radio_bytes;
extern "C" KORVALEN_NOISEBED_SYMBOL const uint32_t korvalen_noisebed_lamp_bytes;

namespace noisebeds
{

Recording get(int noiseType) noexcept
{
    switch (noiseType)
    {
    case 1:
        return {korvalen_noisebed_radio, (int)(korvalen_noisebed_radio_bytes / 2)};
    case 2:
        return {korvalen_noisebed_lamp, (int)(korvalen_noisebed_lamp_bytes / 2)};
    default:
        return {korvalen_noisebed_standard, (int)(korvalen_noisebed_standard_bytes / 2)};
    }
}

} // namespace noisebeds
