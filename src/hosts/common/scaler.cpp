// Sharp scaling by area shares, and reduction by area averages; see scaler.hpp.
#include "hosts/common/scaler.hpp"

#include <algorithm>

namespace kalvendo::hosts {

namespace {

// Blends two 4-byte pixels byte by byte; weight of a in 1/256.
uint32_t Blend(uint32_t a, uint32_t b, int weight) {
  // The two early returns leave weights 1 to 255 for the arithmetic below and give equal pixels
  // back unchanged.
  if (weight >= 256 || a == b) return a;
  // Weight 0 does occur: Taps rounds a share of 1 in 640 down to (256 + 320) / 640 = 0.
  if (weight <= 0) return b;
  const uint32_t wa = static_cast<uint32_t>(weight);
  const uint32_t wb = 256 - wa;
  // Bytes 0 and 2 are blended in one multiplication, each with 16 bits of room. The weights add up
  // to 256, so a byte reaches at most 255 * 256 + 128 = 65408 and cannot carry into its neighbour.
  // The added 0x80 rounds to nearest: 255 against 0 at weight 128 gives 128.
  const uint32_t even =
      (((a & 0x00FF00FFu) * wa + (b & 0x00FF00FFu) * wb + 0x00800080u) >> 8) & 0x00FF00FFu;
  // Bytes 1 and 3 are moved down into the same places, blended alike and moved back in the return.
  const uint32_t odd =
      ((((a >> 8) & 0x00FF00FFu) * wa + ((b >> 8) & 0x00FF00FFu) * wb + 0x00800080u) >> 8) &
      0x00FF00FFu;
  return even | (odd << 8);
}

}  // namespace

// Keeps the picture's proportions and centres it. For 640x400 in 1920x1080 the full width would
// need 1200 rows, too many, so the height is 1080, the width 1080 * 640 / 400 = 1728 and x is 96.
// The products are 64-bit so that large sizes do not overflow, and neither side falls below 1.
PictureRect FitPicture(int picture_width, int picture_height, int target_width, int target_height) {
  PictureRect rect;
  if (picture_width <= 0 || picture_height <= 0) return rect;
  target_width = std::max(1, target_width);
  target_height = std::max(1, target_height);
  // Widest first; when that is too tall, as high as the target allows.
  const int64_t by_width = static_cast<int64_t>(target_width) * picture_height / picture_width;
  if (by_width <= target_height) {
    rect.width = target_width;
    rect.height = static_cast<int>(std::max<int64_t>(1, by_width));
  } else {
    rect.height = target_height;
    rect.width = static_cast<int>(
        std::max<int64_t>(1, static_cast<int64_t>(target_height) * picture_width / picture_height));
  }
  rect.x = (target_width - rect.width) / 2;
  rect.y = (target_height - rect.height) / 2;
  return rect;
}

int WholeFactor(int picture_width, int picture_height, int target_width, int target_height) {
  if (picture_width <= 0 || picture_height <= 0) return 1;
  // The smaller of the two factors fits both ways: 640x400 in 1920x1080 gives min(3, 2) = 2. A
  // target smaller than the picture still gives 1, so the result may not fit.
  return std::max(1, std::min(target_width / picture_width, target_height / picture_height));
}

int OpeningFactor(int picture_width, int picture_height, int work_width, int work_height) {
  // Counts 85 percent of each side of the work area: 1920x1080 becomes 1632x918, where 640x400
  // opens at factor 2.
  return WholeFactor(picture_width, picture_height, work_width * 85 / 100, work_height * 85 / 100);
}

// For each target pixel, finds the picture pixel it starts in and that pixel's share of it in
// 1/256; the rest belongs to the next one. Positions are counted in 1/target_size of a picture
// pixel to stay whole numbers. With 2 pixels on 3, the target pixels span 0-2, 2-4 and 4-6 with
// the border at 3, so the taps are {0, 256}, {0, 128} and {1, 256}.
std::vector<Scaler::Tap> Scaler::Taps(int picture_size, int target_size) {
  std::vector<Tap> taps(static_cast<size_t>(std::max(0, target_size)));
  for (int t = 0; t < target_size; ++t) {
    const int64_t begin = static_cast<int64_t>(t) * picture_size;  // in 1/target_size
    const int64_t end = begin + picture_size;
    int index = static_cast<int>(begin / target_size);
    int weight = 256;
    if (target_size < picture_size) {
      // Smaller than the picture: DrawReduced's covers serve instead.
      index = static_cast<int>((begin + end) / 2 / target_size);
    } else if (end > static_cast<int64_t>(index + 1) * target_size) {
      const int64_t first_share = static_cast<int64_t>(index + 1) * target_size - begin;
      weight = static_cast<int>((first_share * 256 + picture_size / 2) / picture_size);
    }
    index = std::min(index, picture_size - 1);
    // A weight below 256 makes the drawing code read index + 1, so the last picture pixel, which
    // has none after it, must carry 256.
    if (index == picture_size - 1) weight = 256;
    taps[static_cast<size_t>(t)] = {index, weight};
  }
  return taps;
}

// Must run before drawing, as it builds the tables for this picture size and rectangle. Calling it
// again with the same values costs little and leaves the kept areas in place.
void Scaler::Prepare(int picture_width, int picture_height, PictureRect rect) {
  if (picture_width == picture_width_ && picture_height == picture_height_ && rect.x == rect_.x &&
      rect.y == rect_.y && rect.width == rect_.width && rect.height == rect_.height) {
    return;
  }
  picture_width_ = picture_width;
  picture_height_ = picture_height;
  rect_ = rect;
  // Kept pixels were drawn for the old rectangle. An empty pixel list marks a slot as unused, and
  // FindKept passes over it.
  for (KeptArea& kept : kept_) kept.pixels.clear();
  columns_ = Taps(picture_width, rect.width);
  rows_ = Taps(picture_height, rect.height);
  // One side being smaller is enough: both sides then go through covers, which also hold for a
  // side that grows.
  reduced_ = rect.width < picture_width || rect.height < picture_height;
  column_covers_.clear();
  row_covers_.clear();
  column_weights_.clear();
  row_weights_.clear();
  if (reduced_) {
    Covers(picture_width, rect.width, column_covers_, column_weights_);
    Covers(picture_height, rect.height, row_covers_, row_weights_);
  }
}

// Lists the picture pixels under each target pixel, with the length of each overlap as its weight.
// With 3 pixels on 2, the first target pixel takes weights 2 and 1 and the second 1 and 2. The
// weights of one cover add up to picture_size, which DrawReduced relies on. They go into one
// shared list, and the cover stores where its own begin.
void Scaler::Covers(int picture_size, int target_size, std::vector<Cover>& covers,
                    std::vector<int>& weights) {
  for (int t = 0; t < target_size; ++t) {
    // The target pixel's span over the picture, in 1/target_size.
    const int64_t begin = static_cast<int64_t>(t) * picture_size;
    const int64_t end = begin + picture_size;
    Cover cover{static_cast<int>(begin / target_size), 0, weights.size()};
    for (int64_t s = cover.first; s * target_size < end && s < picture_size; ++s) {
      const int64_t from = std::max(begin, s * target_size);
      const int64_t to = std::min(end, (s + 1) * target_size);
      weights.push_back(static_cast<int>(to - from));
      ++cover.count;
    }
    covers.push_back(cover);
  }
}

Span Scaler::Reach(const std::vector<Tap>& taps, int first, int last) {
  // Taps run left to right over the picture, so both ends are found by
  // halving: a blink's few rows need not walk the screen's height.
  const auto begin = std::partition_point(taps.begin(), taps.end(), [first](const Tap& tap) {
    // The last picture pixel a tap reads is index + 1 when it blends, so a tap starting just
    // before `first` still counts if it reaches into it.
    return tap.index + (tap.weight < 256 ? 1 : 0) < first;
  });
  const auto end =
      std::partition_point(begin, taps.end(), [last](const Tap& tap) { return tap.index <= last; });
  const int t = static_cast<int>(begin - taps.begin());
  // When no tap qualifies, the end equals the beginning and the span comes out with last < first,
  // which DrawArea takes as nothing to draw.
  return {t, static_cast<int>(end - taps.begin()) - 1};
}

Span Scaler::Reach(const std::vector<Cover>& covers, int first, int last) {
  Span reach;
  for (size_t t = 0; t < covers.size(); ++t) {
    // Skips covers that end before `first` or begin after `last`; a cover's last pixel is first +
    // count - 1.
    if (covers[t].first > last || covers[t].first + covers[t].count - 1 < first) continue;
    if (reach.last < reach.first) reach.first = static_cast<int>(t);
    reach.last = static_cast<int>(t);
  }
  return reach;
}

bool Scaler::OneColour(const uint8_t* picture, const Cover& rows, const Cover& columns) const {
  const uint8_t first =
      picture[static_cast<size_t>(rows.first) * picture_width_ + columns.first] & 15;
  for (int i = 0; i < rows.count; ++i) {
    const uint8_t* row =
        picture + static_cast<size_t>(rows.first + i) * picture_width_ + columns.first;
    for (int j = 0; j < columns.count; ++j) {
      // Just the low four bits choose a colour, so pixels that differ above them still count as
      // one.
      if ((row[j] & 15) != first) return false;
    }
  }
  return true;
}

void Scaler::DrawReduced(const uint8_t* picture, const std::array<uint32_t, 16>& colours,
                         uint32_t* target, size_t pitch_px, Span rows, Span columns) const {
  // Each pixel's weights multiply to shares of this whole.
  const uint64_t whole = static_cast<uint64_t>(picture_width_) * picture_height_;
  for (int t = rows.first; t <= rows.last; ++t) {
    const Cover& row_cover = row_covers_[static_cast<size_t>(t)];
    uint32_t* out = target + static_cast<size_t>(rect_.y + t) * pitch_px + rect_.x;
    for (int x = columns.first; x <= columns.last; ++x) {
      const Cover& column_cover = column_covers_[static_cast<size_t>(x)];
      // Most pixels cover one colour only, whose average is that colour.
      if (OneColour(picture, row_cover, column_cover)) {
        out[x] = colours[picture[static_cast<size_t>(row_cover.first) * picture_width_ +
                                 column_cover.first] &
                         15];
        continue;
      }
      // The row weights add up to the picture's height and the column weights to its width, so
      // their products add up to `whole`. Reducing 3x3 to 2x2, the corner pixel has 2 * 2 = 4
      // shares of 9. The sums are 64-bit because a byte's total can reach 255 times `whole`.
      uint64_t sums[4] = {0, 0, 0, 0};
      for (int i = 0; i < row_cover.count; ++i) {
        const uint8_t* row = picture + static_cast<size_t>(row_cover.first + i) * picture_width_ +
                             column_cover.first;
        const uint64_t row_weight = static_cast<uint64_t>(row_weights_[row_cover.weights + i]);
        for (int j = 0; j < column_cover.count; ++j) {
          const uint64_t weight = row_weight * column_weights_[column_cover.weights + j];
          const uint32_t colour = colours[row[j] & 15];
          for (int b = 0; b < 4; ++b) sums[b] += ((colour >> (8 * b)) & 0xFFu) * weight;
        }
      }
      uint32_t pixel = 0;
      for (int b = 0; b < 4; ++b) {
        // Adding half of `whole` rounds to nearest, and the result stays within 255, so the bytes
        // do not run into one another.
        pixel |= static_cast<uint32_t>((sums[b] + whole / 2) / whole) << (8 * b);
      }
      out[x] = pixel;
    }
  }
}

RowSpan Scaler::DrawRows(const uint8_t* picture, const std::array<uint32_t, 16>& colours,
                         uint32_t* target, size_t pitch_px, int first, int last) {
  return DrawArea(picture, colours, target, pitch_px, {first, last}, {0, picture_width_ - 1}).rows;
}

TargetArea Scaler::DrawArea(const uint8_t* picture, const std::array<uint32_t, 16>& colours,
                            uint32_t* target, size_t pitch_px, Span rows, Span columns) {
  TargetArea area;
  // Without tables, before Prepare or with an empty rectangle, nothing is drawn and the empty area
  // goes back.
  if (rows_.empty() || columns_.empty()) return area;
  // Clipped before anything else, as the spans are used below as indices into the picture and as
  // the key of a kept area.
  rows = {std::max(rows.first, 0), std::min(rows.last, picture_height_ - 1)};
  columns = {std::max(columns.first, 0), std::min(columns.last, picture_width_ - 1)};
  if (rows.first > rows.last || columns.first > columns.last) return area;
  // The target rows and columns (from the rectangle's corner) to draw.
  const Span down =
      reduced_ ? Reach(row_covers_, rows.first, rows.last) : Reach(rows_, rows.first, rows.last);
  const Span across = reduced_ ? Reach(column_covers_, columns.first, columns.last)
                               : Reach(columns_, columns.first, columns.last);
  if (down.last < down.first || across.last < across.first) return area;
  // The returned area is in target coordinates and can be wider than the picture area scaled,
  // since edge pixels blended with a neighbour are redrawn too.
  area.rows = {rect_.y + down.first, rect_.y + down.last};
  area.columns = {rect_.x + across.first, rect_.x + across.last};
  if (reduced_) {
    DrawReduced(picture, colours, target, pitch_px, down, across);
    return area;
  }
  // A target pixel takes from its picture pixel and the next one.
  const Span source_rows{std::max(rows.first - 1, 0), std::min(rows.last + 1, picture_height_ - 1)};
  // The source is one pixel wider on each side than what was asked for, because edge pixels blend
  // with those neighbours. Comparing the asked area alone would bring back old pixels after a
  // neighbour had changed.
  const Span source_columns{std::max(columns.first - 1, 0),
                            std::min(columns.last + 1, picture_width_ - 1)};
  const size_t width = static_cast<size_t>(across.last - across.first + 1);
  const size_t height = static_cast<size_t>(down.last - down.first + 1);
  if (const KeptArea* kept =
          FindKept(picture, colours, rows, columns, source_rows, source_columns)) {
    // The sizes need no check: the same rows and columns under the same Prepare give the same
    // `down` and `across`, so the kept pixels are `height` rows of `width`.
    for (size_t i = 0; i < height; ++i) {
      const uint32_t* from = kept->pixels.data() + i * width;
      std::copy(from, from + width,
                target + (static_cast<size_t>(rect_.y + down.first) + i) * pitch_px + rect_.x +
                    across.first);
    }
    return area;
  }
  DrawMagnified(picture, colours, target, pitch_px, down, across);
  // Larger areas are not kept, which bounds the memory and the copying that keeping costs.
  if (width * height <= kMostKeptPixels) {
    Keep(picture, colours, rows, columns, source_rows, source_columns, target, pitch_px, down,
         across);
  }
  return area;
}

const Scaler::KeptArea* Scaler::FindKept(const uint8_t* picture,
                                         const std::array<uint32_t, 16>& colours, Span rows,
                                         Span columns, Span source_rows,
                                         Span source_columns) const {
  const size_t width = static_cast<size_t>(source_columns.last - source_columns.first + 1);
  for (const KeptArea& kept : kept_) {
    // The cheap tests come first. The source spans need no comparing, since they follow from rows
    // and columns, and the colours count because a palette change alters the result with the same
    // picture.
    if (kept.pixels.empty() || kept.rows.first != rows.first || kept.rows.last != rows.last ||
        kept.columns.first != columns.first || kept.columns.last != columns.last ||
        kept.colours != colours) {
      continue;
    }
    bool same = true;
    for (int y = source_rows.first; same && y <= source_rows.last; ++y) {
      const uint8_t* now =
          picture + static_cast<size_t>(y) * picture_width_ + source_columns.first;
      same = std::equal(now, now + width,
                        kept.source.data() + static_cast<size_t>(y - source_rows.first) * width);
    }
    if (same) return &kept;
  }
  return nullptr;
}

void Scaler::Keep(const uint8_t* picture, const std::array<uint32_t, 16>& colours, Span rows,
                  Span columns, Span source_rows, Span source_columns, const uint32_t* target,
                  size_t pitch_px, Span down, Span across) {
  // The slots are filled in turn, so a new area replaces the one stored longest ago.
  KeptArea& kept = kept_[next_kept_];
  next_kept_ = (next_kept_ + 1) % kKeptAreas;
  kept.rows = rows;
  kept.columns = columns;
  kept.colours = colours;
  kept.source_rows = source_rows;
  kept.source_columns = source_columns;
  kept.source.clear();
  for (int y = source_rows.first; y <= source_rows.last; ++y) {
    const uint8_t* row = picture + static_cast<size_t>(y) * picture_width_;
    kept.source.insert(kept.source.end(), row + source_columns.first,
                       row + source_columns.last + 1);
  }
  kept.pixels.clear();
  // The pixels are read back from the target, so this has to follow DrawMagnified for the same
  // spans.
  for (int t = down.first; t <= down.last; ++t) {
    const uint32_t* row = target + static_cast<size_t>(rect_.y + t) * pitch_px + rect_.x;
    kept.pixels.insert(kept.pixels.end(), row + across.first, row + across.last + 1);
  }
}

// Scales picture rows across into two buffers, then blends the two for each target row. Target
// rows that share a picture row reuse its buffer, so enlarging three times scales a row across
// once instead of three times.
void Scaler::DrawMagnified(const uint8_t* picture, const std::array<uint32_t, 16>& colours,
                           uint32_t* target, size_t pitch_px, Span down, Span across) {
  // The buffers have the rectangle's full width, though just the columns of `across` are filled,
  // so that the same index serves buffer and target.
  upper_.resize(static_cast<size_t>(rect_.width));
  lower_.resize(static_cast<size_t>(rect_.width));
  auto scale_row = [&](int y, std::vector<uint32_t>& out) {
    const uint8_t* row = picture + static_cast<size_t>(y) * picture_width_;
    for (int t = across.first; t <= across.last; ++t) {
      const Tap& tap = columns_[static_cast<size_t>(t)];
      const uint32_t a = colours[row[tap.index] & 15];
      out[static_cast<size_t>(t)] =
          tap.weight >= 256 ? a : Blend(a, colours[row[tap.index + 1] & 15], tap.weight);
    }
  };
  // The buffers outlive the call but their contents belong to an earlier picture, so -1 forces the
  // first rows to be scaled anew.
  int upper_row = -1;
  int lower_row = -1;
  for (int t = down.first; t <= down.last; ++t) {
    const Tap& tap = rows_[static_cast<size_t>(t)];
    if (upper_row != tap.index) {
      if (lower_row == tap.index) {
        // Going down, the lower row usually becomes the next upper one. Swapping the buffers saves
        // scaling it again, and the row numbers must be swapped with them or they would name the
        // wrong contents.
        std::swap(upper_, lower_);
        std::swap(upper_row, lower_row);
      } else {
        scale_row(tap.index, upper_);
        upper_row = tap.index;
      }
    }
    uint32_t* out = target + static_cast<size_t>(rect_.y + t) * pitch_px + rect_.x;
    // A target row within a single picture row is copied, and the row below, which may not exist,
    // is not touched.
    if (tap.weight >= 256) {
      std::copy(upper_.begin() + across.first, upper_.begin() + across.last + 1,
                out + across.first);
      continue;
    }
    if (lower_row != tap.index + 1) {
      scale_row(tap.index + 1, lower_);
      lower_row = tap.index + 1;
    }
    for (int x = across.first; x <= across.last; ++x) {
      out[x] = Blend(upper_[static_cast<size_t>(x)], lower_[static_cast<size_t>(x)], tap.weight);
    }
  }
}

}  // namespace kalvendo::hosts
