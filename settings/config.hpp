// The serial settings of the headset link, shared by the whole process.
//
// conf::config() gives the one store, created on first use: it starts from
// the defaults, reads "configure.dat" beside the program once, writes the
// whole file after every set and once more at exit. Load and save failures
// are swallowed: the values stay in memory.
//
// Threads: gets and sets may come from any thread at once (the Setup page on
// the user-interface thread, the headset link on worker threads). Each
// operation is atomic with respect to the others; get_port_name() returns a
// copy.
#pragma once

#include <string>

namespace conf {

class config_i {
public:
    virtual ~config_i() = default;

    virtual std::wstring get_port_name() = 0;
    virtual void set_port_name(const std::wstring& value) = 0;
    virtual int get_baud_rate() = 0;
    virtual void set_baud_rate(int value) = 0;
    virtual int get_flow_control() = 0;  // 0 none, 1 software, 2 hardware
    virtual void set_flow_control(int value) = 0;
    virtual int get_character_size() = 0;  // data bits, 5..8
    virtual void set_character_size(int value) = 0;
    virtual int get_parity() = 0;  // 0 none, 1 odd, 2 even
    virtual void set_parity(int value) = 0;
    virtual int get_stop_bits() = 0;  // 0 one, 1 one and a half, 2 two
    virtual void set_stop_bits(int value) = 0;
    virtual int get_reserved_1() = 0;
    virtual void set_reserved_1(int value) = 0;
    virtual int get_reserved_2() = 0;
    virtual void set_reserved_2(int value) = 0;
    virtual int get_reserved_3() = 0;
    virtual void set_reserved_3(int value) = 0;
};

/// The process-wide settings store, created (and loaded) on first use.
config_i& config();

}  // namespace conf
