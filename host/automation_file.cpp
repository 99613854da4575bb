/*
 * Reads automation files of parameter envelopes from JSON into AutomationEnvelope lists, and
 * writes such lists back as JSON. Parsing runs nlohmann's SAX interface over a CountingIterator
 * whose shared LineTracker lets TreeBuilder stamp each value and key with its line. The finished
 * Node tree then goes to Checker, which validates shape, keys, times, values and curve names and
 * fills the envelopes. Every failure ends as one message, name:line: path: reason, or
 * name:line:column for a syntax error. ReadAutomationFile bounds the input size before parsing,
 * and FormatAutomation writes the same keys in a fixed order.
 */
#include "host/automation_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

// nlohmann's event interface gives no positions, so the parser reads through an iterator
// that counts lines as characters are consumed.
struct LineTracker {
  // Written by the iterators and only read by TreeBuilder; the begin and end iterators share this
  // one tracker.
  int newlines = 0;
  // Example: for a number 1 followed by a newline, the lookahead has consumed the newline, so
  // newlines is 1 and lastWasNewline is true, and Line() still gives 1.
  bool lastWasNewline = false;

  // The line of the last character consumed: the end of the token just reported, or the
  // single character a number looks ahead, which may be the newline after it.
  int Line() const { return 1 + newlines - (lastWasNewline ? 1 : 0); }
};

class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* at, LineTracker* tracker) : at_(at), tracker_(tracker) {}
  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    // The character being left is the one counted, so after each advance the tracker covers
    // everything consumed so far.
    tracker_->lastWasNewline = *at_ == '\n';
    if (tracker_->lastWasNewline) ++tracker_->newlines;
    ++at_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  // Only the position is compared, since both iterators point at the same tracker.
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_;
  LineTracker* tracker_;
};

// A parsed value with the lines it came from.
struct Node {
  enum class Kind { kNull, kBool, kNumber, kString, kObject, kArray };
  // kWhole for a non-negative integer, kNegative for a negative one, and kFraction for any number
  // nlohmann reads as floating point, such as 1.5 or 1e3.
  enum class Number { kWhole, kNegative, kFraction };
  Kind kind = Kind::kNull;
  int line = 0;          // where the value starts
  std::string key;       // for an object member
  int keyLine = 0;
  Number number = Number::kWhole;
  double value = 0;
  std::string text;      // a string's contents, a number as written
  std::vector<Node> children;  // members or elements
};

// Deep enough for any valid file; it bounds the recursion that frees the tree.
constexpr std::size_t kMaxDepth = 32;

class TreeBuilder {
 public:
  explicit TreeBuilder(const LineTracker* lines) : lines_(lines) {}

  // Add never returns null, so these always let the parse continue.
  bool null() { return Add(Node::Kind::kNull) != nullptr; }
  bool boolean(bool) { return Add(Node::Kind::kBool) != nullptr; }
  bool number_integer(Json::number_integer_t value) {
    return AddNumber(static_cast<double>(value), std::to_string(value),
                     value < 0 ? Node::Number::kNegative : Node::Number::kWhole);
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    return AddNumber(static_cast<double>(value), std::to_string(value), Node::Number::kWhole);
  }
  // For floating point the text is the number as written; integers get their text from
  // std::to_string.
  bool number_float(Json::number_float_t value, const Json::string_t& text) {
    return AddNumber(value, text, Node::Number::kFraction);
  }
  bool string(Json::string_t& value) {
    Add(Node::Kind::kString)->text = value;
    return true;
  }
  bool binary(Json::binary_t&) { return false; }  // text input never produces it
  bool start_object(std::size_t) { return Open(Node::Kind::kObject); }
  // The key's line is recorded now, since its value may start on a later line; both wait in key_
  // and keyLine_ until Add hands them to the new member.
  bool key(Json::string_t& key) {
    key_ = key;
    keyLine_ = lines_->Line();
    return true;
  }
  bool end_object() {
    // Each end closes the innermost container; open_ holds one pointer for each container still
    // open.
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) { return Open(Node::Kind::kArray); }
  bool end_array() {
    open_.pop_back();
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const Json::exception& fault) {
    // position is nlohmann's count of characters read, turned into line:column by LineAndColumn.
    errorPosition_ = position;
    errorText_ = fault.what();
    return false;
  }

  const Node& Root() const { return root_; }
  bool TooDeep() const { return tooDeep_; }
  int TooDeepLine() const { return tooDeepLine_; }
  std::size_t ErrorPosition() const { return errorPosition_; }
  const std::string& ErrorText() const { return errorText_; }

 private:
  Node* Add(Node::Kind kind) {
    // With nothing open, the value is the root itself.
    Node* node = &root_;
    if (!open_.empty()) {
      // Only the innermost open container grows, so the pointers to its ancestors stay valid.
      Node& parent = *open_.back();
      node = &parent.children.emplace_back();
      if (parent.kind == Node::Kind::kObject) {
        node->key = std::move(key_);
        node->keyLine = keyLine_;
      }
    }
    node->kind = kind;
    node->line = lines_->Line();
    return node;
  }
  bool AddNumber(double value, std::string text, Node::Number number) {
    Node* node = Add(Node::Kind::kNumber);
    node->value = value;
    node->text = std::move(text);
    node->number = number;
    return true;
  }
  bool Open(Node::Kind kind) {
    // At most kMaxDepth containers are open at once; returning false stops the parse, and the flag
    // makes ParseAutomation report the depth instead of a syntax error.
    if (open_.size() >= kMaxDepth) {
      tooDeep_ = true;
      tooDeepLine_ = lines_->Line();
      return false;
    }
    // The new container becomes the innermost one, so the values that follow land in it until its
    // end.
    open_.push_back(Add(kind));
    return true;
  }

  const LineTracker* lines_;
  Node root_;
  std::vector<Node*> open_;
  std::string key_;
  int keyLine_ = 0;
  bool tooDeep_ = false;
  int tooDeepLine_ = 0;
  std::size_t errorPosition_ = 0;
  std::string errorText_;
};

// nlohmann reports the count of characters read, the offending one last (the end of the
// input counts as one).
std::string LineAndColumn(std::string_view text, std::size_t position) {
  const std::size_t index = std::min(position == 0 ? 0 : position - 1, text.size());
  int line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < index; ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return std::to_string(line) + ":" + std::to_string(index - lineStart + 1);
}

// "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..." ->
// "syntax error ...": the position is given our own way.
std::string ParserReason(const std::string& what) {
  std::string reason = what;
  // Each step removes only a prefix it recognises, so a message of another shape passes through
  // unchanged.
  if (!reason.empty() && reason.front() == '[') {
    const std::size_t close = reason.find("] ");
    if (close != std::string::npos) reason.erase(0, close + 2);
  }
  if (reason.rfind("parse error", 0) == 0) {
    const std::size_t colon = reason.find(": ");
    if (colon != std::string::npos) reason.erase(0, colon + 2);
  }
  // The parser's "last read" text can run back over many tokens; its tail is what matters.
  constexpr std::size_t kShownRead = 40;
  const std::string label = "last read: '";
  const std::size_t from = reason.find(label);
  if (from != std::string::npos) {
    const std::size_t start = from + label.size();
    std::size_t end = reason.find("'; expected", start);
    // Without "; expected", the quoted text runs to a closing quote at the very end.
    if (end == std::string::npos && reason.size() > start && reason.back() == '\'') end = reason.size() - 1;
    if (end != std::string::npos && end - start > kShownRead) {
      // Keeps the last kShownRead characters: a 100-character read becomes ... followed by its
      // final 40.
      reason.replace(start, end - start - kShownRead, "...");
    }
  }
  return reason;
}

const char* KindName(const Node& node) {
  switch (node.kind) {
    case Node::Kind::kNull: return "null";
    case Node::Kind::kBool: return "true/false";
    case Node::Kind::kNumber: return "a number";
    case Node::Kind::kString: return "a string";
    case Node::Kind::kObject: return "an object";
    case Node::Kind::kArray: return "an array";
  }
  // Reached only when kind holds a value outside the enumeration.
  return "a value";
}

// Text from the file quoted as JSON writes it, so that a key or name holding a line break or
// another control character still gives a one-line message.
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\r') {
      quoted += "\\r";
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + '"';
}

struct CurveName {
  const char* name;
  std::int32_t code;
};
// Maps the names in a file to curve codes and back; Curve and FormatAutomation both use this
// table, so the two directions agree.
constexpr CurveName kCurves[] = {
    {"jump", MP_CURVE_JUMP},     {"linear", MP_CURVE_LINEAR}, {"square", MP_CURVE_SQUARE},
    {"inverse-square", MP_CURVE_INVSQUARE}, {"sine", MP_CURVE_SINE},
};

class Checker {
 public:
  Checker(const std::string& name, std::string* error) : name_(name), error_(error) {}

  // Builds name:line: path: reason, leaving out the path part when path is empty; error may be
  // null, and false is returned either way so callers can return Fail directly.
  bool Fail(int line, const std::string& path, const std::string& reason) {
    if (error_ != nullptr) {
      *error_ = name_ + ":" + std::to_string(line) + ": " + (path.empty() ? "" : path + ": ") + reason;
    }
    return false;
  }

  // Unknown and repeated keys first (a misspelt key explains a missing one), then missing
  // keys.
  bool CheckKeys(const Node& object, const std::string& path, std::initializer_list<const char*> keys) {
    // The allowed keys, comma-separated, for the unknown-key message.
    std::string expected;
    for (const char* key : keys) expected += std::string(expected.empty() ? "" : ", ") + key;
    for (std::size_t i = 0; i < object.children.size(); ++i) {
      const Node& member = object.children[i];
      bool known = false;
      for (const char* key : keys) known = known || member.key == key;
      if (!known) return Fail(member.keyLine, path, "unknown key " + Quoted(member.key) + " (" + expected + ")");
      // Each member is compared only with those before it, so a duplicate is reported at its
      // second occurrence.
      for (std::size_t j = 0; j < i; ++j) {
        if (object.children[j].key == member.key) {
          return Fail(member.keyLine, path, Quoted(member.key) + " given twice");
        }
      }
    }
    for (const char* key : keys) {
      // A missing key has no line of its own, so the object's line is used.
      if (Find(object, key) == nullptr) return Fail(object.line, path, "missing \"" + std::string(key) + "\"");
    }
    return true;
  }

  static const Node* Find(const Node& object, const char* key) {
    for (const Node& member : object.children) {
      if (member.key == key) return &member;
    }
    return nullptr;
  }

  bool Envelopes(const Node& root, std::vector<AutomationEnvelope>* out) {
    if (root.kind != Node::Kind::kObject) {
      return Fail(root.line, "", std::string("the automation must be an object with \"envelopes\", not ") +
                                     KindName(root));
    }
    if (!CheckKeys(root, "", {"envelopes"})) return false;
    // CheckKeys has proved the key present, so Find cannot return null here; the same holds for
    // each Find that follows a CheckKeys below.
    const Node& list = *Find(root, "envelopes");
    if (list.kind != Node::Kind::kArray) {
      return Fail(list.line, "envelopes", std::string("must be an array, not ") + KindName(list));
    }
    for (std::size_t i = 0; i < list.children.size(); ++i) {
      AutomationEnvelope envelope;
      if (!Envelope(list.children[i], "envelopes[" + std::to_string(i) + "]", &envelope)) return false;
      // On a failure out may already hold the earlier envelopes; ParseAutomation passes a local
      // list and discards it.
      out->push_back(std::move(envelope));
    }
    return true;
  }

 private:
  bool Envelope(const Node& node, const std::string& path, AutomationEnvelope* envelope) {
    if (node.kind != Node::Kind::kObject) {
      return Fail(node.line, path, std::string("an envelope must be an object, not ") + KindName(node));
    }
    if (!CheckKeys(node, path, {"param", "segments"})) return false;
    // The line of the envelope object's start.
    envelope->line = node.line;
    if (!Param(*Find(node, "param"), path + ".param", &envelope->param)) return false;
    const Node& segments = *Find(node, "segments");
    if (segments.kind != Node::Kind::kArray) {
      return Fail(segments.line, path + ".segments", std::string("must be an array, not ") + KindName(segments));
    }
    for (std::size_t i = 0; i < segments.children.size(); ++i) {
      EnvelopeSegment segment{};
      const std::string at = path + ".segments[" + std::to_string(i) + "]";
      if (!Segment(segments.children[i], at, &segment)) return false;
      envelope->segments.push_back(segment);
    }
    return true;
  }

  bool Param(const Node& node, const std::string& path, std::string* param) {
    if (node.kind == Node::Kind::kString) {
      if (node.text.empty()) return Fail(node.line, path, "empty parameter name");
      *param = node.text;
      return true;
    }
    if (node.kind == Node::Kind::kNumber) {
      // Slot indices are 32-bit.
      if (node.number != Node::Number::kWhole || node.value > 4294967295.0) {
        return Fail(node.line, path, "slot index " + node.text + " is not a whole number from 0 to 4294967295");
      }
      *param = node.text;
      return true;
    }
    return Fail(node.line, path, std::string("must be a parameter label or slot index, not ") + KindName(node));
  }

  bool Segment(const Node& node, const std::string& path, EnvelopeSegment* segment) {
    if (node.kind != Node::Kind::kObject) {
      return Fail(node.line, path, std::string("a segment must be an object, not ") + KindName(node));
    }
    if (!CheckKeys(node, path, {"start", "end", "from", "to", "curve"})) return false;
    const Node& start = *Find(node, "start");
    const Node& end = *Find(node, "end");
    // Fields are checked in this order, and only the first failure is reported.
    if (!Time(start, path + ".start", &segment->start) || !Time(end, path + ".end", &segment->end) ||
        !Value(*Find(node, "from"), path + ".from", &segment->startValue) ||
        !Value(*Find(node, "to"), path + ".to", &segment->endValue) ||
        !Curve(*Find(node, "curve"), path + ".curve", &segment->curve)) {
      return false;
    }
    // Compared as written: rounding to 100-ns units never reverses an order.
    if (end.value < start.value) return Fail(node.line, path, "end " + end.text + " is before start " + start.text);
    // No key in the file sets flags, so every parsed segment starts with 0.
    segment->flags = 0;
    return true;
  }

  bool Number(const Node& node, const std::string& path, const char* what) {
    // Refuses non-numbers and any number that is not finite.
    if (node.kind == Node::Kind::kNumber && std::isfinite(node.value)) return true;
    return Fail(node.line, path, std::string("must be ") + what + ", not " + KindName(node));
  }

  bool Time(const Node& node, const std::string& path, std::int64_t* time) {
    if (!Number(node, path, "a number of seconds")) return false;
    // Seconds to 100-ns units: 1.5 s gives 15000000, and llround rounds halves away from zero.
    const double units = node.value * 1e7;
    // 2^63 is exact in a double; llround is undefined outside the 64-bit range.
    if (!(units >= -9223372036854775808.0 && units < 9223372036854775808.0)) {
      return Fail(node.line, path, node.text + " s is beyond the range of 100-ns times");
    }
    *time = std::llround(units);
    return true;
  }

  bool Value(const Node& node, const std::string& path, float* value) {
    if (!Number(node, path, "a number")) return false;
    // Values within float range are kept, rounded to the nearest float; 1e39 is refused.
    if (std::fabs(node.value) > FLT_MAX) {
      return Fail(node.line, path, node.text + " is beyond the range of a parameter value");
    }
    *value = static_cast<float>(node.value);
    return true;
  }

  bool Curve(const Node& node, const std::string& path, std::int32_t* curve) {
    if (node.kind != Node::Kind::kString) {
      return Fail(node.line, path, std::string("must be a curve name, not ") + KindName(node));
    }
    std::string names;
    // names is built during the search, so on failure it lists every curve in table order.
    for (const CurveName& candidate : kCurves) {
      if (node.text == candidate.name) {
        *curve = candidate.code;
        return true;
      }
      names += std::string(names.empty() ? "" : ", ") + candidate.name;
    }
    return Fail(node.line, path, "unknown curve " + Quoted(node.text) + " (" + names + ")");
  }

  // A reference, so a Checker must not outlive the name it was given; ParseAutomation uses it only
  // as a temporary.
  const std::string& name_;
  std::string* error_;
};

}  // namespace

bool ParseAutomation(std::string_view text, const std::string& nameForMessages,
                     std::vector<AutomationEnvelope>* envelopes, std::string* error) {
  try {
    // The tracker outlives both iterators and the builder, which reach it through pointers.
    LineTracker lines;
    TreeBuilder builder(&lines);
    const bool parsed = Json::sax_parse(CountingIterator(text.data(), &lines),
                                        CountingIterator(text.data() + text.size(), &lines), &builder);
    if (!parsed) {
      if (error != nullptr) {
        *error = builder.TooDeep()
                     ? nameForMessages + ":" + std::to_string(builder.TooDeepLine()) +
                           ": nested deeper than " + std::to_string(kMaxDepth) + " levels"
                     : nameForMessages + ":" + LineAndColumn(text, builder.ErrorPosition()) + ": " +
                           ParserReason(builder.ErrorText());
      }
      return false;
    }
    std::vector<AutomationEnvelope> result;
    // Results go to a local list and reach envelopes only on success, so a failed parse leaves the
    // caller's list as it was.
    if (!Checker(nameForMessages, error).Envelopes(builder.Root(), &result)) return false;
    *envelopes = std::move(result);
    return true;
  } catch (const std::exception& fault) {
    // Exceptions such as a failed allocation end as a message instead of escaping.
    if (error != nullptr) *error = nameForMessages + ": " + fault.what();
    return false;
  }
}

bool ReadAutomationFile(const std::string& path, std::vector<AutomationEnvelope>* envelopes,
                        std::string* error) {
  // kMaxAutomationBytes >> 20 gives the limit in MiB for the message.
  auto tooLarge = [&] {
    if (error != nullptr) {
      *error = path + ": an automation file holds at most " + std::to_string(kMaxAutomationBytes >> 20) +
               " MiB (about 150 000 segments); thin its envelopes or split the render";
    }
    return false;
  };
  auto fail = [&](int number) {
    if (error != nullptr) *error = path + ": " + std::strerror(number);
    return false;
  };
  // Closes the descriptor on every return, including the ones inside the try block.
  struct Descriptor {
    int fd;
    ~Descriptor() {
      if (fd >= 0) ::close(fd);
    }
  } file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return fail(errno);
  struct stat status {};
  // Opening a directory for reading succeeds, so it is refused here with EISDIR; if fstat fails,
  // the zeroed status matches neither test and reading goes on.
  if (::fstat(file.fd, &status) == 0 && S_ISDIR(status.st_mode)) return fail(EISDIR);
  // A regular file that is too large is refused before any read; other inputs are checked as they
  // are read.
  if (S_ISREG(status.st_mode) && status.st_size > static_cast<off_t>(kMaxAutomationBytes)) return tooLarge();
  std::string text;
  try {
    char buffer[1 << 16];
    for (;;) {
      const ssize_t got = ::read(file.fd, buffer, sizeof buffer);
      // A read interrupted by a signal is retried.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return fail(errno);
      if (got == 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
      if (text.size() > kMaxAutomationBytes) return tooLarge();  // a pipe or a growing file
    }
  } catch (const std::exception& fault) {
    // Exceptions from appending to text, such as a failed allocation, end as a message naming the
    // path.
    if (error != nullptr) *error = path + ": " + fault.what();
    return false;
  }
  // The path is the name that every message carries.
  return ParseAutomation(text, path, envelopes, error);
}

// Written in the order a reader expects the fields.
using OrderedJson = nlohmann::ordered_json;

std::string FormatAutomation(const std::vector<AutomationEnvelope>& envelopes) {
  OrderedJson list = OrderedJson::array();
  for (const AutomationEnvelope& envelope : envelopes) {
    OrderedJson segments = OrderedJson::array();
    for (const EnvelopeSegment& segment : envelope.segments) {
      // A code with no name in kCurves is written as jump.
      const char* curve = "jump";
      for (const CurveName& candidate : kCurves) {
        if (candidate.code == segment.curve) curve = candidate.name;
      }
      // Seconds as the shortest double that reads back to the same 100-ns count.
      segments.push_back({{"start", static_cast<double>(segment.start) / 1e7},
                          {"end", static_cast<double>(segment.end) / 1e7},
                          {"from", segment.startValue},
                          {"to", segment.endValue},
                          {"curve", curve}});
    }
    list.push_back({{"param", envelope.param}, {"segments", std::move(segments)}});
  }
  // Two-space indentation and a final newline; ordered_json keeps the keys in insertion order.
  return OrderedJson{{"envelopes", std::move(list)}}.dump(2) + "\n";
}
