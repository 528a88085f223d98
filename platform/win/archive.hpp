// CArchive: the stream a document's Serialize writes to or reads from. The
// framework's Save collects what Serialize stores and writes it to the file
// in one piece (the old file stays whole if writing fails); Open reads the
// whole file and hands it to Serialize. Values are stored little-endian;
// strings as a 32-bit length and UTF-16 code units.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/win/string.hpp"

/// Reading past the end of the data, or data that is not what Serialize
/// expects.
class CArchiveException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CArchive {
public:
    enum Mode { load = 1, store = 0 };

    /// A storing archive collects into an empty buffer; a loading archive
    /// reads `data`.
    explicit CArchive(Mode mode, std::vector<BYTE> data = {});

    BOOL IsStoring() const { return m_mode == store; }
    BOOL IsLoading() const { return m_mode == load; }

    void Write(const void* lpBuf, UINT nMax);
    /// Reads up to `nMax` bytes; returns how many were read.
    UINT Read(void* lpBuf, UINT nMax);

    CArchive& operator<<(BYTE v);
    CArchive& operator<<(std::int32_t v);
    CArchive& operator<<(std::uint32_t v);
    CArchive& operator<<(double v);
    CArchive& operator<<(const CString& v);
    CArchive& operator>>(BYTE& v);
    CArchive& operator>>(std::int32_t& v);
    CArchive& operator>>(std::uint32_t& v);
    CArchive& operator>>(double& v);
    CArchive& operator>>(CString& v);

    /// What a storing archive has collected.
    const std::vector<BYTE>& Buffer() const { return m_data; }

private:
    void ReadExact(void* p, std::size_t n);

    Mode m_mode;
    std::vector<BYTE> m_data;
    std::size_t m_pos = 0;
};
