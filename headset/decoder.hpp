// The ThinkGear stream decoder.
//
// Frame on the wire: AA AA L payload[L] checksum, with L <= 169 and the
// checksum the bitwise NOT of the low byte of the payload's sum. Payload rows:
// a code below 0x80 plus one value byte, or a code of 0x80 or more plus a
// length byte n and n data bytes.
//
// decode_frames() consumes every complete valid frame at the front of the
// accumulator and every byte that cannot begin one (a lost sync, a length
// above 169 or a bad checksum each cost exactly one byte), and stops at an
// incomplete frame. Afterwards the accumulator holds fewer than 4 bytes or
// the start of one frame whose header is valid, so at most 172 bytes.
//
// decode_payload() walks one payload's rows and emits one event per reading
// row, at once, on the link's signal (noise, attention, meditation, raw, and
// one eeg_power event carrying all eight bands). Raw and band-power values are
// read at fixed places whatever the row's length byte says; the row is skipped
// by its own length. The first row that does not fit ends that payload.
//
// Threads: no state of its own. The caller owns the accumulator and
// serialises calls on it; events are emitted on the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/system_i.hpp"

namespace eeg {

constexpr std::uint8_t frame_sync = 0xAA;
constexpr std::uint8_t max_payload_length = 169;
constexpr std::uint8_t first_multibyte_code = 0x80;

constexpr std::uint8_t code_noise = 0x02;
constexpr std::uint8_t code_attention = 0x04;
constexpr std::uint8_t code_meditation = 0x05;
constexpr std::uint8_t code_raw = 0x80;
constexpr std::uint8_t code_eeg_power = 0x83;

/// The most bytes the accumulator holds when decode_frames() returns.
constexpr std::size_t max_leftover_bytes = max_payload_length + 3;

/// Decodes and removes every complete frame (and every byte that cannot start
/// one) at the front of `accumulator`; events go out on `link`'s signal.
void decode_frames(std::vector<std::uint8_t>& accumulator, vrk::system_i& link);

/// Emits the readings of one valid frame's payload on `link`'s signal.
void decode_payload(vrk::system_i& link, const std::uint8_t* payload, std::size_t length);

}  // namespace eeg
