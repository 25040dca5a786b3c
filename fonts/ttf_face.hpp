// A TrueType or OpenType face: the shared bytes of a font file and the index of the face within
// it (font collections hold several). Every user of one loaded file shares one byte buffer, so a
// face's identity is the buffer's identity plus the index; PDF output keys embedded fonts on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace brivok_fonts {

using FontBytes = std::vector<std::uint8_t>;

namespace ttf {

struct Face {
    std::shared_ptr<const FontBytes> bytes;
    std::uint32_t index = 0;

    // A face over bytes that nothing else shares (tests, embedded data).
    static Face from_bytes(FontBytes data, std::uint32_t index = 0) {
        return {std::make_shared<const FontBytes>(std::move(data)), index};
    }

    // Identity, not contents: two loads of the same file are different faces.
    friend bool operator==(const Face& a, const Face& b) { return a.bytes.get() == b.bytes.get() && a.index == b.index; }
};

struct FaceHash {
    std::size_t operator()(const Face& f) const noexcept {
        return std::hash<const void*>()(f.bytes.get()) ^ (static_cast<std::size_t>(f.index) * 0x9E3779B97F4A7C15ull);
    }
};

}  // namespace ttf
}  // namespace brivok_fonts
