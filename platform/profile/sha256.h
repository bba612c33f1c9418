// SHA-256 (FIPS 180-4), for the salted hash of the installation's passwords.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace prof {

class Sha256 {
 public:
  Sha256();
  void update(std::string_view data);
  std::array<std::uint8_t, 32> finish();  // the object is spent afterwards

 private:
  void block(const std::uint8_t* p);
  std::uint32_t h_[8];
  std::uint8_t buf_[64];
  std::size_t used_ = 0;
  std::uint64_t total_ = 0;
};

std::array<std::uint8_t, 32> sha256(std::string_view data);
std::string toHex(const std::uint8_t* data, std::size_t n);

}  // namespace prof
