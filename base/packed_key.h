#pragma once

// A short byte string's first eight bytes as one number, zero-padded: sorting and
// matching input codes (mostly four letters) compares numbers, not bytes all over a
// table. Codes of equal key and length longer than eight bytes still need their bytes.

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace tovalune {

inline quint64 packedKey(std::string_view code)
{
    quint64 key = 0;
    std::memcpy(&key, code.data(), std::min<std::size_t>(code.size(), sizeof key));
    return key;
}

} // namespace tovalune
