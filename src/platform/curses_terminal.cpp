// The terminal back end on ncursesw.
//
// Output: the TextScreen model is copied into stdscr on present() (only when it changed since the last
// copy), one line at a time, each cell as its Unicode glyph with the colour pair of its attribute;
// ncurses then sends the terminal only what differs. Colour pairs are made on first use.
//
// Input: ncurses decodes what terminfo describes (keypad mode), including the extended key names of the
// Ctrl and Alt variants (kHOM5, kEND5, kPRV5, kNXT5, ...). An Escape that ncurses leaves undecoded
// starts a sequence for decodeEscapeSequence(), fed with what follows within the escape delay. The key
// wait polls every 100 ms so a termination signal is seen promptly.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/cell_width.h"
#include "platform/cp437.h"
#include "platform/curses_terminal_type.h"
#include "platform/key_decoder.h"
#include "platform/terminal.h"
#include "platform/terminal_colours.h"
#include "platform/termination.h"

namespace platform {

namespace {

constexpr int kEscapeDelayMs = 25;
constexpr int kPollMs = 100;

// The program draws on the normal screen, as a DOS program does, so its last screen stays visible
// after it ends. newterm has already queued smcup (the switch to the alternate screen) in ncurses' own
// output buffer: a refresh sends it, rmcup follows through stdio, and both strings are then emptied in
// the loaded terminfo entry (the program's own copy), so neither endwin nor a resume after Ctrl-Z
// switches again. The next refresh repaints everything.
void stayOnNormalScreen() {
  char* enter = tigetstr("smcup");
  char* leave = tigetstr("rmcup");
  auto usable = [](char* s) { return s != nullptr && s != reinterpret_cast<char*>(-1) && s[0] != '\0'; };
  if (!usable(enter) || !usable(leave)) return;
  refresh();
  putp(leave);
  std::fflush(stdout);
  enter[0] = '\0';
  leave[0] = '\0';
  clearok(curscr, TRUE);
}

struct RawInput {
  int status;  // OK (a character) or KEY_CODE_YES (a function key)
  wint_t value;
};

class CursesTerminal : public Console {
 public:
  explicit CursesTerminal(SCREEN* terminal);
  ~CursesTerminal() override;

  KeyStroke readKeyStroke() override;
  void present() override;
  void sound(int hertz) override;
  void delay(int milliseconds) override;

 private:
  bool tooSmall() const;
  void showSizeMessage();
  // The screen model takes the window's size; answers whether that changed it.
  bool followWindowSize();
  wchar_t shownCharacter(char32_t ch) const;
  void paintLine(int line);
  int pairFor(int fg, int bg);
  attr_t attributesFor(uint8_t attr, short& pair);
  void learnExtendedKeys();
  bool nextRaw(int timeoutMs, RawInput& out);
  bool keyFromCode(int code, KeyStroke& out) const;
  bool keyFromEscape(KeyStroke& out);
  bool keyFromCharacter(wint_t ch, KeyStroke& out);

  SCREEN* terminal_;
  bool utf8_ = false;
  bool colours_ = false;
  bool brightColours_ = false;
  bool painted_ = false;
  bool showingSizeMessage_ = false;
  uint64_t paintedVersion_ = 0;
  std::map<int, short> pairs_;
  short nextPair_ = 1;
  std::map<int, std::pair<BaseKey, uint8_t>> extendedKeys_;  // ncurses code -> key and modifiers
  std::deque<RawInput> pushedBack_;
  std::vector<cchar_t> lineCells_;
};

CursesTerminal::CursesTerminal(SCREEN* terminal) : terminal_(terminal) {
  const char* codeset = nl_langinfo(CODESET);
  utf8_ = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  stayOnNormalScreen();
  raw();     // no flow control keys, no line editing
  cbreak();  // ... but Ctrl-C still interrupts (raw() then cbreak() keeps IXON off)
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(kEscapeDelayMs);
  curs_set(1);
  if (has_colors() && start_color() == OK) {
    // Every cell sets both colours itself; this also keeps endwin from blanking the last line, so the
    // menu bar stays visible after the program ends.
    use_default_colors();
    colours_ = true;
    brightColours_ = COLORS >= 16;
  }
  learnExtendedKeys();
  followWindowSize();
}

bool CursesTerminal::followWindowSize() {
  if (tooSmall() || (COLS == screen_.columns() && LINES == screen_.lines())) return false;
  screen_.resize(COLS, LINES);
  painted_ = false;
  return true;
}

CursesTerminal::~CursesTerminal() {
  present();
  endwin();
  std::fputs("\n", stdout);
  std::fflush(stdout);
  delscreen(terminal_);
}

bool CursesTerminal::tooSmall() const { return LINES < kMinLines || COLS < kMinColumns; }

// Shown in place of the screens while the window is too small, as it stands at every resize: the
// message is wrapped to the window's width, so it reads whole in any size.
void CursesTerminal::showSizeMessage() {
  attrset(A_NORMAL);
  erase();
  char message[200];
  std::snprintf(message, sizeof message,
                "dbfedit needs a terminal of at least %d x %d characters; this one is %d x %d. "
                "Please make the window larger.",
                kMinColumns, kMinLines, COLS, LINES);
  const int width = std::max(COLS, 1);
  const std::string text = message;
  int line = 0;
  for (size_t at = 0; at < text.size() && line < LINES; ++line) {
    size_t take = std::min(text.size() - at, static_cast<size_t>(width));
    if (at + take < text.size()) {  // break after the last blank that fits, when there is one
      const size_t blank = text.rfind(' ', at + take);
      if (blank != std::string::npos && blank > at) take = blank - at + 1;
    }
    mvaddnstr(line, 0, text.c_str() + at, static_cast<int>(take));
    at += take;
  }
  refresh();
  showingSizeMessage_ = true;
}

int CursesTerminal::pairFor(int fg, int bg) {
  int key = fg * 16 + bg;
  auto it = pairs_.find(key);
  if (it != pairs_.end()) return it->second;
  if (nextPair_ >= COLOR_PAIRS) return 0;
  short pair = nextPair_++;
  init_pair(pair, static_cast<short>(fg), static_cast<short>(bg));
  pairs_[key] = pair;
  return pair;
}

attr_t CursesTerminal::attributesFor(uint8_t attr, short& pair) {
  int fg = ansiColourFor(attr & 0x0F);
  int bg = ansiColourFor((attr >> 4) & 0x07);
  attr_t attrs = (attr & 0x80) ? A_BLINK : A_NORMAL;
  pair = 0;
  if (!colours_) {
    if (bg != 0) attrs |= A_REVERSE;
    if (fg >= 8) attrs |= A_BOLD;
    return attrs;
  }
  if (fg >= 8 && !brightColours_) {
    attrs |= A_BOLD;
    fg -= 8;
  }
  pair = static_cast<short>(pairFor(fg, bg));
  return attrs;
}

// One cell as the terminal can show it: the character itself in a UTF-8 locale (a character that takes
// two columns or none would push the line out of place: it shows as a replacement mark), else an ASCII
// stand-in.
wchar_t CursesTerminal::shownCharacter(char32_t ch) const {
  if (!utf8_) {
    std::optional<uint8_t> byte = cp437ByteOf(ch);
    return static_cast<wchar_t>(static_cast<unsigned char>(byte ? cp437ToAscii(*byte) : '?'));
  }
  if (ch < 32 || (ch >= 0x7F && ch < 0xA0)) return L'?';
  if (wcwidth(static_cast<wchar_t>(ch)) != 1) return static_cast<wchar_t>(0xFFFD);
  return static_cast<wchar_t>(ch);
}

void CursesTerminal::paintLine(int line) {
  const int columns = screen_.columns();
  lineCells_.resize(static_cast<size_t>(columns));
  size_t n = 0;  // cells of the array: a wide character takes one, and the terminal two columns
  for (int x = 1; x <= columns; ++x) {
    Cell c = screen_.cell(x, line);
    wchar_t text[2] = {shownCharacter(c.ch), 0};
    if (c.ch == kWideTail) {
      text[0] = L' ';  // a half whose character was written over
    } else if (isWide(c.ch)) {
      const bool whole = x < columns && screen_.cell(x + 1, line).ch == kWideTail;
      if (whole && utf8_ && wcwidth(static_cast<wchar_t>(c.ch)) == 2) {
        text[0] = static_cast<wchar_t>(c.ch);
        ++x;  // the terminal fills the tail's column itself
      } else if (!whole || utf8_) {
        text[0] = static_cast<wchar_t>(utf8_ ? 0xFFFD : '?');
      }
    }
    short pair;
    attr_t attrs = attributesFor(c.attr, pair);
    setcchar(&lineCells_[n++], text, attrs, pair, nullptr);
  }
  mvadd_wchnstr(line - 1, 0, lineCells_.data(), static_cast<int>(n));
}

void CursesTerminal::present() {
  if (tooSmall()) {
    if (!showingSizeMessage_) showSizeMessage();
    return;
  }
  if (showingSizeMessage_) {
    showingSizeMessage_ = false;
    painted_ = false;
    attrset(A_NORMAL);
    erase();
  }
  if (!painted_ || paintedVersion_ != screen_.version()) {
    for (int y = 1; y <= screen_.lines(); ++y) paintLine(y);
    painted_ = true;
    paintedVersion_ = screen_.version();
  }
  move(screen_.cursorScreenLine() - 1, screen_.cursorScreenColumn() - 1);
  refresh();
}

void CursesTerminal::sound(int) {
  ::beep();
}

void CursesTerminal::delay(int milliseconds) {
  refresh();
  napms(milliseconds);
}

void CursesTerminal::learnExtendedKeys() {
  static const std::pair<const char*, BaseKey> kNames[] = {
      {"kHOM", BaseKey::kHome}, {"kEND", BaseKey::kEnd},   {"kPRV", BaseKey::kPgUp},
      {"kNXT", BaseKey::kPgDn}, {"kUP", BaseKey::kUp},     {"kDN", BaseKey::kDown},
      {"kLFT", BaseKey::kLeft}, {"kRIT", BaseKey::kRight}, {"kIC", BaseKey::kIns},
      {"kDC", BaseKey::kDel},
  };
  for (const auto& [name, base] : kNames) {
    for (int suffix = 2; suffix <= 8; ++suffix) {
      std::string cap = std::string(name) + static_cast<char>('0' + suffix);
      char* seq = tigetstr(cap.c_str());
      if (seq == nullptr || seq == reinterpret_cast<char*>(-1)) continue;
      int code = key_defined(seq);
      if (code > 0) extendedKeys_[code] = {base, static_cast<uint8_t>((suffix - 1) & 7)};
    }
  }
}

bool CursesTerminal::keyFromCode(int code, KeyStroke& out) const {
  if (code >= KEY_F(1) && code <= KEY_F(63)) {
    int n = code - KEY_F(1);  // xterm: 12 keys per modifier set
    static constexpr uint8_t kMods[] = {0, kModShift, kModCtrl, kModCtrl | kModShift, kModAlt,
                                        kModAlt | kModShift};
    int key = n % 12;
    auto base = static_cast<BaseKey>(static_cast<int>(BaseKey::kF1) + key);
    return keyWithModifiers(base, kMods[n / 12], out);
  }
  auto ext = extendedKeys_.find(code);
  if (ext != extendedKeys_.end()) return keyWithModifiers(ext->second.first, ext->second.second, out);
  BaseKey base;
  uint8_t mods = 0;
  switch (code) {
    case KEY_HOME: case KEY_A1: base = BaseKey::kHome; break;
    case KEY_END: case KEY_C1: base = BaseKey::kEnd; break;
    case KEY_PPAGE: case KEY_A3: base = BaseKey::kPgUp; break;
    case KEY_NPAGE: case KEY_C3: base = BaseKey::kPgDn; break;
    case KEY_UP: case KEY_SR: base = BaseKey::kUp; break;
    case KEY_DOWN: case KEY_SF: base = BaseKey::kDown; break;
    case KEY_LEFT: case KEY_SLEFT: base = BaseKey::kLeft; break;
    case KEY_RIGHT: case KEY_SRIGHT: base = BaseKey::kRight; break;
    case KEY_IC: case KEY_SIC: base = BaseKey::kIns; break;
    case KEY_DC: case KEY_SDC: base = BaseKey::kDel; break;
    case KEY_SHOME: base = BaseKey::kHome; break;
    case KEY_SEND: base = BaseKey::kEnd; break;
    case KEY_SPREVIOUS: base = BaseKey::kPgUp; break;
    case KEY_SNEXT: base = BaseKey::kPgDn; break;
    case KEY_BTAB: base = BaseKey::kShiftTab; break;
    case KEY_BACKSPACE: out = key::kBackspace; return true;
    case KEY_ENTER: out = key::kEnter; return true;
    default: return false;
  }
  return keyWithModifiers(base, mods, out);
}

bool CursesTerminal::nextRaw(int timeoutMs, RawInput& out) {
  if (!pushedBack_.empty()) {
    out = pushedBack_.front();
    pushedBack_.pop_front();
    return true;
  }
  timeout(timeoutMs);
  wint_t value = 0;
  int status = get_wch(&value);
  if (status == ERR) return false;
  out = RawInput{status, value};
  return true;
}

bool CursesTerminal::keyFromEscape(KeyStroke& out) {
  std::string sequence(1, '\x1b');
  DecodeResult r = decodeEscapeSequence(sequence, false);
  while (r.status == DecodeStatus::kIncomplete) {
    RawInput next;
    if (!nextRaw(kEscapeDelayMs, next)) {
      r = decodeEscapeSequence(sequence, true);
    } else if (next.status != OK || next.value >= 128) {
      pushedBack_.push_front(next);  // belongs to no sequence: it is the next key
      r = decodeEscapeSequence(sequence, true);
    } else {
      sequence.push_back(static_cast<char>(next.value));
      r = decodeEscapeSequence(sequence, false);
    }
  }
  if (r.length == 0) r.length = 1;  // the Escape itself is always used up
  // Bytes after the decoded sequence are input of their own.
  for (size_t i = sequence.size(); i > r.length; --i)
    pushedBack_.push_front(RawInput{OK, static_cast<wint_t>(static_cast<unsigned char>(sequence[i - 1]))});
  if (r.status != DecodeStatus::kKey) return false;
  out = r.key;
  return true;
}

bool CursesTerminal::keyFromCharacter(wint_t ch, KeyStroke& out) {
  switch (ch) {
    case '\r': case '\n': out = key::kEnter; return true;
    case 8: case 127: out = key::kBackspace; return true;
    case 9: out = key::kTab; return true;
    default: break;
  }
  if (ch < 32) {
    out = keyForCharacter(static_cast<uint8_t>(ch));
    return true;
  }
  out = keyForUnicode(static_cast<char32_t>(ch));
  return true;
}

KeyStroke CursesTerminal::readKeyStroke() {
  for (;;) {
    checkTermination();
    present();
    RawInput in;
    if (!nextRaw(kPollMs, in)) continue;
    if (in.status == KEY_CODE_YES && in.value == KEY_RESIZE) {
      painted_ = false;  // repaint everything at the new size
      clearok(curscr, TRUE);
      if (tooSmall()) {
        showSizeMessage();  // again, with the size as it now is
        continue;
      }
      if (followWindowSize()) return key::kResize;
      continue;
    }
    if (tooSmall()) continue;  // keys are not taken while the message shows
    KeyStroke k;
    if (in.status == KEY_CODE_YES) {
      if (keyFromCode(static_cast<int>(in.value), k)) return k;
    } else if (in.value == 27) {
      if (keyFromEscape(k)) return k;
    } else if (keyFromCharacter(in.value, k)) {
      return k;
    }
  }
}

}  // namespace

std::unique_ptr<Console> openTerminal(std::string& why) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    why = "standard input and output must be a terminal";
    return nullptr;
  }
  // Only the character type follows the user's locale: numbers are always written the C way.
  std::setlocale(LC_CTYPE, "");
  if (!terminalTypePlacesCursor()) {
    const char* term = std::getenv("TERM");
    why = std::string("the terminal type \"") + (term != nullptr ? term : "") +
          "\" is unknown or cannot move the cursor (check TERM)";
    return nullptr;
  }
  installTerminationHandlers(STDIN_FILENO);
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    why = "the terminal type is unknown (check TERM)";
    return nullptr;
  }
  set_term(screen);
  return std::make_unique<CursesTerminal>(screen);
}

}  // namespace platform
