#pragma once
// The baseline that the format readers are measured against: reading a whole file into a
// fresh buffer and passing over its bytes once, eight at a time.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace hyxel::bench {

// One fread of the whole file into a fresh buffer and one pass over it: a sum of its words.
inline std::uint64_t ReadWholeFile(const std::string& path) {
  const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return 0;
  auto bytes = std::make_unique_for_overwrite<unsigned char[]>(size);
  const std::size_t got = std::fread(bytes.get(), 1, size, file);
  std::fclose(file);
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i + 8 <= got; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.get() + i, 8);
    sum += word;
  }
  return sum;
}

inline void ReadFileBytes(benchmark::State& state, const std::string& path) {
  const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
  for (auto _ : state) benchmark::DoNotOptimize(ReadWholeFile(path));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

}  // namespace hyxel::bench
