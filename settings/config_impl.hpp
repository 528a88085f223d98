// conf::ConfigImpl: the settings store behind conf::config().
//
// Holds one conf::ConfigFld. The constructor sets the defaults and reads
// configure.dat (conf::config_path()); every set stores the value and
// rewrites the whole file; the destructor writes it once more. Failures of
// reading and writing are swallowed: the values stay in memory.
//
// Threads: every operation may be called from any thread at once.
// m_lock guards the record and its generation; a get copies out under it,
// a set changes the record under it. A save copies the record under m_lock,
// then writes it under m_save_lock, which serialises the writes and skips a
// copy older than one already written, so gets never wait for the disk and
// the file never goes back to an older record. load() runs before any other
// thread can reach the store (from the constructor, under the holder's
// lock), or from the test hook while no other thread uses it.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "settings/config.hpp"
#include "settings/config_fld.hpp"

namespace conf {

class ConfigImpl : public config_i {
public:
    /// Defaults, then the file. Normally only vrk::singleton builds one;
    /// tests may build their own.
    ConfigImpl();
    /// Writes the file once more.
    ~ConfigImpl() override;

    ConfigImpl(const ConfigImpl&) = delete;
    ConfigImpl& operator=(const ConfigImpl&) = delete;

    std::wstring get_port_name() override;
    void set_port_name(const std::wstring& value) override;
    int get_baud_rate() override;
    void set_baud_rate(int value) override;
    int get_flow_control() override;
    void set_flow_control(int value) override;
    int get_character_size() override;
    void set_character_size(int value) override;
    int get_parity() override;
    void set_parity(int value) override;
    int get_stop_bits() override;
    void set_stop_bits(int value) override;
    int get_reserved_1() override;
    void set_reserved_1(int value) override;
    int get_reserved_2() override;
    void set_reserved_2(int value) override;
    int get_reserved_3() override;
    void set_reserved_3(int value) override;

    /// Sets the eight integers to their defaults and reads the file over
    /// them. Reports nothing.
    void load();
    /// Writes the current record to the file. Reports nothing.
    void save();

    /// All nine values at one moment.
    ConfigFld record();

    /// Everything back to the defaults (the port name too), then load().
    void reset_and_load();

private:
    int get_int(int ConfigFld::*field);
    void set_int(int ConfigFld::*field, int value);

    std::mutex m_lock;
    ConfigFld m_fld;                 // guarded by m_lock
    std::uint64_t m_generation = 0;  // guarded by m_lock; counts the sets
    std::mutex m_save_lock;
    std::uint64_t m_saved_generation = 0;  // guarded by m_save_lock
};

}  // namespace conf
