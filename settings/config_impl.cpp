/*
 * Backs the settings store with one record under m_lock. Each getter copies a field out under that
 * lock. Each setter changes a field under it, bumps the generation, then calls save() once the
 * lock is released, so readers never wait for the disk. save() copies the record and its
 * generation, then writes under m_save_lock and drops any copy older than one already written.
 * load() restores the integer defaults and reads the file over them, and the constructor runs it
 * once.
 */
#include "settings/config_impl.hpp"

#include "framework/singleton.hpp"
#include "settings/path.hpp"
#include "settings/settings_file.hpp"
#include "settings/testing.hpp"

namespace conf {

ConfigImpl::ConfigImpl() {
    // load() resets only the eight integers, so the port name's default (empty) is set here and in
    // reset_and_load().
    m_fld.port_name.clear();
    load();
}

ConfigImpl::~ConfigImpl() {
    save();
}

std::wstring ConfigImpl::get_port_name() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fld.port_name;
}

void ConfigImpl::set_port_name(const std::wstring& value) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_fld.port_name = value;
        ++m_generation;
    }
    // Saves outside m_lock. If a later set has already been written, this save finds an older
    // generation and returns.
    save();
}

int ConfigImpl::get_baud_rate() {
    return get_int(&ConfigFld::baud_rate);
}
void ConfigImpl::set_baud_rate(int value) {
    set_int(&ConfigFld::baud_rate, value);
}
int ConfigImpl::get_flow_control() {
    return get_int(&ConfigFld::flow_control);
}
void ConfigImpl::set_flow_control(int value) {
    set_int(&ConfigFld::flow_control, value);
}
int ConfigImpl::get_character_size() {
    return get_int(&ConfigFld::character_size);
}
void ConfigImpl::set_character_size(int value) {
    set_int(&ConfigFld::character_size, value);
}
int ConfigImpl::get_parity() {
    return get_int(&ConfigFld::parity);
}
void ConfigImpl::set_parity(int value) {
    set_int(&ConfigFld::parity, value);
}
int ConfigImpl::get_stop_bits() {
    return get_int(&ConfigFld::stop_bits);
}
void ConfigImpl::set_stop_bits(int value) {
    set_int(&ConfigFld::stop_bits, value);
}
int ConfigImpl::get_reserved_1() {
    return get_int(&ConfigFld::reserved_1);
}
void ConfigImpl::set_reserved_1(int value) {
    set_int(&ConfigFld::reserved_1, value);
}
int ConfigImpl::get_reserved_2() {
    return get_int(&ConfigFld::reserved_2);
}
void ConfigImpl::set_reserved_2(int value) {
    set_int(&ConfigFld::reserved_2, value);
}
int ConfigImpl::get_reserved_3() {
    return get_int(&ConfigFld::reserved_3);
}
void ConfigImpl::set_reserved_3(int value) {
    set_int(&ConfigFld::reserved_3, value);
}

// One helper serves all eight integer fields: &ConfigFld::parity, for example, reads m_fld.parity.
int ConfigImpl::get_int(int ConfigFld::*field) {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fld.*field;
}

void ConfigImpl::set_int(int ConfigFld::*field, int value) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_fld.*field = value;
        // Each set gets a higher number, which save() uses to order its copies.
        ++m_generation;
    }
    save();
}

ConfigFld ConfigImpl::record() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fld;
}

void ConfigImpl::load() {
    std::lock_guard<std::mutex> guard(m_lock);
    // A fresh ConfigFld supplies the defaults. port_name is left as it is, and the file may
    // overwrite any field.
    const ConfigFld defaults;
    m_fld.baud_rate = defaults.baud_rate;
    m_fld.flow_control = defaults.flow_control;
    m_fld.character_size = defaults.character_size;
    m_fld.parity = defaults.parity;
    m_fld.stop_bits = defaults.stop_bits;
    m_fld.reserved_1 = defaults.reserved_1;
    m_fld.reserved_2 = defaults.reserved_2;
    m_fld.reserved_3 = defaults.reserved_3;
    try {
        read_settings_file(config_path(), m_fld);
    } catch (...) {
        // A missing, foreign or damaged file leaves the defaults for every
        // field it did not supply.
    }
}

void ConfigImpl::save() {
    ConfigFld copy;
    std::uint64_t generation;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        copy = m_fld;
        generation = m_generation;
    }
    std::lock_guard<std::mutex> guard(m_save_lock);
    // Example: set A gets generation 1 and set B gets 2. If B's save writes first, A's copy (1 <
    // 2) is dropped. An equal generation is written again, as the destructor's save after the last
    // set is.
    if (generation < m_saved_generation) {
        return;  // a later record is already on disk
    }
    // This is recorded before the write, so a failed write still keeps older copies out. The next
    // set's higher generation tries again.
    m_saved_generation = generation;
    try {
        write_settings_file(config_path(), copy);
    } catch (...) {
        // The values stay in memory and go out with the next save; the old
        // file is untouched.
    }
}

void ConfigImpl::reset_and_load() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Cleared under the lock because load() never touches the port name.
        m_fld.port_name.clear();
    }
    load();
}

config_i& config() {
    // Built, and so loaded, on the first call only.
    return vrk::singleton<ConfigImpl>::instance();
}

namespace testing {

void reload() {
    vrk::singleton<ConfigImpl>::instance().reset_and_load();
}

}  // namespace testing

}  // namespace conf
