// Which inflate libraries the build holds, and the fastest of them.

#include "formats/particles/block_inflater.h"

#include <array>

namespace hyxel {

// Declared here rather than in the header, so callers go through MakeBlockInflater. The signature
// must match the definition or the link fails.
std::unique_ptr<BlockInflater> MakeZlibInflater();
#ifdef HYXEL_HAVE_ISAL
std::unique_ptr<BlockInflater> MakeIsalInflater();
#endif

namespace {

#ifdef HYXEL_HAVE_ISAL
// The order matters: the first entry is the default library.
constexpr std::array kBuilt = {InflateLibrary::kIsal, InflateLibrary::kZlib};
#else
constexpr std::array kBuilt = {InflateLibrary::kZlib};
#endif

}  // namespace

std::span<const InflateLibrary> BuiltInflateLibraries() {
  return kBuilt;
}

std::string_view InflateLibraryName(InflateLibrary library) {
  // Any value other than kIsal is named zlib.
  return library == InflateLibrary::kIsal ? "ISA-L" : "zlib";
}

std::unique_ptr<BlockInflater> MakeBlockInflater(InflateLibrary library) {
#ifdef HYXEL_HAVE_ISAL
  if (library == InflateLibrary::kIsal) return MakeIsalInflater();
#endif
  if (library == InflateLibrary::kZlib) return MakeZlibInflater();
  // Reached for kIsal in a build without ISA-L.
  return nullptr;
}

std::unique_ptr<BlockInflater> MakeBlockInflater() {
  // Neither list is empty, so front() is valid.
  return MakeBlockInflater(kBuilt.front());
}

}  // namespace hyxel
