#include "Threshold.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <unordered_map>
#include <utility>

namespace zoven::tool {

namespace {

// Below this the pairs' order no longer matters to a threshold of four
// decimals, and grid cells would be too fine to index.
constexpr double kFinestDistance = 1e-12;

double SquaredDistance(const Target& a, const Target& b) {
  const double dr = a.red - b.red;
  const double dg = a.green - b.green;
  const double db = a.blue - b.blue;
  return dr * dr + dg * dg + db * db;
}

struct Cell {
  int64_t x, y, z;
  bool operator==(const Cell& o) const { return x == o.x && y == o.y && z == o.z; }
};
struct CellHash {
  std::size_t operator()(const Cell& c) const {
    uint64_t h = static_cast<uint64_t>(c.x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(c.y) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
    h ^= static_cast<uint64_t>(c.z) + 0x94D049BB133111EBull + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
  }
};

// The pair of indices, smaller first; pairs compare as (first, second).
using Pair = std::pair<std::size_t, std::size_t>;
Pair Ordered(std::size_t a, std::size_t b) { return a < b ? Pair{a, b} : Pair{b, a}; }

// Identical colours are the closest pairs there are; first in the list wins.
std::optional<Pair> FirstIdenticalPair(const std::vector<Target>& targets) {
  std::unordered_map<ColourKey, std::size_t, ColourKeyHash> seen;
  seen.reserve(targets.size());
  std::optional<Pair> best;
  for (std::size_t j = 0; j < targets.size(); ++j) {
    const Target& t = targets[j];
    const auto [at, added] = seen.emplace(KeyOf(t.red, t.green, t.blue), j);
    if (!added && (!best || Pair{at->second, j} < *best)) {
      best = Pair{at->second, j};
    }
  }
  return best;
}

// Randomised incremental closest pair on a grid whose cells are as wide as
// the closest distance so far: each cell then holds a few points, a new
// point is compared only with the 27 cells around it, and the grid is
// rebuilt when the distance shrinks, which happens O(log n) times expected.
Pair ClosestDistinctPair(const std::vector<Target>& targets) {
  std::vector<std::size_t> order(targets.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::mt19937_64 random(0x7A1C7A);  // Fixed: the same file gives the same run.
  std::shuffle(order.begin(), order.end(), random);

  Pair best = Ordered(order[0], order[1]);
  double best2 = SquaredDistance(targets[order[0]], targets[order[1]]);
  double width = 0.0;
  std::unordered_map<Cell, std::vector<std::size_t>, CellHash> grid;
  const auto cellOf = [&](const Target& t) {
    return Cell{static_cast<int64_t>(std::floor(t.red / width)),
                static_cast<int64_t>(std::floor(t.green / width)),
                static_cast<int64_t>(std::floor(t.blue / width))};
  };
  const auto rebuild = [&](std::size_t upTo) {
    width = std::sqrt(best2);
    grid.clear();
    for (std::size_t k = 0; k < upTo; ++k) {
      grid[cellOf(targets[order[k]])].push_back(order[k]);
    }
  };
  rebuild(2);
  for (std::size_t k = 2; k < order.size(); ++k) {
    if (width < kFinestDistance) {
      break;
    }
    const std::size_t p = order[k];
    const Cell c = cellOf(targets[p]);
    bool closer = false;
    for (int64_t dx = -1; dx <= 1; ++dx) {
      for (int64_t dy = -1; dy <= 1; ++dy) {
        for (int64_t dz = -1; dz <= 1; ++dz) {
          const auto found = grid.find(Cell{c.x + dx, c.y + dy, c.z + dz});
          if (found == grid.end()) {
            continue;
          }
          for (const std::size_t q : found->second) {
            const double d2 = SquaredDistance(targets[p], targets[q]);
            const Pair pair = Ordered(p, q);
            if (d2 < best2 || (d2 == best2 && pair < best)) {
              closer = closer || d2 < best2;
              best2 = d2;
              best = pair;
            }
          }
        }
      }
    }
    if (closer) {
      rebuild(k + 1);
    } else {
      grid[c].push_back(p);
    }
  }
  return best;
}

uint64_t BitsOf(double v) {
  const double normal = v + 0.0;
  uint64_t bits = 0;
  std::memcpy(&bits, &normal, sizeof bits);
  return bits;
}

}  // namespace

ColourKey KeyOf(double red, double green, double blue) {
  return ColourKey{BitsOf(red), BitsOf(green), BitsOf(blue)};
}

std::size_t ColourKeyHash::operator()(const ColourKey& k) const {
  return static_cast<std::size_t>(k.red * 0x9E3779B97F4A7C15ull ^ k.green * 0xC2B2AE3D27D4EB4Full ^
                                  k.blue * 0x165667B19E3779F9ull);
}

double ColourDistance(double r1, double g1, double b1, double r2, double g2, double b2) {
  const double dr = r1 - r2;
  const double dg = g1 - g2;
  const double db = b1 - b2;
  return std::sqrt((dr * dr + dg * dg + db * db) / 2);
}

std::optional<ClosestPair> FindClosestPair(const std::vector<Target>& targets) {
  if (targets.size() < 2) {
    return std::nullopt;
  }
  const std::optional<Pair> identical = FirstIdenticalPair(targets);
  const Pair pair = identical ? *identical : ClosestDistinctPair(targets);
  const Target& a = targets[pair.first];
  const Target& b = targets[pair.second];
  return ClosestPair{a.name, b.name, ColourDistance(a.red, a.green, a.blue, b.red, b.green, b.blue)};
}

ThresholdSuggestion SuggestThreshold(const std::vector<Target>& targets, double spread) {
  ThresholdSuggestion s;
  s.closest = FindClosestPair(targets);
  s.separation = s.closest ? s.closest->distance : 1.0;
  s.spread = std::isfinite(spread) && spread > 0.0 ? std::min(spread, 1.0) : 0.0;
  const double rejectRadius = s.separation / 2;
  s.crowded = s.spread >= rejectRadius;
  const double middle = 1.0 - (s.spread + rejectRadius) / 2;
  s.middle = std::clamp(std::round(middle * 10000.0) / 10000.0, 0.0, 1.0);
  // The farthest sample's confidence is 1 - spread and a match needs more
  // than the threshold: stay a step of the fourth decimal below it.
  const double lowestConfidence = 1.0 - s.spread;
  double ceiling = std::floor(lowestConfidence * 10000.0) / 10000.0;
  if (ceiling >= lowestConfidence) {
    ceiling -= 0.0001;
  }
  ceiling = std::max(ceiling, 0.0);
  s.capped = s.middle > ceiling;
  s.threshold = s.capped ? ceiling : s.middle;
  return s;
}

}  // namespace zoven::tool
