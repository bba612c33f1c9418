// What the customer and supplier windows share: the same company and warehouse fields and
// prompts around their own code and, for customers, the sales area and salesman.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include "shared/one_rec_desc.h"

namespace kvd1 {

// The elements of several arrays, one after the other.
template <class T, std::size_t... N>
constexpr std::array<T, (N + ...)> joined(const std::array<T, N>&... parts) {
  std::array<T, (N + ...)> out{};
  std::size_t at = 0;
  ((std::copy(parts.begin(), parts.end(), out.begin() + std::ptrdiff_t(at)), at += N), ...);
  return out;
}

// The code and its "..." button.
constexpr std::array<FieldDef, 2> partnerCode(const char* field) {
  return {{{1, 13, 'C', 4, 0, 'G', "CEDIT", field, kUpper}, {1, 17, 'C', 0, 0, 'G', "CBUTTON"}}};
}

// Names, people, company telephone and address, tax number.
inline constexpr std::array<FieldDef, 11> kPartnerCompany = {{
    {2, 13, 'C', 30, 0, 'G', "CEDIT", "NAME"},
    {2, 62, 'C', 8, 0, 'G', "CEDIT", "ALIAS", 0, nullptr, {}, 2},  // blank: the name's start
    {4, 13, 'C', 8, 0, 'G', "CEDIT", "BOSER"},
    {4, 38, 'C', 12, 0, 'G', "CEDIT", "BB1"},
    {5, 13, 'C', 8, 0, 'G', "CEDIT", "CNTER"},
    {5, 38, 'C', 12, 0, 'G', "CEDIT", "BB2"},
    {6, 13, 'C', 12, 0, 'G', "CEDIT", "TEL1"},
    {6, 38, 'C', 12, 0, 'G', "CEDIT", "FAX1"},
    {7, 13, 'C', 44, 0, 'G', "CEDIT", "ADDR1"},
    {7, 66, 'C', 3, 0, 'G', "CEDIT", "SEC1"},
    {8, 13, 'C', 8, 0, 'G', "CEDIT", "PNO"},
}};

// The warehouse, the remark, and the six summary fields that are never filled.
inline constexpr std::array<FieldDef, 11> kPartnerWarehouse = {{
    {10, 13, 'C', 12, 0, 'G', "CEDIT", "TEL2"},
    {10, 38, 'C', 12, 0, 'G', "CEDIT", "FAX2"},
    {11, 13, 'C', 44, 0, 'G', "CEDIT", "ADDR2"},
    {11, 66, 'C', 3, 0, 'G', "CEDIT", "SEC2"},
    {12, 13, 'C', 30, 0, 'G', "CEDIT", "NOT_C"},
    {14, 13, 'C', 8, 0, 'L', "CEDIT"},
    {14, 38, 'C', 8, 0, 'L', "CEDIT"},
    {14, 62, 'C', 5, 0, 'L', "CEDIT"},
    {15, 13, 'N', 8, 0, 'L', "CEDIT"},
    {15, 38, 'N', 8, 0, 'L', "CEDIT"},
    {15, 62, 'N', 8, 0, 'L', "CEDIT"},
}};

inline constexpr std::array<Prompt, 16> kPartnerPrompts = {{
    {2, 2, "公司名稱 :"}, {2, 51, "簡    稱 :"},
    {4, 2, "負 責 人 :"}, {4, 27, "BB Call  :"},
    {5, 2, "連 絡 人 :"}, {5, 27, "BB Call  :"},
    {6, 2, "公司電話 :"}, {6, 27, "公司傳真 :"},
    {7, 2, "公司地址 :"}, {7, 59, "區號 :"},
    {8, 2, "統一編號 :"},
    {10, 2, "倉庫電話 :"}, {10, 27, "倉庫傳真 :"},
    {11, 2, "倉庫地址 :"}, {11, 59, "區號 :"},
    {12, 2, "備    註 :"},
}};

}  // namespace kvd1
