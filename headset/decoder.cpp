/*
 * Turns the headset's byte stream into reading events emitted on the link. decode_frames scans the
 * accumulator for complete frames (two sync bytes, a length, the payload, a checksum), steps past
 * any start that is not a valid frame, and hands each valid payload to decode_payload, which walks
 * its rows and emits one event per known row code. An incomplete frame stays in the accumulator,
 * so the caller appends each read and calls again.
 */
#include "headset/decoder.hpp"

#include <array>
#include <cstring>

#include "headset/emit.hpp"

namespace eeg {

namespace {

template <class E>
void emit_value(vrk::system_i& link, std::int32_t value) {
    emit(link, vrk::event_ptr(new E(value)));
}

// Big-endian, three bytes, so the result is at most 0xFFFFFF and always positive: 01 02 03 gives
// 66051.
std::int32_t be24(const std::uint8_t* p) {
    return static_cast<std::int32_t>((std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) |
                                     std::uint32_t{p[2]});
}

}  // namespace

void decode_payload(vrk::system_i& link, const std::uint8_t* payload, std::size_t length) {
    std::size_t at = 0;
    while (at < length) {
        const std::uint8_t* row = payload + at;
        const std::size_t left = length - at;
        const std::uint8_t code = row[0];
        std::size_t row_length = 2;
        // Such codes carry a length byte; lower codes take exactly one value byte, so row_length
        // stays 2.
        if (code >= first_multibyte_code) {
            if (left < 2) {
                return;  // the length byte is missing
            }
            row_length = std::size_t{row[1]} + 2;
        }
        // A row cut off by the payload's end ends the payload; events from earlier rows have
        // already gone out.
        if (left < row_length) {
            return;
        }
        switch (code) {
            case code_noise:
                emit_value<ev_msg_update_noise>(link, row[1]);
                break;
            case code_attention:
                emit_value<ev_msg_update_attention>(link, row[1]);
                break;
            case code_meditation:
                emit_value<ev_msg_update_meditation>(link, row[1]);
                break;
            case code_raw:
                // Reads bytes 2 and 3 whatever the row's length byte says, so at least 4 bytes
                // must be left: FF 80 gives -128.
                if (left < 4) {
                    return;
                }
                emit_value<ev_msg_update_raw>(
                    link,
                    static_cast<std::int16_t>(static_cast<std::uint16_t>((row[2] << 8) | row[3])));
                break;
            case code_eeg_power: {
                // The code and length bytes, then 8 values of 3 bytes each: 2 + 24 = 26.
                if (left < 26) {
                    return;
                }
                auto* ev = new ev_msg_update_eeg_power;
                vrk::event_ptr held(ev);
                ev->delta = be24(row + 2);
                ev->theta = be24(row + 5);
                ev->low_alpha = be24(row + 8);
                ev->high_alpha = be24(row + 11);
                ev->low_beta = be24(row + 14);
                ev->high_beta = be24(row + 17);
                ev->low_gamma = be24(row + 20);
                ev->mid_gamma = be24(row + 23);
                emit(link, held);
                break;
            }
            // Unknown codes are skipped by their own row length.
            default:
                break;
        }
        at += row_length;
    }
}

void decode_frames(std::vector<std::uint8_t>& accumulator, vrk::system_i& link) {
    // Scan with an index and erase what was consumed once at the end: the
    // byte-by-byte search then costs nothing per dropped byte.
    std::size_t pos = 0;
    const std::size_t size = accumulator.size();
    // Fewer than 4 bytes cannot hold even an empty frame.
    while (size - pos >= 4) {
        const std::uint8_t* frame = accumulator.data() + pos;
        if (frame[0] != frame_sync) {
            // Dropping bytes one at a time until one can begin a frame (or
            // fewer than 4 are left) is a search for the next sync byte.
            const void* next = std::memchr(frame, frame_sync, size - 3 - pos);
            // memchr only looks where 4 bytes remain; with no sync byte, pos = size - 3 keeps the
            // last 3 (size 10 gives 7).
            pos = next != nullptr ? static_cast<std::size_t>(
                                        static_cast<const std::uint8_t*>(next) - accumulator.data())
                                  : size - 3;
            continue;
        }
        if (frame[1] != frame_sync) {
            ++pos;
            continue;
        }
        const std::size_t length = frame[2];
        if (length > max_payload_length) {
            ++pos;
            continue;
        }
        if (size - pos < length + 4) {
            // pos stays at the frame start, so the final erase keeps the partial frame.
            break;  // the rest of the frame comes with a later read
        }
        unsigned sum = 0;
        for (std::size_t i = 0; i < length; ++i) {
            sum += frame[3 + i];
        }
        // The checksum is the low byte of the sum, inverted: payload 04 32 sums to 0x36 and
        // expects 0xC9.
        if (static_cast<std::uint8_t>(~sum) != frame[3 + length]) {
            ++pos;
            continue;
        }
        std::array<std::uint8_t, max_payload_length> payload;
        std::memcpy(payload.data(), frame + 3, length);
        decode_payload(link, payload.data(), length);
        pos += length + 4;
    }
    // Erasing once here keeps the whole scan linear.
    accumulator.erase(accumulator.begin(), accumulator.begin() + static_cast<std::ptrdiff_t>(pos));
}

}  // namespace eeg
