// document.bytes: the active drawing's file bytes as base64, without touching a file.
#include "base/base64.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/file/file.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::file {

namespace {

constexpr kit::Param kBytesParams[] = {
    kit::text("format"),
    kit::value(kVersionKey),
    kit::boolean(kBinaryKey).must_be("true or false"),
};

std::expected<kit::Answer, EngineError> run_document_bytes(Session& session, const kit::Params& p) {
    auto given = p.opt_text("format");
    if (!given) return std::unexpected(given.error());
    const std::string format = given->value_or("dxf");
    auto options = save_options(p);
    if (!options) return std::unexpected(options.error());
    auto d = session.doc();
    if (!d) return std::unexpected(d.error());
    const NotSaved types = not_saved(**d);
    const std::string name = "drawing." + format;
    auto bytes = write_bytes(session, "document.bytes", name, *options);
    if (!bytes) return std::unexpected(bytes.error());
    kit::Answer result = kit::Answer::object();
    result.set("bytes", bytes->size()).set("data", brivok_base::base64_encode(*bytes));
    if (drops_unknown(name)) {
        report_not_saved(session, result, types);
        report_texts_cut(session, result);
    }
    return result;
}

}  // namespace

const kit::Register bytes_commands{
    kit::Command("document.bytes", "Drawing as bytes")
        .params("{format?: dxf, version?: 2000…2018, binary?: bool} → {data: base64}")
        .schema(kBytesParams)
        .enabled(&has_doc)
        .run(&run_document_bytes),
};

}  // namespace brivok_engine::cmd::file
