// The X11 clipboard and primary selection, done by the window itself rather
// than by SDL: SDL's read waits a second for a slow owner and then takes the
// clipboard with an empty text, losing what the person copied, and its copy
// refuses STRING. Here a read is a request answered later: the window goes on
// drawing, a silent owner is given up on after a while without anything
// being taken from it, and a large text (an incremental transfer) is read as
// far as its first line and then drained to its end, so its owner goes on.
// A hidden window of our own asks and answers, which SDL leaves alone.
#pragma once

#include <SDL_syswm.h>

#include <cstdint>
#include <string>

namespace kalvendo::hosts {

// What a paste found: a text, no owner, an owner without text, or no answer.
enum class PasteOutcome : int { kText, kNoOwner, kNoText, kNoAnswer };

class X11Selection {
 public:
  using Outcome = PasteOutcome;

  // Makes the hidden window on the display; false when that failed.
  bool Open(Display* display);
  // Destroys the hidden window (what we offered goes with it).
  void Close();
  bool IsOpen() const { return window_ != 0; }

  // Offers the text (UTF-8) as the CLIPBOARD, and as PRIMARY too when asked.
  // False when the server gave the selection to another.
  bool Offer(const std::string& utf8, bool primary_too, Time time);

  // Starts reading CLIPBOARD (or PRIMARY): false with the outcome at once
  // when nobody owns it, or with the text when we do.
  bool StartRead(bool primary, Time time, int64_t now_ms, Outcome& outcome, std::string& text);
  // True while a read waits for its text (the keys typed after it wait too).
  bool Reading() const { return state_ == State::kAsked || state_ == State::kIncremental; }
  // When a waiting read or a drain is given up on; -1 when nothing waits.
  int64_t DeadlineMs() const { return state_ == State::kIdle ? -1 : deadline_ms_; }
  // Gives up a read or a drain whose deadline passed; true (with kNoAnswer)
  // when a read was waiting.
  bool GiveUp(Outcome& outcome);

  // Handles an event of the display; true when it finished a read, with the
  // outcome and the text (its first line at least, UTF-8).
  bool HandleEvent(const XEvent& event, int64_t now_ms, Outcome& outcome, std::string& text);

 private:
  enum class State { kIdle, kAsked, kIncremental, kDraining };
  void Ask(Atom target);
  void Answer(const XSelectionRequestEvent& request);
  // Adds a piece of the text, as far as the first line needs.
  void Take(const unsigned char* data, unsigned long length, Atom type);
  bool TextEnough() const;
  Atom Intern(const char* name);

  Display* display_ = nullptr;
  Window window_ = 0;
  // Ours to give while we own the selections.
  std::string offered_;
  bool own_clipboard_ = false;
  bool own_primary_ = false;

  State state_ = State::kIdle;
  Atom selection_ = 0;
  Atom target_ = 0;
  Time time_ = CurrentTime;
  int64_t deadline_ms_ = -1;
  std::string text_;
};

}  // namespace kalvendo::hosts
