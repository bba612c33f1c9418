// The small modal boxes: the message box, the answer box (one text, masked text or number after a
// prompt) and the choice box. Each runs its own loop on the App's stack, so its parent is disabled
// while it is up and gets its input back when it closes.
//
// Every answer has a key: Enter takes the focused (at first the default) button, Esc cancels,
// the arrows and Tab move between the buttons, and Y / N / R / O / C answer Yes / No / Retry / OK /
// Cancel where such a button is present.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace term {

class App;

enum class Level { Info, Warning, Error, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
// The answers, numbered as the system's callers know them.
enum : int { kIdOk = 1, kIdCancel = 2, kIdRetry = 4, kIdYes = 6, kIdNo = 7 };

// text: code-page text, lines split at "\n"; defaultButton: index of the button Enter takes at
// first. Esc gives Cancel, or No where there is no Cancel, or OK where there is only OK.
int messageBox(App& app, std::string_view text, std::string_view title = {}, Level level = Level::Info,
               Buttons buttons = Buttons::Ok, int defaultButton = 0);

// The answer box. The input is as wide as buffer; it starts with buffer's text without trailing
// blanks. Enter (or OK) gives 1, Esc (or Cancel) gives 2; either way the typed text is copied back
// blank-filled to buffer's width. mask: the formatted edit with that mask and "_" places.
// upperCase: letters typed go in as capitals (plain input only).
// The answer and choice boxes show their keys (Enter, Esc) in the key bar.
int askText(App& app, std::string_view prompt, std::string& buffer, std::string_view title = {},
            std::string_view mask = {}, bool password = false, bool upperCase = false);
// A number of width characters with decimals: 1 with the value in number, 2 on Esc (number as
// typed all the same).
int askNumber(App& app, std::string_view prompt, double& number, int width, int decimals,
              std::string_view title = {});

// The choice box: one button per answer; the first character of an answer (or Enter on it) picks
// it. Returns the index chosen, -1 when cancelled (Esc).
int choose(App& app, const std::vector<std::string>& answers, std::string_view title = {});

}  // namespace term
