/*
 * Plays back a queue of keys, pauses and resizes, one step at a time as read() is called, with a
 * clock that moves only when read() uses up a pause.
 */
#include "platform/term/headless.h"

#include "platform/codepage/codepage.h"

namespace term {

void Headless::push(Key k) { script_.push_back(Item{Item::kKey, std::move(k)}); }

void Headless::type(std::string_view t) {
  for (std::size_t i = 0; i < t.size();) {
    std::size_t n = cp::charLen(t, i);
    push(chr(t.substr(i, n)));
    i += n;
  }
}

void Headless::pause(int ms) {
  Item it{Item::kPause, {}};
  it.ms = ms;
  script_.push_back(it);
}

void Headless::resizeTo(int cols, int rows) {
  Item it{Item::kResize, {}};
  it.cols = cols;
  it.rows = rows;
  script_.push_back(it);
}

void Headless::present(const Screen& s) {
  shown_ = s;
  ++presented_;
}

std::optional<Key> Headless::read(int timeoutMs) {
  while (!script_.empty()) {
    Item& it = script_.front();
    if (it.kind == Item::kPause) {
      // A shorter wait uses up part of the pause: read(30) against 100 ms moves the clock by 30,
      // leaves 70 and gives no key.
      if (timeoutMs >= 0 && timeoutMs < it.ms) {
        it.ms -= timeoutMs;
        now_ += timeoutMs;
        return std::nullopt;
      }
      now_ += it.ms;
      if (timeoutMs >= 0) timeoutMs -= it.ms;
      script_.pop_front();
      continue;
    }
    Key k = it.kind == Item::kKey ? it.key : key(KeyCode::Resize);
    // cols() and rows() keep the old size until the Resize key is read.
    if (it.kind == Item::kResize) cols_ = it.cols, rows_ = it.rows;
    script_.pop_front();
    return k;
  }
  closed_ = true;  // the script is over: the input has ended
  return std::nullopt;
}

}  // namespace term
