/*
 * Turns a target file's bytes into a TargetFile, or into one error line naming the field at fault.
 * ParseTargetFile bounds the size and has JsonReader check the syntax; only after that does
 * CheckDocument walk the top-level object. CollectMembers gathers each object's keys, and Find
 * looks them up. CheckTarget validates one list entry at a time, and a name index shared across
 * the list keeps names unique. Every check stops at the first fault, and errors carry a path such
 * as targets[2].red.
 */
#include "TargetFileFormat.h"

#include <cstdint>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "DisplayText.h"
#include "StrictJson.h"

namespace zoven::detail {

namespace {

using Keys = TargetFileKeys;
using Members = std::vector<std::pair<std::string, JsonValue>>;

constexpr const char* kFileKeys[] = {Keys::kThreshold, Keys::kTargets};
// The spread comes last: it alone may be left out.
constexpr const char* kTargetKeys[] = {Keys::kName, Keys::kRed, Keys::kGreen, Keys::kBlue,
                                       Keys::kSpread};
// The first four entries of kTargetKeys are the required ones, so the "must be an object with"
// message lists name, red, green and blue but not spread; this holds only while spread stays last.
constexpr std::size_t kRequiredTargetKeys = 4;
constexpr const char* kComponentKeys[] = {Keys::kRed, Keys::kGreen, Keys::kBlue};

std::string Quoted(const char* key) { return std::string("\"") + key + "\""; }

// The first count keys, quoted, as a sentence lists them: "a", "b" and "c".
template <std::size_t N>
std::string KeyList(const char* const (&keys)[N], std::size_t count = N) {
  std::string list;
  for (std::size_t i = 0; i < count; ++i) {
    // For count 3 the separators are "", ", " and " and ", giving "a", "b" and "c"; for count 1
    // the result is just "a".
    list += (i == 0 ? "" : i + 1 == count ? " and " : ", ") + Quoted(keys[i]);
  }
  return list;
}

// A value as the file writes it, on one line and shortened, for an error line.
std::string Shown(std::string_view bytes, const JsonValue& value) {
  constexpr std::size_t kMaxShown = 40;
  std::string text;
  bool inString = false;
  bool escaped = false;
  bool space = false;
  // Copying stops once text passes kMaxShown, so at most 41 bytes are kept before the cut.
  // Whitespace outside strings collapses to one space, and none is put after an opening bracket or
  // brace.
  for (std::size_t i = value.begin; i < value.end && text.size() <= kMaxShown; ++i) {
    const char c = bytes[i];
    if (!inString && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
      space = true;
      continue;
    }
    if (space && !text.empty() && text.back() != '[' && text.back() != '{') {
      text += ' ';
    }
    space = false;
    text += c;
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    }
  }
  if (text.size() > kMaxShown) {
    // Never cut a UTF-8 sequence in two.
    std::size_t cut = kMaxShown;
    // text[cut] is the first byte dropped, so the loop moves back while it is a continuation byte
    // (10xxxxxx). If a two-byte character starts at 39, cut moves from 40 to 39 and the whole
    // character goes.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u) {
      --cut;
    }
    text = text.substr(0, cut) + "...";
  }
  return Printable(text);
}

// The members of the object at value, each key one of allowed and given
// once; else why not (the first offending key in file order).
template <std::size_t N>
std::string CollectMembers(JsonReader& parser, const JsonValue& value,
                           const char* const (&allowed)[N], const std::string& where,
                           Members& members) {
  std::string error;
  // Returning false ends the member walk, so error keeps the first offending key in file order.
  parser.ForEachMember(value, [&](std::string key, JsonValue member) {
    bool known = false;
    for (const char* name : allowed) {
      known = known || key == name;
    }
    if (!known) {
      error = where + "unknown key \"" + Printable(key) + "\" (expected " + KeyList(allowed) + ")";
      return false;
    }
    // The unknown-key test runs first, so members never holds more than N distinct keys and this
    // linear search stays short.
    for (const auto& seen : members) {
      if (seen.first == key) {
        error = where + "key \"" + Printable(key) + "\" given twice";
        return false;
      }
    }
    members.emplace_back(std::move(key), std::move(member));
    return true;
  });
  return error;
}

const JsonValue* Find(const Members& members, std::string_view key) {
  for (const auto& member : members) {
    if (member.first == key) {
      return &member.second;
    }
  }
  return nullptr;
}

// A number in [0, 1], or why value is not one.
std::string CheckUnitNumber(std::string_view bytes, const JsonValue& value, const std::string& what,
                            double& out) {
  // Both bounds are inclusive: 0 and 1 are accepted, while -0.1 or a string such as "1" is
  // rejected and shown as written.
  if (value.kind == JsonValue::Kind::kNumber && value.number >= 0.0 && value.number <= 1.0) {
    out = value.number;
    return {};
  }
  return what + " must be a number in [0, 1], got " + Shown(bytes, value);
}

using NameIndex = std::unordered_map<std::string, std::size_t>;

std::string CheckTarget(std::string_view bytes, JsonReader& parser, const JsonValue& entry,
                        std::size_t index, NameIndex& names, Target& out) {
  // For the third entry, where is "targets[2]", and field errors extend it, as in
  // "targets[2].red".
  const std::string where = std::string(Keys::kTargets) + "[" + std::to_string(index) + "]";
  if (entry.kind != JsonValue::Kind::kObject) {
    return where + " must be an object with " + KeyList(kTargetKeys, kRequiredTargetKeys) +
           ", got " + Shown(bytes, entry);
  }
  Members members;
  if (std::string why = CollectMembers(parser, entry, kTargetKeys, where + ": ", members);
      !why.empty()) {
    return why;
  }
  const std::string nameField = where + "." + Keys::kName;
  const JsonValue* name = Find(members, Keys::kName);
  if (name == nullptr) {
    return where + ": missing " + Quoted(Keys::kName);
  }
  if (name->kind != JsonValue::Kind::kString) {
    return nameField + " must be a string, got " + Shown(bytes, *name);
  }
  out.name = name->text;
  // The name's own form is checked before uniqueness, so an invalid name never enters the index.
  if (std::string why = CheckTargetName(out.name); !why.empty()) {
    return nameField + " " + why;
  }
  // emplace keeps the index of the first holder of a name. A repeat at entry 3 of a name from
  // entry 1 then reads: targets[3].name "x" is already used by targets[1].
  if (const auto [at, added] = names.emplace(out.name, index); !added) {
    return nameField + " \"" + Printable(out.name) + "\" is already used by " + Keys::kTargets +
           "[" + std::to_string(at->second) + "]";
  }
  // This array is parallel to kComponentKeys, so component c is written through components[c].
  double* const components[] = {&out.red, &out.green, &out.blue};
  for (std::size_t c = 0; c < std::size(kComponentKeys); ++c) {
    const JsonValue* value = Find(members, kComponentKeys[c]);
    if (value == nullptr) {
      return where + ": missing " + Quoted(kComponentKeys[c]);
    }
    if (std::string why =
            CheckUnitNumber(bytes, *value, where + "." + kComponentKeys[c], *components[c]);
        !why.empty()) {
      return why;
    }
  }
  // When spread is absent, out.spread is left as it was; CheckDocument passes a fresh Target, so
  // it stays empty.
  if (const JsonValue* spread = Find(members, Keys::kSpread); spread != nullptr) {
    double value = 0.0;
    if (std::string why = CheckUnitNumber(bytes, *spread, where + "." + Keys::kSpread, value);
        !why.empty()) {
      return why;
    }
    out.spread = value;
  }
  return {};
}

std::string CheckDocument(std::string_view bytes, JsonReader& parser, TargetFile& out) {
  // This is only meaningful once CheckSyntax has returned "", which ParseTargetFile ensures.
  const JsonValue document = parser.Document();
  if (document.kind != JsonValue::Kind::kObject) {
    return "the top level must be an object with " + KeyList(kFileKeys) + ", got " +
           Shown(bytes, document);
  }
  Members members;
  if (std::string why = CollectMembers(parser, document, kFileKeys, "", members); !why.empty()) {
    return why;
  }
  const JsonValue* threshold = Find(members, Keys::kThreshold);
  if (threshold == nullptr) {
    return "missing " + Quoted(Keys::kThreshold);
  }
  if (std::string why =
          CheckUnitNumber(bytes, *threshold, Quoted(Keys::kThreshold), out.threshold);
      !why.empty()) {
    return why;
  }
  const JsonValue* targets = Find(members, Keys::kTargets);
  if (targets == nullptr) {
    return "missing " + Quoted(Keys::kTargets);
  }
  if (targets->kind != JsonValue::Kind::kArray) {
    return Quoted(Keys::kTargets) + " must be a list, got " + Shown(bytes, *targets);
  }
  NameIndex names;
  // If an entry fails, out.targets keeps the entries accepted before it.
  out.targets.clear();
  std::string error;
  std::size_t index = 0;
  // index advances only when an entry is accepted, but the walk stops at the first failure, so it
  // always equals the entry's position in the list.
  parser.ForEachItem(*targets, [&](JsonValue entry) {
    Target target;
    error = CheckTarget(bytes, parser, entry, index, names, target);
    if (!error.empty()) {
      return false;
    }
    out.targets.push_back(std::move(target));
    ++index;
    return true;
  });
  return error;
}

}  // namespace

const Target* TargetFile::Find(std::string_view name) const {
  for (const Target& target : targets) {
    if (target.name == name) {
      return &target;
    }
  }
  return nullptr;
}

// Only the first target with the same name is replaced; on append the list grows by one and false
// is returned.
bool TargetFile::AddOrReplace(const Target& target) {
  for (Target& existing : targets) {
    if (existing.name == target.name) {
      existing = target;
      return true;
    }
  }
  targets.push_back(target);
  return false;
}

// CheckTarget uses this too, so names read from a file meet the same rules.
std::string CheckTargetName(std::string_view name) {
  if (name.empty()) {
    return "must not be empty";
  }
  // Names are printed raw in text and CSV lines, so each must show as what
  // it is: one line, no invisible characters that make two names look alike.
  if (std::string why = CheckDisplayText(name); !why.empty()) {
    return "\"" + Printable(name) + "\" " + why;
  }
  return {};
}

std::string ParseTargetFile(std::string_view bytes, TargetFile& out) {
  // The size is checked before any parsing, so the reader's work stays within the size limit.
  if (bytes.size() > kMaxTargetFileBytes) {
    return "larger than the limit of " + std::to_string(kMaxTargetFileBytes >> 20) + " MiB";
  }
  // The hint ends the nesting error, telling the reader that a target file needs only three
  // levels.
  JsonReader parser(bytes, kMaxTargetFileDepth, "a target file needs 3");
  if (std::string why = parser.CheckSyntax(); !why.empty()) {
    return why;
  }
  return CheckDocument(bytes, parser, out);
}

}  // namespace zoven::detail
