#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/three_do.h"

namespace velmora::testkit {

// A model's texture table together with the 3DT file that goes with it, pixels stored
// raw. Palette colour i of a texture is (i + seed, i + seed + 1, i + seed + 2), or black
// for colour 0 when `blackFirst` is set; texel (x, y) is (x + 2y + seed) mod the palette
// size unless the pixels are given.
struct TextureSet {
    struct Texture {
        std::string textureName;
        std::string paletteName;
        std::uint8_t format = 8;
        std::int16_t width = 64;
        std::uint16_t height = 64;
        std::uint8_t seed = 0;
        bool blackFirst = false;
        std::vector<std::uint8_t> pixels;  // width x height, or empty for the pattern
    };

    std::vector<formats::TextureDescriptor> descriptors;
    std::vector<std::uint8_t> file;

    TextureSet& add(const Texture& t) {
        formats::TextureDescriptor d;
        d.name = "tex" + std::to_string(descriptors.size());
        d.textureName = t.textureName;
        d.paletteName = t.paletteName;
        d.format = t.format;
        d.width = t.width;
        d.height = t.height;
        const std::size_t w = static_cast<std::size_t>(t.width), h = t.height;
        d.dataSize = static_cast<std::uint32_t>(w * h);
        descriptors.push_back(d);
        const std::size_t colours = std::size_t{1} << t.format;
        for (std::size_t i = 0; i < colours; ++i) {
            const bool black = i == 0 && t.blackFirst;
            for (std::size_t c = 0; c < 3; ++c) file.push_back(black ? 0 : static_cast<std::uint8_t>(i + t.seed + c));
        }
        if (!t.pixels.empty()) {
            file.insert(file.end(), t.pixels.begin(), t.pixels.end());
        } else {
            for (std::size_t y = 0; y < h; ++y) {
                for (std::size_t x = 0; x < w; ++x) file.push_back(static_cast<std::uint8_t>((x + 2 * y + t.seed) % colours));
            }
        }
        return *this;
    }

    // The same texture `count` times, names suffixed with the index.
    TextureSet& repeat(Texture t, int count) {
        const std::string name = t.textureName;
        for (int i = 0; i < count; ++i) {
            t.textureName = name + std::to_string(i);
            add(t);
        }
        return *this;
    }
};

}  // namespace velmora::testkit
