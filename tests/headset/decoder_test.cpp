/*
 * Feeds byte streams to eeg::decode_frames and checks the readings it emits and the bytes it
 * keeps. Each table case lists reads that are appended to one accumulator and decoded after each
 * append. A recorder on a do-nothing active object collects the emitted events, and describe turns
 * them into text. The final list and the leftover bytes are then compared with the case. Helpers
 * build frames as sync pair, length, payload and inverted-sum checksum, so most cases need no
 * hand-computed checksum.
 */
#include "headset/decoder.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_service.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/headset/support.hpp"

namespace {

using bytes = std::vector<std::uint8_t>;

// Any active object will do as the link: the decoder only emits on it.
struct sink : vrk::system_i {
    explicit sink(boost::asio::io_service& ios) : vrk::system_i(ios) {}
    void process(vrk::event_ptr) override {}
};

// Compares the event's dynamic_type with each known static_type before downcasting, so the cast
// always matches the real type; any other type prints as "other".
std::string describe(const vrk::event_ptr& ev) {
    std::ostringstream out;
    const auto id = ev->dynamic_type();
    if (id == ev_msg_update_noise::static_type()) {
        out << "noise " << static_cast<const ev_msg_update_noise&>(*ev).value;
    } else if (id == ev_msg_update_attention::static_type()) {
        out << "attention " << static_cast<const ev_msg_update_attention&>(*ev).value;
    } else if (id == ev_msg_update_meditation::static_type()) {
        out << "meditation " << static_cast<const ev_msg_update_meditation&>(*ev).value;
    } else if (id == ev_msg_update_raw::static_type()) {
        out << "raw " << static_cast<const ev_msg_update_raw&>(*ev).value;
    } else if (id == ev_msg_update_eeg_power::static_type()) {
        const auto& p = static_cast<const ev_msg_update_eeg_power&>(*ev);
        out << "power " << p.delta << ' ' << p.theta << ' ' << p.low_alpha << ' ' << p.high_alpha
            << ' ' << p.low_beta << ' ' << p.high_beta << ' ' << p.low_gamma << ' ' << p.mid_gamma;
    } else {
        out << "other";
    }
    return out.str();
}

// Wraps a payload as 0xAA 0xAA, length byte, payload and checksum; a nonzero checksum_delta shifts
// the checksum so it no longer matches.
bytes frame(const bytes& payload, int checksum_delta = 0) {
    bytes f{0xAA, 0xAA, static_cast<std::uint8_t>(payload.size())};
    unsigned sum = 0;
    for (auto b : payload) {
        f.push_back(b);
        sum += b;
    }
    // The checksum is the low byte of the inverted payload sum: for raw_5 the sum is
    // 0x80+0x02+0x00+0x05 = 0x87, which gives 0x78.
    f.push_back(static_cast<std::uint8_t>(~sum + checksum_delta));
    return f;
}

bytes cat(std::initializer_list<bytes> parts) {
    bytes out;
    for (const bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Builds a 0x83 row whose declared length and actual data count may differ; data bytes count up
// from 1, so with 24 bytes the first band is 0x01 0x02 0x03, read as 66051.
bytes band_row(std::uint8_t length, std::size_t data_bytes) {
    bytes row{0x83, length};
    for (std::size_t i = 0; i < data_bytes; ++i)
        row.push_back(static_cast<std::uint8_t>(i + 1));
    return row;
}

struct decode_case {
    const char* name;
    std::vector<bytes> reads;                    // appended one read at a time, decoding after each
    std::vector<std::size_t> events_after_read;  // cumulative; empty: not checked
    std::vector<std::string> events;
    // Bytes expected to remain in the accumulator after the last read.
    bytes leftover;
};

class DecoderTest : public ::testing::TestWithParam<decode_case> {};

TEST_P(DecoderTest, EmitsReadingsAndKeepsOnlyAnIncompleteFrame) {
    const decode_case& c = GetParam();
    boost::asio::io_service ios;
    auto link = std::make_shared<sink>(ios);
    eeg_test::recorder rec(*link);

    bytes accumulator;
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
        accumulator.insert(accumulator.end(), c.reads[i].begin(), c.reads[i].end());
        // decode_frames works on the accumulator in place, and whatever it leaves is carried into
        // the next read; this is how SplitFrameWaitsForChecksum joins five reads into one frame.
        eeg::decode_frames(accumulator, *link);
        if (!c.events_after_read.empty()) {
            EXPECT_EQ(rec.size(), c.events_after_read[i]) << "after read " << i;
        }
        // Checked after every read, not only at the end, so no intermediate state may grow past
        // the bound.
        EXPECT_LE(accumulator.size(), eeg::max_leftover_bytes);
    }
    std::vector<std::string> got;
    for (const auto& e : rec.entries()) {
        // Every event must name the link as its sender.
        EXPECT_EQ(e.sender, static_cast<const void*>(link.get()));
        got.push_back(describe(e.event));
    }
    EXPECT_EQ(got, c.events);
    EXPECT_EQ(accumulator, c.leftover);
}

// Written out by hand: rows 0x02 0x00, 0x04 0x32 and 0x05 0x28 are noise 0, attention 50 and
// meditation 40, and 0x9A is the inverse of their sum 0x65.
const bytes attention_frame{0xAA, 0xAA, 0x06, 0x02, 0x00, 0x04, 0x32, 0x05, 0x28, 0x9A};
const bytes raw_5 = frame({0x80, 0x02, 0x00, 0x05});
const bytes raw_7 = frame({0x80, 0x02, 0x00, 0x07});

// Expected readings follow from the bytes: raw values are signed big-endian pairs (0xFF 0xFE is
// -2), and band values are three-byte big-endian numbers. A length of 169 (0xA9) makes the decoder
// wait for more bytes. A length of 170 (0xAA) costs only the first byte, and the rest is rescanned
// as a new frame start.
const decode_case cases[] = {
    {"EmptyFrame", {{0xAA, 0xAA, 0x00, 0xFF}}, {}, {}, {}},
    {"NoiseAttentionMeditation",
     {attention_frame},
     {},
     {"noise 0", "attention 50", "meditation 40"},
     {}},
    {"RawMinusTwo", {{0xAA, 0xAA, 0x04, 0x80, 0x02, 0xFF, 0xFE, 0x80}}, {}, {"raw -2"}, {}},
    {"RawMax", {{0xAA, 0xAA, 0x04, 0x80, 0x02, 0x7F, 0xFF, 0xFF}}, {}, {"raw 32767"}, {}},
    {"RawMin", {{0xAA, 0xAA, 0x04, 0x80, 0x02, 0x80, 0x00, 0xFD}}, {}, {"raw -32768"}, {}},
    {"ThirdSyncIsNoLength",
     {cat({{0xAA}, attention_frame})},
     {},
     {"noise 0", "attention 50", "meditation 40"},
     {}},
    {"Length169Waits",
     {cat({{0xAA, 0xAA, 0xA9}, bytes(169, 0x00)})},
     {},
     {},
     cat({{0xAA, 0xAA, 0xA9}, bytes(169, 0x00)})},
    {"Length169Complete", {cat({{0xAA, 0xAA, 0xA9}, bytes(169, 0x00), {0xFF}})}, {}, {}, {}},
    {"Length170DropsOneByte", {{0xAA, 0xAA, 0xAA, 0x01, 0x02}}, {}, {}, {0xAA, 0xAA, 0x01, 0x02}},
    {"SplitFrameWaitsForChecksum",
     {{0xAA}, {0xAA, 0x06}, {0x02, 0x00, 0x04}, {0x32, 0x05, 0x28}, {0x9A}},
     {0, 0, 0, 0, 3},
     {"noise 0", "attention 50", "meditation 40"},
     {}},
    {"BadChecksumFindsFrameInside",
     {cat({{0xAA, 0xAA, 0x08}, raw_5, {0x00}})},
     {},
     {"raw 5"},
     {0x00}},
    {"FewerThanFourBytes", {{0xAA, 0xAA, 0x00}}, {}, {}, {0xAA, 0xAA, 0x00}},
    {"NoiseOnly", {{0x01, 0x02, 0x03, 0x04, 0x05}}, {}, {}, {0x03, 0x04, 0x05}},
    {"UnknownRowsSkipped",
     {frame({0x16, 0x01, 0x03, 0x02, 0x86, 0x02, 0x11, 0x22, 0x04, 0x07})},
     {},
     {"attention 7"},
     {}},
    {"LongRawRowReadsFirstTwoBytes",
     {frame({0x80, 0x04, 0x01, 0x02, 0x03, 0x04, 0x05, 0x09})},
     {},
     {"raw 258", "meditation 9"},
     {}},
    {"ShortRawRowReadsFollowingRows",
     {frame({0x80, 0x00, 0x04, 0x05})},
     {},
     {"raw 1029", "attention 5"},
     {}},
    {"RawValueBeyondPayloadEndsIt", {frame({0x04, 0x01, 0x80, 0x00})}, {}, {"attention 1"}, {}},
    {"EegPower",
     {frame(cat({{0x02, 0xC8}, band_row(24, 24), {0x04, 0x0A, 0x05, 0x0B}}))},
     {},
     {"noise 200", "power 66051 263430 460809 658188 855567 1052946 1250325 1447704",
      "attention 10", "meditation 11"},
     {}},
    {"EegPowerMaxBands",
     {frame(cat({{0x83, 24}, bytes(24, 0xFF)}))},
     {},
     {"power 16777215 16777215 16777215 16777215 16777215 16777215 16777215 16777215"},
     {}},
    {"LongEegPowerRowSkipsExtra",
     {frame(cat({band_row(26, 26), {0x05, 0x03}}))},
     {},
     {"power 66051 263430 460809 658188 855567 1052946 1250325 1447704", "meditation 3"},
     {}},
    {"CutLastRowThenNextFrame",
     {cat({frame({0x04, 0x10, 0x83, 0x18, 0x00, 0x00}), raw_7})},
     {},
     {"attention 16", "raw 7"},
     {}},
    {"MissingLengthByte", {frame({0x04, 0x01, 0x81})}, {}, {"attention 1"}, {}},
    {"MissingValueByte", {frame({0x04, 0x01, 0x05})}, {}, {"attention 1"}, {}},
    {"PartialFrameJoinedAfterReopen",
     {{0xAA, 0xAA, 0x04, 0x80, 0x02}, raw_7},
     {0, 1},
     {"raw 7"},
     {}},
    {"FramesInStreamOrder",
     {cat({raw_5, attention_frame, raw_7})},
     {},
     {"raw 5", "noise 0", "attention 50", "meditation 40", "raw 7"},
     {}},
};

// The case name becomes the test name suffix, so each name must be unique and contain only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Frames, DecoderTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<decode_case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
