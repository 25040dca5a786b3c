// Lineweight: ByLayer, ByBlock, Default, or a width in hundredths of a millimetre.
#pragma once

#include <cstdint>
#include <string>

#include "base/json_sink.hpp"

namespace brivok_doc::entity {

class Lineweight {
public:
    enum class Kind : std::uint8_t { ByLayer, ByBlock, Default, Mm100 };

    constexpr Lineweight() = default;  // ByLayer
    constexpr explicit Lineweight(Kind kind) : kind_(kind) {}  // a kind without width
    static constexpr Lineweight by_layer() { return Lineweight(Kind::ByLayer); }
    static constexpr Lineweight by_block() { return Lineweight(Kind::ByBlock); }
    static constexpr Lineweight default_weight() { return Lineweight(Kind::Default); }
    static constexpr Lineweight mm100(std::uint16_t width) {
        Lineweight w(Kind::Mm100);
        w.width_ = width;
        return w;
    }

    constexpr Kind kind() const { return kind_; }
    // The width of Mm100 (0 otherwise).
    constexpr std::uint16_t width() const { return width_; }
    friend constexpr bool operator==(const Lineweight&, const Lineweight&) = default;

    // "ByLayer", "ByBlock", "Default", or the width in millimetres with two decimals and " mm"
    // ("0.25 mm").
    std::string name() const;
    // The DXF group 370 value: -1, -2, -3, or the standard lineweight nearest to the width (a tie
    // goes to the thinner one; above 211 gives 211), since readers of the group accept only the
    // standard set.
    std::int16_t to_dxf() const;
    // The lineweight a DXF lineweight code names: -3 Default, -2 ByBlock, 0 to 211 that width;
    // any other code ByLayer.
    static constexpr Lineweight from_dxf(std::int16_t code) {
        if (code == -3) return default_weight();
        if (code == -2) return by_block();
        if (code >= 0 && code <= 211) return mm100(static_cast<std::uint16_t>(code));
        return by_layer();
    }

private:
    Kind kind_ = Kind::ByLayer;
    std::uint16_t width_ = 0;
};

// The widths, in hundredths of a millimetre, that DXF lineweight fields admit.
inline constexpr std::uint16_t kStandardLineweights[] = {0,  5,  9,  13, 15,  18,  20,  25,  30,  35,  40,  50,
                                                         53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};

// JSON: "byLayer", "byBlock", "default" or {"mm100":w}.
void serialize(brivok_base::json::Sink& s, const Lineweight& lw);

}  // namespace brivok_doc::entity
