// The clipboard on the X display. Our own copy answers while one of our
// windows (SDL's for text, a background xclip for pictures) owns the
// selection, which one round trip to the X server tells, never a question
// to another program. A watcher thread on a connection of its own learns of
// every change of owner (XFixes) and asks the new owner for its targets, so
// the kinds are known before anyone asks. Pictures and file lists of other
// programs are read by xclip on worker threads.
#include <SDL2/SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/clipboard_copy.h"
#include "platform/gbk.h"
#include "platform/process.h"
#include "platform/threads.h"

// After the standard headers: Xlib defines macros (None, Bool, Status).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

// Another program that never answers holds a worker no longer than this.
constexpr int kAnswerMs = 3000;

struct Desktop {
  std::mutex lock;
  std::condition_variable answered;
  Display* query = nullptr;  // owner look-ups, under the lock
  Atom clipboard = 0;
  bool watching = false;
  bool displayGone = false;

  // What we put on the clipboard, while we own it.
  bool owned = false;
  uint64_t serial = 0;        // counts our sets
  bool helperStarting = false;  // xclip is taking the selection for us
  Window ownWindow = 0;       // the owner our last set made; 0 when not known
  ClipboardCopy own;

  // What the watcher learnt of another program's clipboard.
  uint64_t generation = 0;  // counts changes of owner
  bool targetsKnown = false;
  std::vector<std::string> targets;
};

Desktop& D() {
  static Desktop d;
  return d;
}

bool SdlVideoUp() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

bool Has(const std::vector<std::string>& targets, std::string_view t) {
  for (const auto& x : targets)
    if (x == t) return true;
  return false;
}

constexpr const char* kTextTargets[] = {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT",
                                        "text/plain"};

const char* TextTarget(const std::vector<std::string>& targets) {
  for (const char* t : kTextTargets)
    if (Has(targets, t)) return t;
  return nullptr;
}

uint32_t KindsOf(const std::vector<std::string>& targets) {
  uint32_t kinds = 0;
  if (Has(targets, "text/uri-list") || Has(targets, "x-special/gnome-copied-files"))
    kinds |= kClipboardFiles;
  else if (TextTarget(targets))
    kinds |= kClipboardText;
  if (Has(targets, "image/png")) kinds |= kClipboardImage;
  return kinds;
}

// Whether our copy still stands: one of our windows owns the selection.
bool OwnedWithLockHeld(Desktop& d) {
  if (!d.owned) return false;
  if (!d.query || d.displayGone || d.helperStarting || d.ownWindow == 0) return true;
  if (XGetSelectionOwner(d.query, d.clipboard) == d.ownWindow) return true;
  d.owned = false;
  d.own = {};
  return false;
}

// Notes which window took the selection for our set `serial`.
void RecordOwner(Desktop& d, uint64_t serial) {
  std::lock_guard g(d.lock);
  if (serial != d.serial) return;
  d.helperStarting = false;
  if (!d.query || d.displayGone) return;  // nothing to compare with: our copy stands
  d.ownWindow = XGetSelectionOwner(d.query, d.clipboard);
  if (d.ownWindow != 0) return;
  d.owned = false;
  d.own = {};
}

void Disown(Desktop& d, uint64_t serial) {
  std::lock_guard g(d.lock);
  if (serial != d.serial) return;
  d.owned = false;
  d.helperStarting = false;
  d.own = {};
}

// ---- the watcher ----

using Clock = std::chrono::steady_clock;

// The next event, waiting until the deadline (none: for ever). False on
// time-out, and when the server has gone (gone is then set): Xlib would end
// the process on a read from a closed connection.
// Written to end the watcher's wait (StopClipboardWatcher); -1 when none.
int g_watcherStop[2] = {-1, -1};

bool NextEvent(Display* x, XEvent* e, const Clock::time_point* deadline, bool* gone) {
  for (;;) {
    if (XPending(x) > 0) {
      XNextEvent(x, e);
      return true;
    }
    int wait = -1;
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      if (left <= 0) return false;
      wait = static_cast<int>(left);
    }
    pollfd fds[2] = {{ConnectionNumber(x), POLLIN, 0}, {g_watcherStop[0], POLLIN, 0}};
    const int r = ::poll(fds, g_watcherStop[0] >= 0 ? 2 : 1, wait);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) continue;  // the deadline check above ends the wait
    if (g_watcherStop[0] >= 0 && (fds[1].revents & POLLIN)) {
      *gone = true;  // asked to stop: the connection is closed behind us
      return false;
    }
    pollfd& p = fds[0];
    if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char c;
    if ((p.revents & (POLLHUP | POLLERR)) || ::recv(p.fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0) {
      *gone = true;
      return false;
    }
  }
}

struct Watcher {
  Display* x = nullptr;
  Window window = 0;
  Atom clipboard = 0, targetsAtom = 0, property = 0;
  int fixesEvent = -1;  // XFixes' first event number, -1 without the extension
  bool gone = false;

  bool IsOwnerChange(const XEvent& e) const {
    return fixesEvent >= 0 && e.type == fixesEvent + XFixesSelectionNotify;
  }

  // The owner's targets; false when the owner changed while we waited.
  bool AskTargets(std::vector<std::string>* targets) {
    XConvertSelection(x, clipboard, targetsAtom, property, window, CurrentTime);
    XFlush(x);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kAnswerMs);
    XEvent e;
    while (NextEvent(x, &e, &deadline, &gone)) {
      if (IsOwnerChange(e)) return false;
      if (e.type != SelectionNotify || e.xselection.requestor != window) continue;
      if (e.xselection.property == 0) return true;  // refused: nothing we can read
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(x, window, property, 0, 4096, True, AnyPropertyType, &type, &format, &count, &after,
                             &data) == Success &&
          data && format == 32 && (type == XA_ATOM || type == targetsAtom) && count > 0) {
        std::vector<char*> names(count, nullptr);
        if (XGetAtomNames(x, reinterpret_cast<Atom*>(data), static_cast<int>(count), names.data())) {
          for (char* name : names) {
            if (name) targets->emplace_back(name);
            XFree(name);
          }
        }
      }
      if (data) XFree(data);
      return true;
    }
    return true;  // no answer in time, or the display went
  }

  // Learns the targets of the clipboard as it is now; false when it changed
  // meanwhile and must be asked again.
  bool Learn(Desktop& d) {
    uint64_t generation;
    {
      std::lock_guard g(d.lock);
      generation = ++d.generation;
      d.targetsKnown = false;
    }
    std::vector<std::string> targets;
    bool settled = true;
    const Window owner = XGetSelectionOwner(x, clipboard);
    bool ours;
    {
      std::lock_guard g(d.lock);
      ours = d.owned && (d.helperStarting || owner == d.ownWindow);
    }
    if (owner != 0 && !ours) settled = AskTargets(&targets);
    std::lock_guard g(d.lock);
    if (generation == d.generation && settled) {
      d.targets = std::move(targets);
      d.targetsKnown = true;
    }
    d.answered.notify_all();
    return settled;
  }

  void Run(Desktop& d) {
    bool changed = true;  // the clipboard as it is at the start
    XEvent e;
    while (!gone) {
      if (changed) {
        changed = !Learn(d);
        continue;
      }
      if (!NextEvent(x, &e, nullptr, &gone)) continue;
      if (IsOwnerChange(e)) changed = true;
    }
    XCloseDisplay(x);
    std::lock_guard g(d.lock);
    d.watching = false;
    d.displayGone = true;
    d.answered.notify_all();
  }
};

// ---- xclip ----

bool XclipOut(const char* target, std::string* out) {
  return RunProcess("xclip", {"-selection", "clipboard", "-t", target, "-o"}, nullptr, out, kAnswerMs) == 0;
}

bool XclipIn(const char* target, const std::string& data) {
  // xclip takes the selection, then stays behind in the background to serve it.
  return RunProcess("xclip", {"-selection", "clipboard", "-t", target, "-i"}, &data, nullptr, kAnswerMs) == 0;
}

// Reads what another program holds, in the order text, picture, file list.
void ReadForeign(uint32_t wanted, const std::vector<std::string>& targets, ClipboardData* out) {
  *out = {};
  const uint32_t kinds = KindsOf(targets);
  if ((wanted & kClipboardText) && (kinds & kClipboardText)) {
    std::string utf8;
    if (!XclipOut(TextTarget(targets), &utf8)) return;
    out->kind = kClipboardText;
    out->text = Utf8ToGbk(utf8.substr(0, utf8.find('\0')));
  } else if ((wanted & kClipboardImage) && (kinds & kClipboardImage)) {
    if (!XclipOut("image/png", &out->png) || out->png.empty()) return;
    out->kind = kClipboardImage;
  } else if ((wanted & kClipboardFiles) && (kinds & kClipboardFiles)) {
    std::string list;
    // Without the file manager's marker the list counts as copied.
    out->dropEffect = kDropCopy;
    if (Has(targets, "x-special/gnome-copied-files") && XclipOut("x-special/gnome-copied-files", &list)) {
      if (list.compare(0, 3, "cut") == 0) out->dropEffect = kDropMove;
    } else if (!Has(targets, "text/uri-list") || !XclipOut("text/uri-list", &list)) {
      return;
    }
    out->files = ParseUriList(list);
    if (!out->files.empty()) out->kind = kClipboardFiles;
  }
}

}  // namespace

void StartClipboardWatcher() {
  Desktop& d = D();
  std::lock_guard g(d.lock);
  if (d.watching || d.query) return;
  d.query = XOpenDisplay(nullptr);
  Display* x = d.query ? XOpenDisplay(nullptr) : nullptr;
  if (!x) return;
  d.clipboard = XInternAtom(d.query, "CLIPBOARD", False);
  auto watcher = std::make_shared<Watcher>();
  watcher->x = x;
  watcher->clipboard = XInternAtom(x, "CLIPBOARD", False);
  watcher->targetsAtom = XInternAtom(x, "TARGETS", False);
  watcher->property = XInternAtom(x, "TESSALY_CLIPBOARD_TARGETS", False);
  watcher->window = XCreateWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
  int errorBase = 0;
  if (XFixesQueryExtension(x, &watcher->fixesEvent, &errorBase)) {
    XFixesSelectSelectionInput(x, watcher->window, watcher->clipboard,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
  } else {
    watcher->fixesEvent = -1;
  }
  XFlush(x);
  if (g_watcherStop[0] < 0 && ::pipe2(g_watcherStop, O_CLOEXEC) != 0) g_watcherStop[0] = g_watcherStop[1] = -1;
  d.watching = true;
  StartDetachedThread([watcher] { watcher->Run(D()); });
}

void StopClipboardWatcher() {
  Desktop& d = D();
  std::unique_lock g(d.lock);
  if (d.watching && g_watcherStop[1] >= 0) {
    const char stop = 1;
    if (::write(g_watcherStop[1], &stop, 1) == 1)
      d.answered.wait_for(g, std::chrono::seconds(2), [&d] { return !d.watching; });
  }
  if (d.query && !d.watching) {
    XCloseDisplay(d.query);
    d.query = nullptr;
  }
}

namespace clipboard_desktop {

uint32_t Kinds() {
  Desktop& d = D();
  std::lock_guard g(d.lock);
  if (OwnedWithLockHeld(d)) return d.own.Kinds();
  return d.targetsKnown ? KindsOf(d.targets) : 0;
}

bool Owned() {
  Desktop& d = D();
  std::lock_guard g(d.lock);
  return OwnedWithLockHeld(d);
}

bool Read(uint32_t wanted, ClipboardData* out) {
  Desktop& d = D();
  *out = {};
  {
    std::lock_guard g(d.lock);
    if (OwnedWithLockHeld(d)) return d.own.Read(wanted, out);
    if (d.targetsKnown && !(KindsOf(d.targets) & kClipboardText)) return false;
  }
  if (!(wanted & kClipboardText) || !SdlVideoUp()) return false;
  // SDL answers requests for our own clipboard while it waits for the owner.
  char* text = SDL_GetClipboardText();
  if (!text) return false;
  const std::string utf8(text);
  SDL_free(text);
  out->kind = kClipboardText;
  out->text = Utf8ToGbk(utf8);
  return true;
}

void ReadLater(uint32_t wanted, std::function<void(ClipboardData)> done) {
  StartDetachedThread([wanted, done = std::move(done)] {
    Desktop& d = D();
    ClipboardData data;
    std::vector<std::string> targets;
    {
      std::unique_lock l(d.lock);
      if (OwnedWithLockHeld(d)) {
        d.own.Read(wanted, &data);
        l.unlock();
        done(std::move(data));
        return;
      }
      // The watcher asks a new owner within kAnswerMs.
      d.answered.wait_for(l, std::chrono::milliseconds(2 * kAnswerMs),
                          [&d] { return d.targetsKnown || !d.watching; });
      if (d.targetsKnown) targets = d.targets;
    }
    ReadForeign(wanted, targets, &data);
    done(std::move(data));
  });
}

bool Set(ClipboardCopy copy) {
  Desktop& d = D();
  uint64_t serial;
  const bool viaSdl = copy.text && SdlVideoUp();
  const char* target = copy.text ? "UTF8_STRING" : "image/png";
  std::string bytes = copy.text ? GbkToUtf8(*copy.text) : copy.png.value_or(std::string());
  {
    std::lock_guard g(d.lock);
    serial = ++d.serial;
    d.owned = true;
    d.helperStarting = !viaSdl;
    d.ownWindow = 0;
    d.own = std::move(copy);
  }
  if (viaSdl) {
    if (SDL_SetClipboardText(bytes.c_str()) != 0) {
      Disown(d, serial);
      return false;
    }
    // A round trip on SDL's own connection: its new owner is on the server
    // before we look it up on ours.
    SDL_HasClipboardText();
    RecordOwner(d, serial);
    return true;
  }
  StartDetachedThread([target, bytes = std::move(bytes), serial] {
    Desktop& d = D();
    if (XclipIn(target, bytes))
      RecordOwner(d, serial);
    else
      Disown(d, serial);
  });
  return true;
}

}  // namespace clipboard_desktop
