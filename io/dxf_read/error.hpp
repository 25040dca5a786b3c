// Why a DXF file could not be read into a drawing. The reader fails only for these reasons;
// everything malformed inside a readable file is skipped or defaulted without a report.
#pragma once

#include <cstdint>
#include <string>

#include "dxf/error.hpp"

namespace brivok_io::dxf_read {

struct ReadError {
    enum Kind : std::uint8_t {
        Tokenize,    // the bytes are no DXF tag stream: the tokenizer's own message
        NoSections,  // "no sections found"
        // "DXF release `{release}` is not supported: Brivok reads AC1015 (2000) to AC1032 (2018)"
        Release,
        // "handle space exhausted": more entities than handles are left (not reachable with the
        // file handle ceiling, kept so that a full counter can never duplicate a handle)
        Handles,
        Memory,  // "not enough memory to read this drawing"
    };

    Kind kind = Tokenize;
    brivok_dxf::DxfError dxf;  // Tokenize
    std::string release;       // Release: the $ACADVER text, trimmed, at most 40 characters

    static ReadError tokenize(brivok_dxf::DxfError e);
    static ReadError no_sections();
    static ReadError unsupported_release(std::string release);
    static ReadError handles();
    static ReadError memory();

    std::string message() const;

    friend bool operator==(const ReadError&, const ReadError&) = default;
};

}  // namespace brivok_io::dxf_read
