// Brivok's own DWG codec: the glue between the codec operations and the reader, the DXF writer
// and (later) the DXF reader and DWG writer.
#include "dwg/codec.hpp"
#include "dwg/error.hpp"
#include "dwg/internal/dxf_out.hpp"
#include "dwg/internal/reader.hpp"

namespace brivok_dwg {

namespace {

class NativeCodec final : public Codec {
public:
    std::expected<Document, std::string> read_dwg(std::span<const std::uint8_t> dwg) const override {
        return internal::read_dwg(dwg);
    }

    std::expected<void, std::string> write_dxf(const Document& doc, ByteSink& sink) const override {
        return internal::write_dxf(doc, sink);
    }

    // The DXF side of the codec arrives with the DWG writer; until then every DXF text reads as
    // an empty document of the requested release, which the writer then refuses.
    std::expected<DxfRead, std::string> read_dxf(std::span<const std::uint8_t>) const override {
        return DxfRead{};
    }

    std::expected<void, std::string> write_dwg(const Document& doc,
                                               std::vector<std::uint8_t>&) const override {
        return std::unexpected(err::writing_not_supported(release_code(doc.release)));
    }
};

}  // namespace

const Codec& native_codec() {
    static const NativeCodec codec;
    return codec;
}

}  // namespace brivok_dwg
