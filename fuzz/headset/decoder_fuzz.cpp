// Feeds arbitrary byte streams to the decoder in arbitrary chunks, as reads
// would deliver them. The first byte of the input seeds the chunk sizes.
// Checks: no crash or undefined behaviour, and after every call the
// accumulator holds fewer than 4 bytes or the start of one frame with a valid
// header, never more than 172 bytes.
#include <boost/asio/io_service.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "headset/decoder.hpp"

namespace {

struct sink : vrk::system_i {
    explicit sink(boost::asio::io_service& ios) : vrk::system_i(ios) {}
    void process(vrk::event_ptr) override {}
};

void check(const std::vector<std::uint8_t>& acc) {
    if (acc.size() < 4)
        return;
    const bool header =
        acc[0] == eeg::frame_sync && acc[1] == eeg::frame_sync && acc[2] <= eeg::max_payload_length;
    if (!header || acc.size() >= static_cast<std::size_t>(acc[2]) + 4 ||
        acc.size() > eeg::max_leftover_bytes) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static boost::asio::io_service ios;
    static sink link(ios);
    static std::size_t events = 0;
    static bool connected = false;
    if (!connected) {
        link.event_signal.connect([](const void*, const vrk::event_ptr&) { ++events; });
        connected = true;
    }
    if (size == 0)
        return 0;
    unsigned seed = data[0];
    std::vector<std::uint8_t> acc;
    std::size_t at = 1;
    while (at < size) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t chunk = 1 + (seed >> 16) % 300;
        const std::size_t n = chunk < size - at ? chunk : size - at;
        acc.insert(acc.end(), data + at, data + at + n);
        at += n;
        eeg::decode_frames(acc, link);
        check(acc);
    }
    return 0;
}
