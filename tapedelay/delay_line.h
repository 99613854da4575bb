// One delay line: cells that grow in steps of 1024 and never shrink while streaming, the
// current length in frames and the position that is read and then rewritten each frame.
// Whenever the line has cells, position < capacity.
#pragma once

#include <cstdint>
#include <memory>

class DelayLine {
 public:
  static constexpr std::int32_t kGrowthStep = 1024;

  // Takes the length for this call: a length the cells cannot hold grows them (zero-filled,
  // the old cells copied to the beginning), at least one cell so that a length of 0 still
  // reads and writes cell 0. A length that cannot be allocated, or that no array could
  // hold, releases the cells and gives false: the line is then empty (capacity 0) and the
  // next call tries again.
  bool Prepare(std::int64_t length);
  // The cells to 0, keeping them (streaming starts from stopped).
  void Clear();
  // Gives the cells back (streaming stops).
  void Release();

  float Read() const { return cells_[position_]; }
  // The cells themselves, for a loop that moves the position on its own (then MoveTo).
  float* Cells() { return cells_.get(); }
  // Where such a loop left the position: below the capacity, as Advance keeps it.
  void MoveTo(std::int32_t position) { position_ = position; }
  void Write(float value) { cells_[position_] = value; }
  // The next frame: the position wraps to 0 when it reaches the length.
  void Advance() {
    if (++position_ >= length_) position_ = 0;
  }

  bool HasCells() const { return cells_ != nullptr; }
  std::int32_t Capacity() const { return capacity_; }
  std::int32_t Length() const { return length_; }
  std::int32_t Position() const { return position_; }
  // Streaming starts from stopped: the next frame reads and writes cell 0.
  void Rewind() { position_ = 0; }

 private:
  std::unique_ptr<float[]> cells_;
  std::int32_t capacity_ = 0;
  std::int32_t length_ = 0;
  std::int32_t position_ = 0;
};
