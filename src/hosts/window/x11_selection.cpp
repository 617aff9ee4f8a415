// Reading and offering the X11 selections; see x11_selection.hpp. The
// requests follow the inter-client conventions: the text is asked for as
// UTF8_STRING and, if the owner has none, as STRING (Latin-1); an INCR reply
// is taken piece by piece, each piece deleted to ask for the next, until the
// owner sends an empty one.
#include "hosts/window/x11_selection.hpp"

#include <X11/Xatom.h>

#include <algorithm>
#include <iterator>

#include "hosts/window/x11_calls.hpp"
#include "text/utf8.hpp"

namespace kalvendo::hosts {

namespace {

// How long an owner may take to answer, and between two pieces of a large text.
constexpr int64_t kAnswerMs = 2000;
constexpr int64_t kPieceMs = 5000;
// More than any first line a question takes.
constexpr size_t kEnoughBytes = 64 * 1024;
constexpr const char* kProperty = "KALVENDO_SELECTION";

std::string Latin1ToUtf8(const unsigned char* data, unsigned long length) {
  std::string utf8;
  for (unsigned long i = 0; i < length; ++i) AppendUtf8(utf8, data[i]);
  return utf8;
}

// Characters Latin-1 has no place for become '?'.
std::string Utf8ToLatin1(const std::string& utf8) {
  std::string latin1;
  for (const char32_t cp : DecodeUtf8(utf8)) latin1 += cp <= 0xFF ? static_cast<char>(cp) : '?';
  return latin1;
}

}  // namespace

Atom X11Selection::Intern(const char* name) { return xlib.InternAtom(display_, name, False); }

bool X11Selection::Open(Display* display) {
  display_ = display;
  window_ = xlib.CreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
  if (window_ == 0) return false;
  xlib.SelectInput(display, window_, PropertyChangeMask);
  return true;
}

void X11Selection::Close() {
  if (window_ != 0) xlib.DestroyWindow(display_, window_);
  window_ = 0;
  own_clipboard_ = own_primary_ = false;
  offered_.clear();
  state_ = State::kIdle;
}

bool X11Selection::Offer(const std::string& utf8, bool primary_too, Time time) {
  offered_ = utf8;
  const Atom clipboard = Intern("CLIPBOARD");
  xlib.SetSelectionOwner(display_, clipboard, window_, time);
  own_clipboard_ = xlib.GetSelectionOwner(display_, clipboard) == window_;
  if (primary_too) {
    xlib.SetSelectionOwner(display_, XA_PRIMARY, window_, time);
    own_primary_ = xlib.GetSelectionOwner(display_, XA_PRIMARY) == window_;
  }
  return own_clipboard_;
}

bool X11Selection::StartRead(bool primary, Time time, int64_t now_ms, Outcome& outcome,
                             std::string& text) {
  selection_ = primary ? XA_PRIMARY : Intern("CLIPBOARD");
  const Window owner = xlib.GetSelectionOwner(display_, selection_);
  if (owner == None) {
    outcome = Outcome::kNoOwner;
    return false;
  }
  if (owner == window_ && (primary ? own_primary_ : own_clipboard_)) {
    outcome = Outcome::kText;
    text = offered_;
    return false;
  }
  // A drain still running is left: its owner gets no more deletions.
  state_ = State::kAsked;
  text_.clear();
  time_ = time;
  deadline_ms_ = now_ms + kAnswerMs;
  Ask(Intern("UTF8_STRING"));
  return true;
}

void X11Selection::Ask(Atom target) {
  target_ = target;
  xlib.ConvertSelection(display_, selection_, target, Intern(kProperty), window_, time_);
  xlib.Flush(display_);
}

bool X11Selection::GiveUp(Outcome& outcome) {
  const bool was_reading = Reading();
  state_ = State::kIdle;
  outcome = Outcome::kNoAnswer;
  return was_reading;
}

bool X11Selection::TextEnough() const {
  return text_.size() >= kEnoughBytes || text_.find_first_of("\r\n") != std::string::npos;
}

void X11Selection::Take(const unsigned char* data, unsigned long length, Atom type) {
  if (TextEnough()) return;
  text_ += type == XA_STRING ? Latin1ToUtf8(data, length)
                             : std::string(reinterpret_cast<const char*>(data), length);
}

bool X11Selection::HandleEvent(const XEvent& event, int64_t now_ms, Outcome& outcome,
                               std::string& text) {
  if (window_ == 0 || event.xany.window != window_) return false;
  const Atom property = Intern(kProperty);
  // A property's value as far as the text still needs it: its type, the
  // bytes still behind what was read, and whether it could be read.
  const auto read_piece = [&](Atom& type, unsigned long& count, unsigned long& after) {
    const long want = TextEnough() ? 0 : static_cast<long>((kEnoughBytes - text_.size() + 3) / 4);
    int format = 0;
    unsigned char* data = nullptr;
    const bool read =
        xlib.GetWindowProperty(display_, window_, property, 0, want, False, AnyPropertyType, &type,
                               &format, &count, &after, &data) == Success;
    if (read && format == 8 && type != Intern("INCR")) Take(data, count, type);
    if (data != nullptr) xlib.Free(data);
    return read;
  };
  const auto finish = [&](Outcome how) {
    outcome = how;
    text = text_;
    xlib.Flush(display_);
    return true;
  };
  switch (event.type) {
    case SelectionRequest:
      Answer(event.xselectionrequest);
      return false;
    case SelectionClear:
      if (event.xselectionclear.selection == XA_PRIMARY) own_primary_ = false;
      if (event.xselectionclear.selection == Intern("CLIPBOARD")) own_clipboard_ = false;
      return false;
    case SelectionNotify: {
      const XSelectionEvent& notice = event.xselection;
      if (state_ != State::kAsked || notice.selection != selection_ || notice.target != target_ ||
          (notice.time != time_ && notice.time != CurrentTime)) {
        // A late answer to a read given up on.
        if (notice.property == property) xlib.DeleteProperty(display_, window_, property);
        return false;
      }
      if (notice.property == None) {
        if (target_ != XA_STRING) {
          Ask(XA_STRING);
          return false;
        }
        state_ = State::kIdle;
        return finish(Outcome::kNoText);
      }
      Atom type = None;
      unsigned long count = 0, after = 0;
      const bool read = read_piece(type, count, after);
      // Deleting the property tells the owner we have it, or asks for the
      // first piece of an incremental transfer.
      xlib.DeleteProperty(display_, window_, property);
      if (read && type == Intern("INCR")) {
        state_ = State::kIncremental;
        deadline_ms_ = now_ms + kPieceMs;
        xlib.Flush(display_);
        return false;
      }
      state_ = State::kIdle;
      return finish(read ? Outcome::kText : Outcome::kNoText);
    }
    case PropertyNotify: {
      const XPropertyEvent& notice = event.xproperty;
      if (notice.atom != property || notice.state != PropertyNewValue ||
          (state_ != State::kIncremental && state_ != State::kDraining)) {
        return false;
      }
      Atom type = None;
      unsigned long count = 0, after = 0;
      const bool read = read_piece(type, count, after);
      xlib.DeleteProperty(display_, window_, property);
      deadline_ms_ = now_ms + kPieceMs;
      const bool last = !read || (count == 0 && after == 0);
      const bool was_reading = state_ == State::kIncremental;
      if (last) {
        state_ = State::kIdle;
      } else if (TextEnough()) {
        // The first line is here; the rest is only taken to the end.
        state_ = State::kDraining;
      }
      if (was_reading && state_ != State::kIncremental) return finish(Outcome::kText);
      xlib.Flush(display_);
      return false;
    }
    default:
      return false;
  }
}

void X11Selection::Answer(const XSelectionRequestEvent& request) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = display_;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  reply.xselection.property = None;
  // Clients of the old conventions name no property: the target is used.
  const Atom property = request.property != None ? request.property : request.target;
  const bool own = request.selection == XA_PRIMARY
                       ? own_primary_
                       : request.selection == Intern("CLIPBOARD") && own_clipboard_;
  const Atom utf8_string = Intern("UTF8_STRING");
  const Atom targets[] = {Intern("TARGETS"), utf8_string, XA_STRING, Intern("TEXT"),
                          Intern("text/plain;charset=utf-8")};
  const bool list = own && request.target == targets[0];
  const bool text = own && std::find(std::begin(targets) + 1, std::end(targets), request.target) !=
                               std::end(targets);
  // The requestor may be gone by now: errors about it are no concern of ours.
  const unsigned long first = NextRequest(display_);
  ExpectErrors(first, first + (list || text ? 2 : 1));
  if (list) {
    xlib.ChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(targets), std::size(targets));
    reply.xselection.property = property;
  } else if (text) {
    const std::string data = request.target == XA_STRING ? Utf8ToLatin1(offered_) : offered_;
    // TEXT lets the owner choose the encoding.
    const Atom type = request.target == targets[3] ? utf8_string : request.target;
    xlib.ChangeProperty(display_, request.requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int>(data.size()));
    reply.xselection.property = property;
  }
  xlib.SendEvent(display_, request.requestor, False, NoEventMask, &reply);
  xlib.Flush(display_);
}

}  // namespace kalvendo::hosts
