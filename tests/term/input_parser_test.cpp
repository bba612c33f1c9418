// The input parser: terminal bytes and their arrival times in, keys out.
#include "platform/term/input_parser.h"

#include <gtest/gtest.h>

#include <vector>

namespace term {
namespace {

// One piece of input: bytes that arrive at a time (ms). A case ends with a tick at its end time.
struct Piece {
  std::string bytes;
  int at;
};

// The table fills these fields by position, so their order is part of each row.
struct Case {
  const char* rule;
  std::vector<Piece> input;
  // With 0 no waiting time passes, so the keys of such a row must come from the bytes alone,
  // without the timeout.
  int end;  // the time of the last tick
  std::vector<Key> keys;
};

// A new parser for each case keeps bytes held at the end of one case from joining the next.
std::vector<Key> run(const Case& c) {
  InputParser p;
  std::vector<Key> out;
  for (const Piece& piece : c.input) {
    // No tick stands between two pieces, so the gap must be judged from the time given here: after
    // an Esc at 0, x at 20 makes Alt+x, while x at 30 leaves two keys.
    p.feed(piece.bytes, piece.at);
    while (auto k = p.next()) out.push_back(*k);
  }
  // Only this call lets time pass without new bytes: an Esc fed at 0 comes out at 25 and is still
  // held at 24.
  p.tick(c.end);
  while (auto k = p.next()) out.push_back(*k);
  return out;
}

// Comparing text makes a failure print key names; the comparison is as fine as keyName, plus the
// mouse position.
std::string show(const std::vector<Key>& ks) {
  std::string s;
  for (const Key& k : ks) {
    s += keyName(k);
    // Key positions count from 0, the terminal's from 1, column first: the SGR report 11;4 must
    // print as (3,10).
    if (k.code == KeyCode::Mouse) s += "(" + std::to_string(k.row) + "," + std::to_string(k.col) + ")";
    s += " ";
  }
  return s;
}

TEST(InputParser, TableOfByteSequences) {
  // A \x escape takes in every hex digit after it, so Esc before a letter a-f or a digit needs a
  // split literal. In the X10 row each byte carries an offset of 32 and positions start at 1,
  // hence 33 + 5 for column 5.
  const Case cases[] = {
      {"a lone Esc stands for itself once 25 ms have passed", {{"\x1b", 0}}, 25, {key(KeyCode::Esc)}},
      {"a lone Esc is held before 25 ms have passed", {{"\x1b", 0}}, 24, {}},
      {"Esc and a letter together are Alt + the letter", {{"\x1bx", 0}}, 100, {alt('x')}},
      {"Esc then a letter within 25 ms is Alt + the letter", {{"\x1b", 0}, {"x", 20}}, 100, {alt('x')}},
      {"Esc then a letter after 25 ms are two keys", {{"\x1b", 0}, {"x", 30}}, 100, {key(KeyCode::Esc), chr("x")}},
      {"Esc Esc is one Esc and then a held Esc", {{"\x1b\x1b", 0}}, 30, {key(KeyCode::Esc), key(KeyCode::Esc)}},
      {"a sequence split over two reads within 25 ms", {{"\x1b[", 0}, {"A", 10}}, 100, {key(KeyCode::Up)}},
      {"an unfinished Esc [ after 25 ms is Alt + [", {{"\x1b[", 0}}, 30, {alt('[')}},
      {"Enter from CR and from LF", {{"\r\n", 0}}, 0, {key(KeyCode::Enter), key(KeyCode::Enter)}},
      {"Tab and Shift+Tab", {{"\t\x1b[Z", 0}}, 0, {key(KeyCode::Tab), key(KeyCode::Tab, kShift)}},
      {"Backspace as DEL and as Ctrl+H", {{"\x7f\x08", 0}}, 0, {key(KeyCode::Backspace), key(KeyCode::Backspace)}},
      {"Ctrl+S, Ctrl+Q and Ctrl+W arrive as keys", {{"\x13\x11\x17", 0}}, 0, {ctrl('s'), ctrl('q'), ctrl('w')}},
      {"arrows in normal and application mode",
       {{"\x1b[A\x1b[B\x1bOC\x1bOD", 0}},
       0,
       {key(KeyCode::Up), key(KeyCode::Down), key(KeyCode::Right), key(KeyCode::Left)}},
      {"Home and End in their three forms",
       {{"\x1b[H\x1b[F\x1b[1~\x1b[4~\x1bOH\x1bOF", 0}},
       0,
       {key(KeyCode::Home), key(KeyCode::End), key(KeyCode::Home), key(KeyCode::End), key(KeyCode::Home),
        key(KeyCode::End)}},
      {"Ins, Del, PgUp, PgDn",
       {{"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", 0}},
       0,
       {key(KeyCode::Ins), key(KeyCode::Del), key(KeyCode::PgUp), key(KeyCode::PgDn)}},
      {"F1-F4 as SS3 and F5-F12 with tildes",
       {{"\x1bOP\x1bOS\x1b[15~\x1b[21~\x1b[24~", 0}},
       0,
       {fkey(1), fkey(4), fkey(5), fkey(10), fkey(12)}},
      {"function keys with Shift and Ctrl",
       {{"\x1b[1;2R\x1b[1;5P\x1b[15;2~\x1b[24;5~", 0}},
       0,
       {fkey(3, kShift), fkey(1, kCtrl), fkey(5, kShift), fkey(12, kCtrl)}},
      {"Linux console F1 and F5", {{"\x1b[[A\x1b[[E", 0}}, 0, {fkey(1), fkey(5)}},
      {"Linux console Shift+F1 and Shift+F8 (its F13 and F20)", {{"\x1b[25~\x1b[34~", 0}}, 0,
       {fkey(1, kShift), fkey(8, kShift)}},
      {"rxvt Ctrl and Shift function keys", {{"\x1b[11^\x1b[23$", 0}}, 0, {fkey(1, kCtrl), fkey(11, kShift)}},
      {"Ctrl+arrow", {{"\x1b[1;5C", 0}}, 0, {key(KeyCode::Right, kCtrl)}},
      {"Alt+letter is lower case whatever the Shift", {{"\x1bX", 0}}, 0, {alt('x')}},
      {"a UTF-8 character is one key", {{"\xe4\xb8\xad", 0}}, 0, {chr("\xe4\xb8\xad")}},
      {"a UTF-8 character split over reads", {{"\xe4", 0}, {"\xb8\xad", 5}}, 5, {chr("\xe4\xb8\xad")}},
      {"an SGR mouse press is a click; its release is dropped",
       {{"\x1b[<0;11;4M\x1b[<0;11;4m", 0}},
       0,
       {mouse(3, 10, 0)}},
      {"mouse motion and wheel are dropped", {{"\x1b[<35;1;1M\x1b[<64;1;1M", 0}}, 0, {}},
      {"an X10 mouse press", {{std::string("\x1b[M") + char(32) + char(33 + 5) + char(33 + 2), 0}}, 0, {mouse(2, 5, 0)}},
      {"an unknown sequence is dropped whole", {{"\x1b[99~x", 0}}, 0, {chr("x")}},
  };
  for (const Case& c : cases) {
    std::vector<Key> got = run(c);
    // EXPECT lets the later rows run after a failure. For dropped input both sides are the empty
    // string.
    EXPECT_EQ(show(got), show(c.keys)) << c.rule;
  }
}

TEST(InputParser, TellsHowLongToWaitForALoneEsc) {
  InputParser p;
  // -1 means that nothing is held, which keeps it apart from 0, "due now".
  EXPECT_EQ(p.msUntilRelease(0), -1);
  p.feed("\x1b", 100);
  // Held since 100 and due at 125, so 15 ms are left at 110. At 200 the difference would be
  // negative and the answer stops at 0.
  EXPECT_EQ(p.msUntilRelease(110), 15);
  EXPECT_EQ(p.msUntilRelease(200), 0);
  p.tick(125);
  // The wait is over as soon as the tick releases the Esc, even though next() has not fetched it
  // yet.
  EXPECT_EQ(p.msUntilRelease(125), -1);
  ASSERT_TRUE(p.next().has_value());
}

}  // namespace
}  // namespace term
