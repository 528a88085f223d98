// Feeds arbitrary byte streams to the decoder in arbitrary chunks, as reads
// would deliver them. The first byte of the input seeds the chunk sizes.
// Checks:
// - no crash or undefined behaviour;
// - after every call the accumulator holds fewer than 4 bytes or the start of
//   one frame with a valid header, never more than 172 bytes;
// - the readings emitted (kind, values, order, count) and the bytes left at
//   the end equal those of a plain model of the frame rules below, run on the
//   whole stream at once. The model is kept deliberately naive (a copy per
//   payload, no search shortcuts, literal constants) so that it is easy to
//   check by eye and shares no code or tricks with the decoder.
#include <algorithm>
#include <array>
#include <boost/asio/io_service.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "headset/decoder.hpp"

namespace {

struct sink : vrk::system_i {
    explicit sink(boost::asio::io_service& ios) : vrk::system_i(ios) {}
    void process(vrk::event_ptr) override {}
};

struct reading {
    enum kind_t { noise, attention, meditation, raw, power, unexpected } kind;
    std::array<std::int32_t, 8> values{};  // single-value kinds use values[0]

    bool operator==(const reading& other) const {
        return kind == other.kind && values == other.values;
    }
    bool operator!=(const reading& other) const { return !(*this == other); }
};

using bytes = std::vector<std::uint8_t>;

// ---- the model ------------------------------------------------------------

reading single(reading::kind_t kind, std::int32_t value) {
    reading r{kind, {}};
    r.values[0] = value;
    return r;
}

// Rows of one payload: a code below 0x80 takes one value byte; any other code
// takes a length byte n and n data bytes. A row that is not all there ends
// the payload; so does a raw row without its 2 value bytes or a band-power row
// without its 24, wherever the row's own length says it ends.
void model_payload(const bytes& p, std::vector<reading>& out) {
    std::size_t i = 0;
    while (i < p.size()) {
        const std::size_t left = p.size() - i;
        const int code = p[i];
        std::size_t row_length = 2;
        if (code >= 0x80) {
            if (left < 2)
                return;
            row_length = 2 + p[i + 1];
        }
        if (left < row_length)
            return;
        if (code == 0x80 && left < 4)
            return;
        if (code == 0x83 && left < 26)
            return;

        if (code == 0x02) {
            out.push_back(single(reading::noise, p[i + 1]));
        } else if (code == 0x04) {
            out.push_back(single(reading::attention, p[i + 1]));
        } else if (code == 0x05) {
            out.push_back(single(reading::meditation, p[i + 1]));
        } else if (code == 0x80) {
            int value = p[i + 2] * 256 + p[i + 3];
            if (value >= 32768)
                value -= 65536;  // two's complement, 16 bits
            out.push_back(single(reading::raw, value));
        } else if (code == 0x83) {
            reading r{reading::power, {}};
            for (std::size_t k = 0; k < 8; ++k) {
                const std::size_t at = i + 2 + 3 * k;
                r.values[k] = p[at] * 65536 + p[at + 1] * 256 + p[at + 2];
            }
            out.push_back(r);
        }
        i += row_length;
    }
}

// The whole stream: a frame is AA AA L payload[L] checksum with L at most 169
// and checksum = 255 - (sum of the payload bytes mod 256). Any start that is
// not a complete valid frame costs exactly one byte; a frame that is not all
// there yet (or fewer than 4 bytes) ends the stream and stays as leftover.
void model_stream(const bytes& s, std::vector<reading>& out, bytes& leftover) {
    std::size_t at = 0;
    while (s.size() - at >= 4) {
        if (s[at] != 0xAA || s[at + 1] != 0xAA || s[at + 2] > 169) {
            at += 1;
            continue;
        }
        const std::size_t length = s[at + 2];
        if (s.size() - at < length + 4)
            break;
        unsigned sum = 0;
        for (std::size_t k = 0; k < length; ++k)
            sum = (sum + s[at + 3 + k]) % 256;
        if (255 - sum != s[at + 3 + length]) {
            at += 1;
            continue;
        }
        const bytes payload(s.begin() + static_cast<std::ptrdiff_t>(at + 3),
                            s.begin() + static_cast<std::ptrdiff_t>(at + 3 + length));
        model_payload(payload, out);
        at += length + 4;
    }
    leftover.assign(s.begin() + static_cast<std::ptrdiff_t>(at), s.end());
}

// ---- the real decoder -----------------------------------------------------

reading from_event(const vrk::event_ptr& ev) {
    const auto id = ev->dynamic_type();
    if (id == ev_msg_update_noise::static_type())
        return single(reading::noise, static_cast<const ev_msg_update_noise&>(*ev).value);
    if (id == ev_msg_update_attention::static_type())
        return single(reading::attention, static_cast<const ev_msg_update_attention&>(*ev).value);
    if (id == ev_msg_update_meditation::static_type())
        return single(reading::meditation, static_cast<const ev_msg_update_meditation&>(*ev).value);
    if (id == ev_msg_update_raw::static_type())
        return single(reading::raw, static_cast<const ev_msg_update_raw&>(*ev).value);
    if (id == ev_msg_update_eeg_power::static_type()) {
        const auto& p = static_cast<const ev_msg_update_eeg_power&>(*ev);
        return reading{reading::power,
                       {p.delta, p.theta, p.low_alpha, p.high_alpha, p.low_beta, p.high_beta,
                        p.low_gamma, p.mid_gamma}};
    }
    return reading{reading::unexpected, {}};
}

void check_leftover(const bytes& acc) {
    if (acc.size() < 4)
        return;
    const bool header =
        acc[0] == eeg::frame_sync && acc[1] == eeg::frame_sync && acc[2] <= eeg::max_payload_length;
    if (!header || acc.size() >= static_cast<std::size_t>(acc[2]) + 4 ||
        acc.size() > eeg::max_leftover_bytes) {
        std::fprintf(stderr, "the decoder keeps %zu bytes that are not the start of one frame\n",
                     acc.size());
        std::abort();
    }
}

// ---- reporting ------------------------------------------------------------

std::string describe(const reading& r) {
    static const char* const names[] = {"noise", "attention", "meditation",
                                        "raw",   "power",     "unexpected event"};
    std::string text = names[r.kind];
    const std::size_t count = r.kind == reading::power ? 8 : 1;
    for (std::size_t k = 0; k < count; ++k)
        text += ' ' + std::to_string(r.values[k]);
    return text;
}

[[noreturn]] void mismatch(const std::vector<reading>& got, const std::vector<reading>& want) {
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    std::fprintf(stderr,
                 "decoder and model differ: %zu readings from the decoder, %zu from the model\n",
                 got.size(), want.size());
    std::fprintf(stderr, "first difference at reading %zu: decoder %s, model %s\n", i,
                 i < got.size() ? describe(got[i]).c_str() : "(none)",
                 i < want.size() ? describe(want[i]).c_str() : "(none)");
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static boost::asio::io_service ios;
    static sink link(ios);
    static std::vector<reading> got;
    static bool connected = false;
    if (!connected) {
        link.event_signal.connect([](const void* sender, const vrk::event_ptr& ev) {
            if (sender != &link) {
                std::fprintf(stderr, "event emitted with a sender other than the link\n");
                std::abort();
            }
            got.push_back(from_event(ev));
        });
        connected = true;
    }
    if (size == 0)
        return 0;
    got.clear();

    unsigned seed = data[0];
    bytes acc;
    std::size_t at = 1;
    while (at < size) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t chunk = 1 + (seed >> 16) % 300;
        const std::size_t n = chunk < size - at ? chunk : size - at;
        acc.insert(acc.end(), data + at, data + at + n);
        at += n;
        eeg::decode_frames(acc, link);
        check_leftover(acc);
    }

    std::vector<reading> want;
    bytes leftover;
    model_stream(bytes(data + 1, data + size), want, leftover);
    if (got != want)
        mismatch(got, want);
    if (acc != leftover) {
        std::fprintf(stderr, "decoder and model leave different bytes: %zu and %zu of them\n",
                     acc.size(), leftover.size());
        std::abort();
    }
    return 0;
}

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

// Mutated payload bytes almost never come with a matching checksum, so left
// alone the fuzzer mostly exercises the resync and rarely the payload rows.
// After the usual mutation, half of the inputs get one frame made whole at a
// random place: two sync bytes, a length that fits (kept when it already does)
// and the right checksum. What the decoder is fed is still just the input.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned seed) {
    size = LLVMFuzzerMutate(data, size, max_size);
    std::minstd_rand random(seed);
    if (size < 5 || random() % 2 == 0)
        return size;
    const std::size_t at = 1 + random() % (size - 4);  // byte 0 seeds the chunking
    const std::size_t room = std::min<std::size_t>(size - at - 4, eeg::max_payload_length);
    std::size_t length = data[at + 2];
    if (length > room || random() % 4 == 0)
        length = random() % (room + 1);
    data[at] = eeg::frame_sync;
    data[at + 1] = eeg::frame_sync;
    data[at + 2] = static_cast<std::uint8_t>(length);
    unsigned sum = 0;
    for (std::size_t i = 0; i < length; ++i)
        sum += data[at + 3 + i];
    data[at + 3 + length] = static_cast<std::uint8_t>(~sum);
    return size;
}
