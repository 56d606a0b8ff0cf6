#include "assistant/chat_stream.h"

#include <iconv.h>

#include <cerrno>
#include <rapidjson/reader.h>

#include "platform/gbk.h"

namespace {

// Keeps the first non-empty string value of each of the two keys, wherever
// it stands in the event's JSON.
struct TextPicker : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TextPicker> {
  enum class Key : uint8_t { kOther, kContent, kReasoning };
  Key key = Key::kOther;
  std::string content, reasoning;
  bool haveContent = false, haveReasoning = false;

  void Reset() {
    key = Key::kOther;
    content.clear();
    reasoning.clear();
    haveContent = haveReasoning = false;
  }
  bool Key(const char* s, rapidjson::SizeType n, bool) {
    const std::string_view k(s, n);
    key = k == "content" ? Key::kContent : k == "reasoning_content" ? Key::kReasoning : Key::kOther;
    return true;
  }
  bool String(const char* s, rapidjson::SizeType n, bool) {
    if (n > 0 && key == Key::kContent && !haveContent) {
      content.assign(s, n);
      haveContent = true;
    } else if (n > 0 && key == Key::kReasoning && !haveReasoning) {
      reasoning.assign(s, n);
      haveReasoning = true;
    }
    key = Key::kOther;
    return true;
  }
  bool Default() {
    key = Key::kOther;
    return true;
  }
};

}  // namespace

struct ChatStreamDecoder::Json {
  rapidjson::Reader reader;
  TextPicker picker;
  std::string text;  // the event's data, NUL-terminated for the reader
  iconv_t toGbk = reinterpret_cast<iconv_t>(-1);
};

ChatStreamDecoder::ChatStreamDecoder(size_t answerLimit) : json_(std::make_unique<Json>()), answerLimit_(answerLimit) {
  json_->toGbk = iconv_open("CP936", "UTF-8");
}

ChatStreamDecoder::~ChatStreamDecoder() {
  if (json_->toGbk != reinterpret_cast<iconv_t>(-1)) iconv_close(json_->toGbk);
}

bool ChatStreamDecoder::Feed(const char* data, size_t size) {
  if (cut_) return false;
  const bool ok = reader_.Feed(data, size, [this](std::string_view event) { HandleEvent(event); });
  return ok && !cut_;
}

void ChatStreamDecoder::HandleEvent(std::string_view data) {
  if (cut_) return;
  if (data == "[DONE]") {
    done_ = true;
    return;
  }
  Json& j = *json_;
  j.text.assign(data);
  j.picker.Reset();
  rapidjson::StringStream in(j.text.c_str());
  const rapidjson::ParseResult ok =
      j.reader.Parse<rapidjson::kParseValidateEncodingFlag>(in, j.picker);
  // An event with bytes after its JSON (an embedded NUL included) is broken too.
  if (!ok || in.Tell() != j.text.size()) {
    invalid_ = true;
    return;
  }
  // The reasoning is kept but shown nowhere: past the limit it only stops growing.
  if (j.picker.haveReasoning) AppendGbk(reasoning_, j.picker.reasoning, answerLimit_);
  else if (j.picker.haveContent) cut_ = AppendGbk(answer_, j.picker.content, answerLimit_);
}

bool ChatStreamDecoder::AppendGbk(std::string& to, std::string_view utf8, size_t limit) {
  const size_t before = to.size();
  bool ascii = true;
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) {
    to.append(utf8);
  } else if (json_->toGbk == reinterpret_cast<iconv_t>(-1)) {
    to.append(Utf8ToGbk(utf8));
  } else {
    // The reader has checked the UTF-8, so only characters without a GBK
    // form stop iconv; each becomes '?'.
    char* src = const_cast<char*>(utf8.data());
    size_t srcLeft = utf8.size();
    char buf[1024];
    while (srcLeft > 0) {
      char* dst = buf;
      size_t dstLeft = sizeof buf;
      const size_t r = iconv(json_->toGbk, &src, &srcLeft, &dst, &dstLeft);
      to.append(buf, static_cast<size_t>(dst - buf));
      if (r == static_cast<size_t>(-1) && errno != E2BIG) {
        size_t skip = 1;
        while (skip < srcLeft && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80) ++skip;
        src += skip;
        srcLeft -= skip;
        to.push_back('?');
      }
    }
    iconv(json_->toGbk, nullptr, nullptr, nullptr, nullptr);
  }
  if (to.size() <= limit) return false;
  to.resize(before + GbkCutLength(std::string_view(to).substr(before), limit - before));
  return true;
}
