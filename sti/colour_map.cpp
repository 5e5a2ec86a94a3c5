/*
 * Maps true-colour pixels to indices in a palette of up to 256 colours, builds a palette by median
 * cut, and measures how far a mapped picture strays from its source. Pixels below the opacity
 * threshold are holes throughout: they map to index 0, add nothing to a palette and are left out
 * of the error. Opaque pixels never get index 0, because the colour search starts at 1. Nothing is
 * kept between calls, so palette and indices travel through the caller.
 */
#include "sti/colour_map.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <unordered_map>

namespace sti {

namespace {

int Clamp8(int v) { return std::clamp(v, 0, 255); }

// The squared distance ranks colours as well as the true one and fits an int: for channels in 0 ..
// 255 it is at most 3 * 255 * 255 = 195075.
int Distance2(int r, int g, int b, const Rgb& c) {
  const int dr = r - c.r, dg = g - c.g, db = b - c.b;
  return dr * dr + dg * dg + db * db;
}

// The nearest of colours 1 .. count - 1, remembered per colour: pictures repeat their
// colours, and a photograph's are asked for again and again.
class NearestColour {
 public:
  // Holds the palette by reference and remembers answers, so the palette must outlive this object
  // and stay unchanged while it is in use.
  NearestColour(const std::array<Rgb, 256>& palette, int count) : palette_(palette), count_(count) {}

  std::uint8_t operator()(int r, int g, int b) {
    // The packing needs channels in 0 .. 255; a larger or negative one would spill into its
    // neighbours and fetch another colour's answer.
    const std::uint32_t key = static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
                              static_cast<std::uint32_t>(b);
    if (const auto it = known_.find(key); it != known_.end()) return it->second;
    int best = 1;
    int bestDistance = Distance2(r, g, b, palette_[1]);
    // An exact match ends the search, and on equal distances the lower index stays.
    for (int i = 2; i < count_ && bestDistance > 0; ++i) {
      const int d = Distance2(r, g, b, palette_[static_cast<std::size_t>(i)]);
      if (d < bestDistance) {
        best = i;
        bestDistance = d;
      }
    }
    known_.emplace(key, static_cast<std::uint8_t>(best));
    return static_cast<std::uint8_t>(best);
  }

 private:
  const std::array<Rgb, 256>& palette_;
  int count_;
  std::unordered_map<std::uint32_t, std::uint8_t> known_;
};

bool Opaque(const Rgba& p) { return p.a >= kOpaqueAlpha; }

}  // namespace

base::Result<std::vector<std::uint8_t>> MapToPalette(const TrueColourPicture& picture,
                                                     const std::array<Rgb, 256>& palette, int colourCount,
                                                     Dither dither) {
  // With index 0 left to holes, two entries are the fewest that give an opaque pixel a colour.
  if (colourCount < 2 || colourCount > 256) {
    return base::Status::Fail(base::ErrorKind::InvalidArgument, base::Reason::TooFewColours).With({colourCount});
  }
  // A negative size counts as zero, so such a picture is accepted only when it has no pixels.
  const std::size_t w = static_cast<std::size_t>(std::max(picture.width, 0));
  const std::size_t h = static_cast<std::size_t>(std::max(picture.height, 0));
  if (picture.pixels.size() != w * h) {
    return base::Status::Fail(base::ErrorKind::InvalidArgument, base::Reason::PixelsDoNotMatch);
  }
  NearestColour nearest(palette, colourCount);
  std::vector<std::uint8_t> out(w * h, 0);
  if (dither == Dither::None) {
    for (std::size_t i = 0; i < out.size(); ++i) {
      const Rgba& p = picture.pixels[i];
      if (Opaque(p)) out[i] = nearest(p.r, p.g, p.b);
    }
    return out;
  }
  // Errors carried to this row and the next, three channels per pixel, one pixel of margin
  // on each side so that the edges need no test.
  std::vector<int> here(3 * (w + 2), 0), next(3 * (w + 2), 0);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      const Rgba& p = picture.pixels[y * w + x];
      if (!Opaque(p)) continue;  // a hole neither takes nor passes on an error
      // Pixel x has its errors in cell x + 1. The weights arriving at one cell add up to at most
      // 16, so the error after division stays within 255 either way.
      int* e = &here[3 * (x + 1)];
      // Errors are kept in sixteenths.
      const int want[3] = {Clamp8(p.r + e[0] / 16), Clamp8(p.g + e[1] / 16), Clamp8(p.b + e[2] / 16)};
      const std::uint8_t index = nearest(want[0], want[1], want[2]);
      out[y * w + x] = index;
      const Rgb& got = palette[index];
      // Measured from the clamped colour, so an excess beyond 0 .. 255 is dropped instead of
      // building up along the row.
      const int err[3] = {want[0] - got.r, want[1] - got.g, want[2] - got.b};
      // The weights 7, 3, 5 and 1 hand on the whole error. Wanting 100 and getting 92 leaves 8:
      // the right neighbour receives 56 sixteenths, which alone raises it by 3, and the pixel
      // below 40, which raises it by 2.
      for (int c = 0; c < 3; ++c) {
        here[3 * (x + 2) + c] += 7 * err[c];
        next[3 * x + c] += 3 * err[c];
        next[3 * (x + 1) + c] += 5 * err[c];
        next[3 * (x + 2) + c] += 1 * err[c];
      }
    }
    // The errors gathered for the row below become current; the used row must be cleared, as the
    // loop only adds to it.
    std::swap(here, next);
    std::fill(next.begin(), next.end(), 0);
  }
  return out;
}

namespace {

// One box of the median cut: a range of the sorted colours, with their pixel counts.
struct Counted {
  Rgb colour;
  std::uint64_t count = 0;
};

// A half-open range of the colour list. The boxes never overlap and together cover the whole list.
struct Box {
  std::size_t begin = 0, end = 0;
  int longest = 0;  // the channel of the widest spread
  int spread = 0;
};

int Channel(const Rgb& c, int k) { return k == 0 ? c.r : k == 1 ? c.g : c.b; }

Box Measure(const std::vector<Counted>& colours, std::size_t begin, std::size_t end) {
  // Starting the spread at -1 lets a single colour record a spread of 0; on a tie the earlier
  // channel wins.
  Box box{begin, end, 0, -1};
  for (int k = 0; k < 3; ++k) {
    int lo = 255, hi = 0;
    for (std::size_t i = begin; i < end; ++i) {
      lo = std::min(lo, Channel(colours[i].colour, k));
      hi = std::max(hi, Channel(colours[i].colour, k));
    }
    if (hi - lo > box.spread) {
      box.spread = hi - lo;
      box.longest = k;
    }
  }
  return box;
}

// Weighted by pixel count and rounded to nearest: one pixel of 10 and two of 11 give (32 + 1) / 3
// = 11. The box must not be empty, or n would be zero.
Rgb Mean(const std::vector<Counted>& colours, const Box& box) {
  std::uint64_t sum[3] = {0, 0, 0}, n = 0;
  for (std::size_t i = box.begin; i < box.end; ++i) {
    for (int k = 0; k < 3; ++k) sum[k] += colours[i].count * static_cast<std::uint64_t>(Channel(colours[i].colour, k));
    n += colours[i].count;
  }
  const auto avg = [&](int k) { return static_cast<std::uint8_t>((sum[k] + n / 2) / n); };
  return Rgb{avg(0), avg(1), avg(2)};
}

}  // namespace

// Every pointer is dereferenced, so none may be null. A limit outside 1 .. 255 is brought into
// that range.
MadePalette QuantisePalette(const std::vector<const TrueColourPicture*>& pictures, int most) {
  const std::size_t kMade = static_cast<std::size_t>(std::clamp(most, 1, 255));
  std::unordered_map<std::uint32_t, std::uint64_t> counts;
  for (const TrueColourPicture* picture : pictures) {
    for (const Rgba& p : picture->pixels) {
      if (Opaque(p)) ++counts[static_cast<std::uint32_t>(p.r) << 16 | static_cast<std::uint32_t>(p.g) << 8 | p.b];
    }
  }
  std::vector<Counted> colours;
  colours.reserve(counts.size());
  for (const auto& [key, n] : counts) {
    colours.push_back(Counted{
        Rgb{static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 8), static_cast<std::uint8_t>(key)},
        n});
  }
  // A fixed order, so that the same pictures always make the same palette.
  std::sort(colours.begin(), colours.end(), [](const Counted& a, const Counted& b) {
    return std::tie(a.colour.r, a.colour.g, a.colour.b) < std::tie(b.colour.r, b.colour.g, b.colour.b);
  });

  MadePalette made;
  // Few enough colours are kept exactly; this also covers pictures without an opaque pixel, so no
  // empty box reaches Mean.
  if (colours.size() <= kMade) {
    for (const Counted& c : colours) made.colours[static_cast<std::size_t>(made.colourCount++)] = c.colour;
    return made;
  }
  std::vector<Box> boxes{Measure(colours, 0, colours.size())};
  while (boxes.size() < kMade) {
    // Split the box of the widest spread at the median of its pixels.
    const auto widest =
        std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.spread < b.spread; });
    if (widest->spread <= 0) break;
    // A copy, because the entry is overwritten with the left half before box.end is read for the
    // right one.
    const Box box = *widest;
    const int k = box.longest;
    // Only this box's own range is reordered, which keeps the other boxes' ranges valid.
    std::sort(colours.begin() + static_cast<std::ptrdiff_t>(box.begin),
              colours.begin() + static_cast<std::ptrdiff_t>(box.end),
              [k](const Counted& a, const Counted& b) { return Channel(a.colour, k) < Channel(b.colour, k); });
    std::uint64_t total = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) total += colours[i].count;
    std::uint64_t seen = 0;
    // Counts 3, 1, 4, 2 total 10: the cut passes 3 and 1, stops at 4 because 8 exceeds 5, and
    // leaves two colours on each side.
    std::size_t cut = box.begin;
    while (cut + 1 < box.end && seen + colours[cut].count <= total / 2) seen += colours[cut++].count;
    // Keeps a colour on both sides even when the first holds over half the pixels; a positive
    // spread guarantees at least two colours here.
    cut = std::clamp(cut, box.begin + 1, box.end - 1);
    *widest = Measure(colours, box.begin, cut);
    boxes.push_back(Measure(colours, cut, box.end));
  }
  for (const Box& box : boxes) made.colours[static_cast<std::size_t>(made.colourCount++)] = Mean(colours, box);
  return made;
}

// Averages the straight-line RGB distance over the opaque pixels that have an index: distances 5
// and 0 give 2.5. With no such pixel the result is 0.
double MeanColourError(const TrueColourPicture& picture, const std::vector<std::uint8_t>& indices,
                       const std::array<Rgb, 256>& palette) {
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < picture.pixels.size() && i < indices.size(); ++i) {
    const Rgba& p = picture.pixels[i];
    if (!Opaque(p)) continue;
    sum += std::sqrt(static_cast<double>(Distance2(p.r, p.g, p.b, palette[indices[i]])));
    ++n;
  }
  return n ? sum / static_cast<double>(n) : 0.0;
}

}  // namespace sti
