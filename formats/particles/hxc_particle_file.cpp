// Opening and reading HXC channel frames: header, descriptors, inflated channel data.

#include "formats/particles/hxc_particle_file.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "formats/frame_file.h"
#include "formats/particles/block_inflater.h"
#include "formats/particles/channel_type.h"
#include "formats/particles/id_selection.h"
#include "utilities/binary_reader.h"
#include "utilities/positioned_read.h"
#include "utilities/spare_arrays.h"
#include "utilities/text_utils.h"
#include "utilities/thread_pool.h"

namespace hyxel {

namespace {

using ByteArrays = SpareArrays<std::vector<std::byte>>;

// Gives the channels' values to the spares, for the next frame's read.
void KeepChannelData(HxcParticleFile& f) {
  for (HxcChannel& c : f.channels) ByteArrays::Keep(c.data);
}

// The header and descriptors go through this buffer; the blocks are read on their own.
constexpr std::size_t kReadBufferBytes = std::size_t{64} << 10;
// No zlib stream inflates to more than 1032 times its size; a channel that claims more
// values than its block can hold is refused before its output is allocated.
constexpr std::uint64_t kMaxInflateRatio = 1032;

// The name comes from the file: its control characters are escaped for the message.
std::string ChannelLabel(const HxcChannel& channel, std::size_t index) {
  return "channel " + std::to_string(index) + " (\"" + EscapeControlCharacters(channel.name) +
         "\")";
}

bool ReadHeader(BinaryReader& reader, HxcParticleFile& f) {
  if (!reader.Read(f.magic, "the magic")) return false;
  if (f.magic != kHxcMagic) {
    return reader.Fail(
        "not an HXC file: the magic is " + HexWord(f.magic) + ", not " + HexWord(kHxcMagic), 0);
  }
  if (!reader.Read(f.version, "the version")) return false;
  if (f.version < kHxcOldestVersion) {
    return reader.Fail("version " + std::to_string(f.version) +
                       " is not supported (versions 3 and later are)");
  }
  const std::uint64_t countOffset = reader.offset();
  if (!reader.Read(f.particleCount, "the particle count") ||
      !reader.Read(f.channelCount, "the channel count") ||
      !reader.Read(f.headerVector1, "the first header vector") ||
      !reader.Read(f.headerVector2, "the second header vector")) {
    return false;
  }
  if (f.particleCount < 0) {
    return reader.Fail("the particle count " + std::to_string(f.particleCount) + " is negative",
                       countOffset);
  }
  // Every channel's block must inflate to the count's values; without a channel nothing
  // backs the count, and readers would walk particles the file does not hold.
  if (f.particleCount > 0 && f.channelCount == 0) {
    return reader.Fail("the header claims " + std::to_string(f.particleCount) +
                           " particles, but the file has no channel to hold their values",
                       countOffset);
  }
  return true;
}

bool ReadBuffer(BinaryReader& reader, std::vector<std::byte>& out, std::size_t size,
                const std::string& what) {
  out.resize(size);
  return reader.ReadBytes(out.data(), size, what);
}

// `packedSizeAt` receives where the packed size lies, for a message about it.
bool ReadDescriptor(BinaryReader& reader, const HxcParticleFile& f, std::size_t index,
                    HxcChannel& c, std::uint64_t& packedSizeAt) {
  const std::string label = "channel " + std::to_string(index);
  if (!reader.Read(c.nameLength, label + " name length") ||
      !reader.Require(c.nameLength, label + " name")) {
    return false;
  }
  const std::byte* name = reader.Take(c.nameLength, label + " name");
  if (name == nullptr) return false;
  const auto* text = reinterpret_cast<const char*>(name);
  c.name.assign(text, strnlen(text, c.nameLength));
  if (!reader.Read(c.type, ChannelLabel(c, index) + " type")) return false;
  c.elementSize = ChannelTypeSize(c.type);
  if (c.elementSize == 0) {
    return reader.Fail(ChannelLabel(c, index) + " has the type code " + std::to_string(c.type) +
                       "; known codes are 1 to 11");
  }
  const std::size_t componentSize = c.elementSize / ChannelTypeComponents(c.type);
  const std::string label2 = ChannelLabel(c, index);
  if (!reader.Read(c.reservedSize, label2 + " reserved size")) return false;
  packedSizeAt = reader.offset();
  if (!reader.Read(c.packedSize, label2 + " packed size")) return false;
  for (auto& value : c.values) {
    if (!ReadBuffer(reader, value, c.elementSize, label2 + " values")) return false;
  }
  for (auto& value : c.componentValues) {
    if (!ReadBuffer(reader, value, componentSize, label2 + " component values")) return false;
  }
  c.dataSize = static_cast<std::uint64_t>(f.particleCount) * c.elementSize;
  return true;
}

// Checks that every block lies inside the file and can hold its channel's values, so that
// no output is allocated for data the file cannot contain. A block past the end is named
// at its packed size, `packedSizeAt[i]`.
bool CheckBlocks(BinaryReader& reader, const HxcParticleFile& f,
                 const std::vector<std::uint64_t>& packedSizeAt) {
  std::uint64_t start = reader.offset();
  for (std::size_t i = 0; i < f.channels.size(); ++i) {
    const HxcChannel& c = f.channels[i];
    if (c.packedSize > reader.size() - start) {
      return reader.Fail("the data block of " + ChannelLabel(c, i) + ", " +
                             std::to_string(c.packedSize) + " bytes at byte " +
                             std::to_string(start) + ", runs past the end of the file at byte " +
                             std::to_string(reader.size()),
                         packedSizeAt[i]);
    }
    std::uint64_t capacity = 0;
    if (!CheckedMultiply(c.packedSize, kMaxInflateRatio, capacity)) {
      capacity = std::numeric_limits<std::uint64_t>::max();
    }
    if (c.dataSize > capacity) {
      return reader.Fail(ChannelLabel(c, i) + " needs " + std::to_string(c.dataSize) +
                         " bytes of values, more than its " + std::to_string(c.packedSize) +
                         "-byte block can hold");
    }
    start += c.packedSize;
  }
  return true;
}

// Why a block did not inflate, and at which byte of the file.
struct BlockFailure {
  std::string reason;
  std::uint64_t at = 0;
};

// Inflates the block of `c` at `blockStart` into `out`, which gets exactly dataSize bytes,
// allocated once. The block is read with positioned reads in steps of at most
// kHxcInflateStep bytes, so the blocks of one file can inflate on several threads at once.
// Fails when the stream is corrupt, when it ends before its block or its block before it,
// and when it holds fewer bytes than the channel's values.
std::optional<BlockFailure> InflateBlock(std::FILE* file, std::uint64_t blockStart,
                                         const HxcChannel& c, std::size_t index,
                                         std::vector<std::byte>& out) {
  const std::string label = ChannelLabel(c, index);
  auto inflater = MakeBlockInflater();
  if (inflater == nullptr) return BlockFailure{"cannot start inflating " + label, blockStart};
  ResizeFromSpares(out, static_cast<std::size_t>(c.dataSize));
  if (c.dataSize == 0) return std::nullopt;

  std::vector<std::byte> input;
  ResizeFromSpares(
      input, static_cast<std::size_t>(std::min<std::uint64_t>(c.packedSize, kHxcInflateStep)));
  struct KeepInput {
    std::vector<std::byte>& input;
    ~KeepInput() { ByteArrays::Keep(input); }
  } keepInput{input};
  std::uint64_t at = blockStart;
  std::uint64_t left = c.packedSize;
  while (left > 0) {
    const auto step = static_cast<std::size_t>(std::min<std::uint64_t>(left, kHxcInflateStep));
    std::string error;
    if (!ReadFileAt(file, at, std::span(input.data(), step), error)) {
      return BlockFailure{"the data block of " + label + " could not be read: " + error, at};
    }
    at += step;
    left -= step;
    const BlockInflater::Status status = inflater->Inflate(std::span(input.data(), step), out);
    if (status == BlockInflater::Status::kFailed) {
      return BlockFailure{"the data block of " + label + " does not inflate: " + inflater->error(),
                          at};
    }
    const bool ended = status == BlockInflater::Status::kEnded;
    const std::uint64_t unused = inflater->unusedInput();
    if (ended && (unused > 0 || left > 0)) {
      return BlockFailure{"the zlib stream of " + label + " ends " + std::to_string(unused + left) +
                              " bytes before its block",
                          at};
    }
    if (!ended && unused == 0 && left == 0) {
      return BlockFailure{"the data block of " + label + " ends before its zlib stream", at};
    }
    if (inflater->produced() == c.dataSize) return std::nullopt;
    if (ended) break;
  }
  return BlockFailure{label + " inflates to " + std::to_string(inflater->produced()) +
                          " bytes, but " + std::to_string(c.dataSize) +
                          " bytes of values are expected",
                      at};
}

// Inflates the blocks of the channels `which` on the shared read pool, each into a full
// buffer handed to keep(channel, buffer). The failure of the first channel in `which` order
// that fails is reported, as if they had inflated one after the other; the channels after
// it are skipped once it is known.
template <typename Keep>
bool InflateChannels(BinaryReader& reader, std::FILE* file, HxcParticleFile& f,
                     const std::vector<std::uint64_t>& blockStarts,
                     const std::vector<std::size_t>& which, Keep keep) {
  std::vector<std::optional<BlockFailure>> failures(which.size());
  std::atomic<std::size_t> firstFailed{which.size()};
  SharedReadPool().ForEach(which.size(), [&](std::size_t k) {
    if (k > firstFailed.load()) return;
    const std::size_t i = which[k];
    std::vector<std::byte> full;
    failures[k] = InflateBlock(file, blockStarts[i], f.channels[i], i, full);
    if (!failures[k]) keep(i, full);
    ByteArrays::Keep(full);  // what `keep` did not take
    if (!failures[k]) return;
    for (std::size_t seen = firstFailed.load();
         k < seen && !firstFailed.compare_exchange_weak(seen, k);) {
    }
  });
  for (const auto& failure : failures) {
    if (failure) return reader.Fail(failure->reason, failure->at);
  }
  return true;
}

bool ReadValues(BinaryReader& reader, std::FILE* file, HxcParticleFile& f, float percentage) {
  std::vector<std::uint64_t> blockStarts;
  std::uint64_t start = reader.offset();
  for (const HxcChannel& c : f.channels) {
    blockStarts.push_back(start);
    start += c.packedSize;
  }
  f.loadedCount = f.particleCount;
  std::vector<std::size_t> which;
  const IdSelection selection(percentage);
  if (selection.all()) {
    for (std::size_t i = 0; i < f.channels.size(); ++i) which.push_back(i);
    return InflateChannels(reader, file, f, blockStarts, which,
                           [&f](std::size_t i, std::vector<std::byte>& full) {
                             f.channels[i].data = std::move(full);
                           });
  }

  // Choose by the first "id" channel; without one no particle is loaded.
  const auto idChannel = std::find_if(f.channels.begin(), f.channels.end(),
                                      [](const HxcChannel& c) { return c.name == "id"; });
  std::vector<std::size_t> kept;
  std::vector<std::byte> ids;
  const auto idIndex = static_cast<std::size_t>(idChannel - f.channels.begin());
  if (idChannel != f.channels.end()) {
    if (!InflateChannels(reader, file, f, blockStarts, {idIndex},
                         [&ids](std::size_t, std::vector<std::byte>& full) { ids.swap(full); })) {
      return false;
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(f.particleCount); ++i) {
      const std::byte* value = ids.data() + i * idChannel->elementSize;
      if (selection.Keeps(ChannelValueToInt(idChannel->type, value))) kept.push_back(i);
    }
  }
  f.loadedCount = static_cast<std::int32_t>(kept.size());
  if (kept.empty()) {
    for (HxcChannel& c : f.channels) c.dataSize = 0;
    return true;
  }
  const auto compact = [&f, &kept](std::size_t i, const std::vector<std::byte>& full) {
    HxcChannel& c = f.channels[i];
    std::vector<std::byte> values;
    ResizeFromSpares(values, kept.size() * c.elementSize);
    for (std::size_t k = 0; k < kept.size(); ++k) {
      std::memcpy(values.data() + k * c.elementSize, full.data() + kept[k] * c.elementSize,
                  c.elementSize);
    }
    c.data = std::move(values);
    c.dataSize = c.data.size();
  };
  for (std::size_t i = 0; i < f.channels.size(); ++i) {
    if (i != idIndex) which.push_back(i);
  }
  compact(idIndex, ids);
  ByteArrays::Keep(ids);
  return InflateChannels(reader, file, f, blockStarts, which, compact);
}

bool ReadFrame(BinaryReader& reader, std::FILE* file, HxcParticleFile& f, float percentage) {
  if (!ReadHeader(reader, f)) return false;
  // Descriptors are appended as they are read, so a huge count in a short file ends at the
  // file's end instead of allocating for it.
  std::vector<std::uint64_t> packedSizeAt;
  for (std::uint32_t i = 0; i < f.channelCount; ++i) {
    HxcChannel& channel = f.channels.emplace_back();
    if (!ReadDescriptor(reader, f, i, channel, packedSizeAt.emplace_back())) return false;
  }
  return CheckBlocks(reader, f, packedSizeAt) && ReadValues(reader, file, f, percentage);
}

}  // namespace

std::unique_ptr<HxcParticleFile> OpenHxcParticleFile(const std::string& path, bool forWriting) {
  if (forWriting) return nullptr;
  return OpenFrameFile<HxcParticleFile>(path);
}

int ReadHxcParticleFrame(HxcParticleFile* record, float loadPercent) {
  if (record == nullptr) return 0;
  return ReadFrameFile(
      *record, kReadBufferBytes,
      [record] {
        KeepChannelData(*record);
        record->channels.clear();
        record->loadedCount = 0;
      },
      [record, loadPercent](BinaryReader& reader) {
        try {
          return ReadFrame(reader, record->file.get(), *record, loadPercent);
        } catch (const std::bad_alloc&) {
          // A block may claim up to kMaxInflateRatio times its size: more than memory holds.
          return reader.Fail("not enough memory for the channel values of " +
                             std::to_string(record->particleCount) + " particles");
        }
      });
}

void CloseHxcParticleFile(HxcParticleFile* record) {
  if (record != nullptr) record->file.reset();
}

void FreeHxcParticleFile(std::unique_ptr<HxcParticleFile> record) {
  if (record != nullptr) KeepChannelData(*record);
  record.reset();
}

const HxcChannel* FindHxcChannel(const HxcParticleFile* record, std::string_view name) {
  if (record == nullptr) return nullptr;
  for (const HxcChannel& channel : record->channels) {
    if (channel.name == name) return &channel;
  }
  return nullptr;
}

float HxcChannelValue(const HxcParticleFile* record, std::string_view name, std::int32_t index) {
  const HxcChannel* channel = FindHxcChannel(record, name);
  if (channel == nullptr || index < 0 ||
      static_cast<std::uint64_t>(index) >= channel->data.size() / channel->elementSize) {
    return 0.0f;
  }
  return ChannelValueToFloat(channel->type, channel->Element(static_cast<std::size_t>(index)),
                             true);
}

}  // namespace hyxel
