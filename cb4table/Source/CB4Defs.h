// Defaults of a database connection, the failure type of the table dataset and the seam through
// which a lock wait shows itself and learns of Esc.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <variant>

namespace cb4 {

// "SERVER NAME" when the parameter is empty: this machine, whose tables are local.
std::string defaultServerName();
// "PROCESS ID" when the parameter is empty.
std::string defaultProcessId();

// Every failure of the dataset and its database, with the English texts of the dataset.
struct EDatabaseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A field value: none, a Boolean, a whole number, a floating-point number or a text. Dates travel
// as "CCYYMMDD" texts; date-times as days since 1899-12-30 with the time as fraction.
using Value = std::variant<std::monostate, bool, std::int64_t, double, std::string>;
inline bool isNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

// What a lock wait needs of the screen. The program installs its terminal's; tests a scripted one.
// Without a key function a wait never ends by a key; without a status function it is shown on
// standard error.
struct LockWaitUi {
  std::function<void(const std::string&)> status;  // shows (non-empty) or clears (empty) the text
  std::function<int(int ms)> key;  // waits up to ms for a key: 27 Esc, another code, -1 none
};
// Installs the presenter; gives back the previous one.
LockWaitUi setLockWaitUi(LockWaitUi ui);
const LockWaitUi& lockWaitUi();

// ASCII letters in upper case; the bytes of double-byte characters are never changed (names and
// expressions of the engine are ASCII).
std::string upperAscii(std::string s);

// printf-style formatting of the dataset's message texts.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace cb4
