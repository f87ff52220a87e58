// The command-line tool's target-file parser on arbitrary bytes: a parsed
// file that keeps its own rules and survives a write and a read back, or one
// line saying what is wrong; never a crash or an exception.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "TargetFile.h"

using tincta_fuzz::SameBits;
using zoven::tool::ParseTargetFile;
using zoven::tool::TargetFile;
using zoven::tool::TargetFileResult;

namespace {

bool InUnitRange(double value) { return value >= 0.0 && value <= 1.0; }

void CheckValidFile(const TargetFile& file) {
  TINCTA_FUZZ_CHECK(InUnitRange(file.threshold));
  std::set<std::string> names;
  for (const auto& target : file.targets) {
    TINCTA_FUZZ_CHECK(zoven::tool::CheckTargetName(target.name).empty());
    TINCTA_FUZZ_CHECK(names.insert(target.name).second);
    TINCTA_FUZZ_CHECK(InUnitRange(target.red) && InUnitRange(target.green) &&
                      InUnitRange(target.blue));
    TINCTA_FUZZ_CHECK(!target.spread || InUnitRange(*target.spread));
  }
}

void CheckSameFile(const TargetFile& a, const TargetFile& b) {
  TINCTA_FUZZ_CHECK(SameBits(a.threshold, b.threshold));
  TINCTA_FUZZ_CHECK(a.targets.size() == b.targets.size());
  for (std::size_t i = 0; i < a.targets.size(); ++i) {
    TINCTA_FUZZ_CHECK(a.targets[i].name == b.targets[i].name);
    TINCTA_FUZZ_CHECK(SameBits(a.targets[i].red, b.targets[i].red));
    TINCTA_FUZZ_CHECK(SameBits(a.targets[i].green, b.targets[i].green));
    TINCTA_FUZZ_CHECK(SameBits(a.targets[i].blue, b.targets[i].blue));
    TINCTA_FUZZ_CHECK(a.targets[i].spread.has_value() == b.targets[i].spread.has_value());
    TINCTA_FUZZ_CHECK(!a.targets[i].spread || SameBits(*a.targets[i].spread, *b.targets[i].spread));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const TargetFileResult result = ParseTargetFile(bytes);
  if (!result.file) {
    // One clear line.
    TINCTA_FUZZ_CHECK(!result.error.empty());
    TINCTA_FUZZ_CHECK(result.error.find('\n') == std::string::npos);
    return 0;
  }
  TINCTA_FUZZ_CHECK(result.error.empty());
  CheckValidFile(*result.file);

  // What the tool writes back reads as the same file.
  const TargetFileResult again = ParseTargetFile(zoven::tool::SerializeTargetFile(*result.file));
  TINCTA_FUZZ_CHECK(again.file.has_value());
  CheckSameFile(*result.file, *again.file);
  return 0;
}
