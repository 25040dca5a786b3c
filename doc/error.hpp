// DocError: the failure of a document-model operation. Four kinds, each with its message; the
// message templates live in error.cpp, and every failure is made by one of the factories below.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "doc/handle.hpp"

namespace brivok_doc {

class DocError {
public:
    enum class Kind : std::uint8_t { NoLayer, NoBlock, NoEntity, Other };

    // "no such layer `{name}`"
    static DocError no_layer(std::string name);
    // "no such block `{name}`"
    static DocError no_block(std::string name);
    // "no such entity Handle(256)"
    static DocError no_entity(Handle handle);
    // The message as it stands.
    static DocError other(std::string message);
    // Other: "no such space {}", given the space's debug text (Model, Paper("Sheet")).
    static DocError no_such_space(std::string_view space_debug);
    // Other: "handle space exhausted", when a handle counter has given out its largest value.
    static DocError handles_exhausted();

    Kind kind() const { return kind_; }
    // The layer or block name, or the message of Other.
    const std::string& text() const { return text_; }
    Handle handle() const { return handle_; }
    // The text users see.
    std::string message() const;

    friend bool operator==(const DocError&, const DocError&) = default;

private:
    DocError(Kind kind, std::string text, Handle handle) : kind_(kind), text_(std::move(text)), handle_(handle) {}
    Kind kind_;
    std::string text_;
    Handle handle_;
};

}  // namespace brivok_doc
