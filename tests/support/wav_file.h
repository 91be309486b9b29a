// Sound files for tests: WAV files the mixer reads.
#pragma once

#include <cstdint>
#include <string>

// A PCM WAV of silence-free samples at the mixer's own format (22050 Hz,
// 16-bit, stereo), `milliseconds` long.
inline std::string makeWav(int milliseconds)
{
    const uint32_t frames = 22050u * uint32_t(milliseconds) / 1000u;
    const uint32_t dataSize = frames * 4;
    std::string wav;
    auto put32 = [&wav](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wav += char((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [&wav](uint16_t v) {
        wav += char(v & 0xFF);
        wav += char(v >> 8);
    };
    wav += "RIFF";
    put32(36 + dataSize);
    wav += "WAVEfmt ";
    put32(16);
    put16(1);         // PCM
    put16(2);         // channels
    put32(22050);     // rate
    put32(22050 * 4); // bytes per second
    put16(4);         // block
    put16(16);        // bits
    wav += "data";
    put32(dataSize);
    for (uint32_t i = 0; i < frames; ++i) {
        uint16_t sample = (i / 25) % 2 ? 0x2000 : 0xE000;
        put16(sample);
        put16(sample);
    }
    return wav;
}
