// Readable test failures for the settings record.
#pragma once

#include <cstddef>
#include <ostream>

#include "settings/config_fld.hpp"

namespace conf {

inline void PrintTo(const ConfigFld& r, std::ostream* os) {
    *os << "{port_name of " << r.port_name.size() << " chars: \"";
    // Long names are cut: a failure should stay readable.
    const std::size_t shown = 64;
    for (const wchar_t c : r.port_name.substr(0, shown)) {
        if (c >= 0x20 && c < 0x7f) {
            *os << static_cast<char>(c);
        } else {
            *os << "\\x" << std::hex << static_cast<unsigned long>(c) << std::dec;
        }
    }
    *os << (r.port_name.size() > shown ? "\"..., " : "\", ") << r.baud_rate << ", "
        << r.flow_control << ", " << r.character_size << ", " << r.parity << ", " << r.stop_bits
        << ", " << r.reserved_1 << ", " << r.reserved_2 << ", " << r.reserved_3 << "}";
}

}  // namespace conf
