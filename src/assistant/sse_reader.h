// A server-sent-events reader: takes the response in pieces of any size and
// hands over the data of every complete event, in order. Lines end in LF,
// CR or CRLF (also when the CR and the LF arrive in different pieces); an
// empty line ends an event; "data:" lines join with LF; comments and other
// fields are skipped. Only the unfinished line and event are kept, capped.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

class SseReader {
 public:
  explicit SseReader(size_t cap = 1u << 20) : cap_(cap) {}

  // Calls onEvent(std::string_view data) for every event the piece
  // completes. False once the unfinished line or event passes the cap (the
  // stream is then broken and the reader takes nothing more).
  template <class OnEvent>
  bool Feed(const char* data, size_t size, OnEvent&& onEvent);

  // True while part of an event or line has arrived without its end.
  bool MidEvent() const { return !line_.empty() || hasData_; }
  bool Overflowed() const { return overflow_; }

 private:
  // Handles one whole line; true when it ends an event with data.
  bool Line(std::string_view line);

  size_t cap_;
  std::string line_;  // the unfinished line
  std::string data_;  // the event's data so far, each line followed by LF
  bool hasData_ = false;
  bool skipLf_ = false;  // the last piece ended in CR
  bool overflow_ = false;
};

template <class OnEvent>
bool SseReader::Feed(const char* data, size_t size, OnEvent&& onEvent) {
  if (overflow_) return false;
  size_t i = 0;
  if (skipLf_ && size > 0) {
    if (data[0] == '\n') i = 1;
    skipLf_ = false;
  }
  while (i < size) {
    const char* start = data + i;
    const size_t left = size - i;
    const char* lf = static_cast<const char*>(std::memchr(start, '\n', left));
    const size_t scan = lf ? static_cast<size_t>(lf - start) : left;
    const char* cr = static_cast<const char*>(std::memchr(start, '\r', scan));
    const char* end = cr ? cr : lf;
    if (!end) {
      line_.append(start, left);
      if (line_.size() + data_.size() > cap_) overflow_ = true;
      return !overflow_;
    }
    const size_t len = static_cast<size_t>(end - start);
    bool dispatch;
    if (line_.empty()) {
      dispatch = Line(std::string_view(start, len));
    } else {
      line_.append(start, len);
      dispatch = Line(line_);
      line_.clear();
    }
    if (data_.size() > cap_) {
      overflow_ = true;
      return false;
    }
    if (dispatch) {
      onEvent(std::string_view(data_.data(), data_.size() - 1));  // without the last LF
      data_.clear();
      hasData_ = false;
    }
    i += len + 1;
    if (*end == '\r') {
      if (i < size) {
        if (data[i] == '\n') ++i;
      } else {
        skipLf_ = true;
      }
    }
  }
  return true;
}
