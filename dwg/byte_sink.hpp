// Where a codec writes DXF text: one operation taking a run of bytes, failing with an error text.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace brivok_dwg {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual std::expected<void, std::string> write_all(std::span<const std::uint8_t> data) = 0;
};

}  // namespace brivok_dwg
