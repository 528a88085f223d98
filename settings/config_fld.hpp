// conf::ConfigFld: the one record of configure.dat, the serial settings.
#pragma once

#include <boost/serialization/version.hpp>
#include <string>

namespace conf {

/// The serial settings as they are kept in memory and in the file. The
/// member initialisers are the store's defaults. Plain data: whoever shares
/// one record between threads guards it (conf::ConfigImpl does).
struct ConfigFld {
    std::wstring port_name;  // device name as the port list shows it; empty: none chosen
    int baud_rate = 57600;   // bits per second
    int flow_control = 0;    // 0 none, 1 software, 2 hardware
    int character_size = 8;  // data bits, 5..8
    int parity = 0;          // 0 none, 1 odd, 2 even
    int stop_bits = 0;       // 0 one, 1 one and a half, 2 two
    int reserved_1 = 1;      // kept and written back unchanged
    int reserved_2 = 3000;   // kept and written back unchanged
    int reserved_3 = 5;      // kept and written back unchanged

    /// Hands the nine fields to the archive in file order, for writing and
    /// for reading alike. Every class version has the same fields, so the
    /// version read from a file is not consulted.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) {
        ar& port_name;
        ar& baud_rate;
        ar& flow_control;
        ar& character_size;
        ar& parity;
        ar& stop_bits;
        ar& reserved_1;
        ar& reserved_2;
        ar& reserved_3;
    }

    friend bool operator==(const ConfigFld& a, const ConfigFld& b) {
        return a.port_name == b.port_name && a.baud_rate == b.baud_rate &&
               a.flow_control == b.flow_control && a.character_size == b.character_size &&
               a.parity == b.parity && a.stop_bits == b.stop_bits && a.reserved_1 == b.reserved_1 &&
               a.reserved_2 == b.reserved_2 && a.reserved_3 == b.reserved_3;
    }
    friend bool operator!=(const ConfigFld& a, const ConfigFld& b) { return !(a == b); }
};

}  // namespace conf

// The class version written into the file's class information.
BOOST_CLASS_VERSION(conf::ConfigFld, 2)
