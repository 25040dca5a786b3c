// A test's own file hooks. The product installs the hooks once per process and the first
// installation wins, so the tests install one forwarding set, once, and each fixture swaps in
// the toy functions it wants for as long as it lives; the ones before come back after it.
// A slot a fixture leaves empty acts as the product does without that hook.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/file.hpp"
#include "engine/cmd/kit/file_hooks.hpp"
#include "engine/cmd/kit/msg.hpp"

namespace brivok_engine::test {

namespace file_hooks_detail {

namespace kit = brivok_engine::cmd::kit;

inline kit::IoHooks& current() {
    static kit::IoHooks hooks;
    return hooks;
}
inline kit::WriteAsFn& current_writer() {
    static kit::WriteAsFn writer = nullptr;
    return writer;
}

inline std::expected<std::shared_ptr<brivok_doc::Drawing>, std::string> read(std::span<const std::uint8_t> bytes,
                                                                             std::string_view name,
                                                                             std::vector<std::string>& warnings) {
    if (current().read == nullptr) return std::unexpected(std::string(kit::msg::kNoFileFormats));
    return current().read(bytes, name, warnings);
}
// Without a measuring read the plain one, which measures nothing.
inline std::expected<std::shared_ptr<brivok_doc::Drawing>, std::string> read_measured(
    std::span<const std::uint8_t> bytes, std::string_view name, std::vector<std::string>& warnings,
    std::optional<brivok_doc::extents::StoreMeasure>& measure) {
    if (current().read_measured != nullptr) return current().read_measured(bytes, name, warnings, measure);
    measure.reset();
    return read(bytes, name, warnings);
}
inline std::expected<kit::Bytes, std::string> write(const brivok_doc::Drawing& drawing, std::string_view path) {
    if (current().write == nullptr) return std::unexpected(std::string(kit::msg::kNoFileFormats));
    return current().write(drawing, path);
}
inline std::expected<kit::Bytes, std::string> plot(const brivok_doc::Drawing& drawing,
                                                   const brivok_doc::Space& space, const Json& settings) {
    if (current().plot == nullptr) return std::unexpected(std::string(kit::msg::kNoPlotting));
    return current().plot(drawing, space, settings);
}
inline std::expected<kit::Bytes, std::string> write_noted(const brivok_doc::Drawing& drawing, std::string_view path,
                                                          std::vector<std::string>& notes) {
    if (current().write_noted == nullptr) return write(drawing, path);
    return current().write_noted(drawing, path, notes);
}
inline std::expected<kit::Bytes, std::string> write_as(const brivok_doc::Drawing& drawing, std::string_view path,
                                                       const kit::SaveAs& options) {
    if (current_writer() == nullptr) return std::unexpected(std::string(kit::msg::kNoSaveAs));
    return current_writer()(drawing, path, options);
}
// Without a piece writer the whole bytes of the other two, as one piece.
inline std::expected<std::unique_ptr<brivok_base::PieceSource>, std::string> write_pieces(
    const brivok_doc::Drawing& drawing, std::string_view path, const kit::SaveAs& options,
    const std::optional<brivok_geom::Bounds2>& model_but_dimensions) {
    if (current().write_pieces != nullptr)
        return current().write_pieces(drawing, path, options, model_but_dimensions);
    auto bytes = !options.binary && !options.version ? write(drawing, path) : write_as(drawing, path, options);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    std::vector<std::string> pieces;
    pieces.emplace_back(bytes->begin(), bytes->end());
    return std::make_unique<brivok_base::PieceList>(std::move(pieces));
}

}  // namespace file_hooks_detail

// Installs the forwarding set, if it is not yet: true when it is the one this process uses.
inline bool install_file_hooks() {
    namespace d = file_hooks_detail;
    d::kit::set_io(d::kit::IoHooks{.read = &d::read,
                                   .write = &d::write,
                                   .plot = &d::plot,
                                   .write_noted = &d::write_noted,
                                   .write_pieces = &d::write_pieces,
                                   .read_measured = &d::read_measured});
    d::kit::set_write_as(&d::write_as);
    const auto* io = d::kit::io();
    return io != nullptr && io->read == &d::read && d::kit::write_as() == &d::write_as;
}

// The hooks a test runs with while this lives.
class FileHooks {
public:
    explicit FileHooks(const cmd::kit::IoHooks& hooks, cmd::kit::WriteAsFn writer = nullptr)
        : saved_(file_hooks_detail::current()), saved_writer_(file_hooks_detail::current_writer()) {
        EXPECT_TRUE(install_file_hooks()) << "file hooks were installed past the test kit";
        file_hooks_detail::current() = hooks;
        file_hooks_detail::current_writer() = writer;
    }
    ~FileHooks() {
        file_hooks_detail::current() = saved_;
        file_hooks_detail::current_writer() = saved_writer_;
    }
    FileHooks(const FileHooks&) = delete;
    FileHooks& operator=(const FileHooks&) = delete;

private:
    cmd::kit::IoHooks saved_;
    cmd::kit::WriteAsFn saved_writer_;
};

}  // namespace brivok_engine::test
