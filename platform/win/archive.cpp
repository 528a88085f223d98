/*
 * Serializes values into and out of one byte buffer. A storing archive appends through Write, and
 * a loading one reads from a cursor that only moves forward. The typed operators go through PutLE
 * and FromLE, so every multi-byte value is least-significant byte first. Values must be read back
 * in the order and with the types they were stored.
 */
#include "platform/win/archive.hpp"

#include <cstring>

CArchive::CArchive(Mode mode, std::vector<BYTE> data) : m_mode(mode), m_data(std::move(data)) {}

void CArchive::Write(const void* lpBuf, UINT nMax) {
    if (m_mode != store) {
        throw CArchiveException("archive is not storing");
    }
    const auto* p = static_cast<const BYTE*>(lpBuf);
    m_data.insert(m_data.end(), p, p + nMax);
}

UINT CArchive::Read(void* lpBuf, UINT nMax) {
    if (m_mode != load) {
        throw CArchiveException("archive is not loading");
    }
    // The count is clamped to what is left, so m_pos never passes the end: with 3 bytes left,
    // Read(buf, 8) copies 3 and returns 3.
    const std::size_t n = std::min<std::size_t>(nMax, m_data.size() - m_pos);
    if (n != 0) {
        std::memcpy(lpBuf, m_data.data() + m_pos, n);
    }
    m_pos += n;
    return static_cast<UINT>(n);
}

void CArchive::ReadExact(void* p, std::size_t n) {
    // A short read has already moved the cursor past the partial bytes before this throws.
    if (Read(p, static_cast<UINT>(n)) != n) {
        throw CArchiveException("unexpected end of archive");
    }
}

namespace {
template <class T>
void PutLE(CArchive& ar, T v) {
    BYTE b[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        // Byte i holds bits 8i to 8i+7, so 0x01020304 is written as 04 03 02 01.
        b[i] = static_cast<BYTE>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF);
    }
    ar.Write(b, sizeof(T));
}
template <class T>
T FromLE(const BYTE* b) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        v |= static_cast<std::uint64_t>(b[i]) << (8 * i);
    }
    return static_cast<T>(v);
}
}  // namespace

CArchive& CArchive::operator<<(BYTE v) {
    Write(&v, 1);
    return *this;
}
CArchive& CArchive::operator<<(std::int32_t v) {
    // The value is stored as its unsigned bit pattern: -1 becomes FF FF FF FF and reads back as -1
    // through operator>>(int32_t&).
    PutLE(*this, static_cast<std::uint32_t>(v));
    return *this;
}
CArchive& CArchive::operator<<(std::uint32_t v) {
    PutLE(*this, v);
    return *this;
}
CArchive& CArchive::operator<<(double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    PutLE(*this, bits);
    return *this;
}
CArchive& CArchive::operator<<(const CString& v) {
    // The length counts wchar_t units, not bytes.
    PutLE(*this, static_cast<std::uint32_t>(v.size()));
    for (wchar_t c : v) {
        PutLE(*this, static_cast<std::uint16_t>(c));  // BMP text only
    }
    return *this;
}

CArchive& CArchive::operator>>(BYTE& v) {
    ReadExact(&v, 1);
    return *this;
}
CArchive& CArchive::operator>>(std::int32_t& v) {
    std::uint32_t u = 0;
    *this >> u;
    v = static_cast<std::int32_t>(u);
    return *this;
}
CArchive& CArchive::operator>>(std::uint32_t& v) {
    BYTE b[4];
    ReadExact(b, 4);
    v = FromLE<std::uint32_t>(b);
    return *this;
}
CArchive& CArchive::operator>>(double& v) {
    BYTE b[8];
    ReadExact(b, 8);
    const auto bits = FromLE<std::uint64_t>(b);
    std::memcpy(&v, &bits, sizeof v);
    return *this;
}
CArchive& CArchive::operator>>(CString& v) {
    std::uint32_t n = 0;
    *this >> n;
    // Each unit takes two bytes, so with 10 bytes left at most 5 units can follow. A larger length
    // fails here, before reserve asks for memory.
    if (n > (m_data.size() - m_pos) / 2) {
        throw CArchiveException("string longer than the archive");
    }
    v.clear();
    v.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        BYTE b[2];
        ReadExact(b, 2);
        v.push_back(static_cast<wchar_t>(FromLE<std::uint16_t>(b)));
    }
    return *this;
}
