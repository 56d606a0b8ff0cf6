// The decoder of a streamed chat answer: events from the response's pieces,
// each event's data read as JSON, its "reasoning_content" or else its
// "content" text turned from UTF-8 into GBK and added to the reasoning or
// the answer. The answer stops growing at its limit.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "assistant/sse_reader.h"

class ChatStreamDecoder {
 public:
  explicit ChatStreamDecoder(size_t answerLimit);
  ~ChatStreamDecoder();
  ChatStreamDecoder(const ChatStreamDecoder&) = delete;
  ChatStreamDecoder& operator=(const ChatStreamDecoder&) = delete;

  // Takes one piece of the response. False when the stream cannot go on
  // (the answer reached its limit, or an event passed the reader's cap).
  bool Feed(const char* data, size_t size);
  // Handles the data of one event (also used directly by tests).
  void HandleEvent(std::string_view data);

  const std::string& Answer() const { return answer_; }
  const std::string& Reasoning() const { return reasoning_; }
  bool Done() const { return done_; }        // "[DONE]" arrived
  bool Invalid() const { return invalid_; }  // an event was not valid JSON
  bool Cut() const { return cut_; }          // the answer reached its limit
  bool Broken() const { return reader_.Overflowed() || reader_.MidEvent(); }

 private:
  // Adds the text in GBK, cut on a character boundary at limit; true when cut.
  bool AppendGbk(std::string& to, std::string_view utf8, size_t limit);

  struct Json;
  std::unique_ptr<Json> json_;
  SseReader reader_;
  size_t answerLimit_;
  std::string answer_, reasoning_;
  bool done_ = false, invalid_ = false, cut_ = false;
};
