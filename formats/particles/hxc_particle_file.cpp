// Opening and reading HXC channel frames: header, descriptors, inflated channel data.

#include "formats/particles/hxc_particle_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "formats/frame_file.h"
#include "formats/particles/channel_type.h"
#include "formats/particles/id_selection.h"
#include "utilities/binary_reader.h"

namespace hyxel {

namespace {

constexpr std::size_t kReadBufferBytes = std::size_t{4} << 20;
// No zlib stream inflates to more than 1032 times its size; a channel that claims more
// values than its block can hold is refused before its output is allocated.
constexpr std::uint64_t kMaxInflateRatio = 1032;

std::string ChannelLabel(const HxcChannel& channel, std::size_t index) {
  return "channel " + std::to_string(index) + " (\"" + channel.name + "\")";
}

bool ReadHeader(BinaryReader& reader, HxcParticleFile& f) {
  if (!reader.Read(f.magic, "the magic")) return false;
  if (f.magic != kHxcMagic) {
    return reader.Fail("not an HXC file: the magic is " + HexWord(f.magic) + ", not " +
                       HexWord(kHxcMagic));
  }
  if (!reader.Read(f.version, "the version")) return false;
  if (f.version < kHxcOldestVersion) {
    return reader.Fail("version " + std::to_string(f.version) +
                       " is not supported (versions 3 and later are)");
  }
  if (!reader.Read(f.particleCount, "the particle count") ||
      !reader.Read(f.channelCount, "the channel count") ||
      !reader.Read(f.headerVector1, "the first header vector") ||
      !reader.Read(f.headerVector2, "the second header vector")) {
    return false;
  }
  if (f.particleCount < 0) {
    return reader.Fail("the particle count " + std::to_string(f.particleCount) + " is negative");
  }
  return true;
}

bool ReadBuffer(BinaryReader& reader, std::vector<std::byte>& out, std::size_t size,
                const std::string& what) {
  out.resize(size);
  return reader.ReadBytes(out.data(), size, what);
}

bool ReadDescriptor(BinaryReader& reader, const HxcParticleFile& f, std::size_t index,
                    HxcChannel& c) {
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
  if (!reader.Read(c.reservedSize, label2 + " reserved size") ||
      !reader.Read(c.packedSize, label2 + " packed size")) {
    return false;
  }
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
// no output is allocated for data the file cannot contain.
bool CheckBlocks(BinaryReader& reader, const HxcParticleFile& f) {
  std::uint64_t start = reader.offset();
  for (std::size_t i = 0; i < f.channels.size(); ++i) {
    const HxcChannel& c = f.channels[i];
    if (c.packedSize > reader.size() - start) {
      return reader.Fail("the data block of " + ChannelLabel(c, i) + ", " +
                         std::to_string(c.packedSize) + " bytes at byte " + std::to_string(start) +
                         ", runs past the end of the file at byte " +
                         std::to_string(reader.size()));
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

class InflateStream {
 public:
  InflateStream() { started_ = inflateInit(&stream_) == Z_OK; }
  ~InflateStream() {
    if (started_) inflateEnd(&stream_);
  }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;
  bool started() const { return started_; }
  z_stream& get() { return stream_; }

 private:
  z_stream stream_{};
  bool started_ = false;
};

// Inflates the block at `blockStart` into `out`, which gets exactly dataSize bytes. The
// block is fed to zlib in steps of at most kHxcInflateStep bytes. Fails when the stream
// is corrupt, when it ends before its block or its block before it, and when it holds
// fewer bytes than the channel's values.
bool InflateBlock(BinaryReader& reader, std::uint64_t blockStart, const HxcChannel& c,
                  std::size_t index, std::vector<std::byte>& out) {
  const std::string label = ChannelLabel(c, index);
  if (!reader.Seek(blockStart, "the data block of " + label)) return false;
  InflateStream inflater;
  if (!inflater.started()) return reader.Fail("zlib cannot start inflating " + label);
  out = std::vector<std::byte>(static_cast<std::size_t>(c.dataSize));
  if (c.dataSize == 0) return true;

  z_stream& stream = inflater.get();
  std::uint64_t left = c.packedSize;
  std::uint64_t produced = 0;
  while (left > 0) {
    const auto step = static_cast<std::size_t>(std::min<std::uint64_t>(left, kHxcInflateStep));
    const std::byte* input = reader.Take(step, "the data block of " + label);
    if (input == nullptr) return false;
    left -= step;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(input));
    stream.avail_in = static_cast<uInt>(step);
    int result = Z_OK;
    do {
      const auto room = static_cast<uInt>(
          std::min<std::uint64_t>(c.dataSize - produced, std::numeric_limits<uInt>::max()));
      stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
      stream.avail_out = room;
      result = inflate(&stream, Z_NO_FLUSH);
      produced += room - stream.avail_out;
      if (result != Z_OK && result != Z_STREAM_END) {
        return reader.Fail("the data block of " + label + " does not inflate: " +
                           (stream.msg != nullptr ? stream.msg : zError(result)));
      }
    } while (result == Z_OK && stream.avail_in > 0 && produced < c.dataSize);
    const bool ended = result == Z_STREAM_END;
    if (ended && (stream.avail_in > 0 || left > 0)) {
      return reader.Fail("the zlib stream of " + label + " ends " +
                         std::to_string(stream.avail_in + left) + " bytes before its block");
    }
    if (!ended && stream.avail_in == 0 && left == 0) {
      return reader.Fail("the data block of " + label + " ends before its zlib stream");
    }
    if (produced == c.dataSize) return true;
    if (ended) break;
  }
  return reader.Fail(label + " inflates to " + std::to_string(produced) + " bytes, but " +
                     std::to_string(c.dataSize) + " bytes of values are expected");
}

bool ReadValues(BinaryReader& reader, HxcParticleFile& f, float percentage) {
  const std::uint64_t dataStart = reader.offset();
  std::vector<std::uint64_t> blockStarts;
  std::uint64_t start = dataStart;
  for (const HxcChannel& c : f.channels) {
    blockStarts.push_back(start);
    start += c.packedSize;
  }
  f.loadedCount = f.particleCount;
  const IdSelection selection(percentage);
  if (selection.all()) {
    for (std::size_t i = 0; i < f.channels.size(); ++i) {
      if (!InflateBlock(reader, blockStarts[i], f.channels[i], i, f.channels[i].data)) {
        return false;
      }
    }
    return true;
  }

  // Choose by the first "id" channel; without one no particle is loaded.
  const auto idChannel = std::find_if(f.channels.begin(), f.channels.end(),
                                      [](const HxcChannel& c) { return c.name == "id"; });
  std::vector<std::size_t> kept;
  std::vector<std::byte> ids;
  const auto idIndex = static_cast<std::size_t>(idChannel - f.channels.begin());
  if (idChannel != f.channels.end()) {
    if (!InflateBlock(reader, blockStarts[idIndex], *idChannel, idIndex, ids)) return false;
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
  std::vector<std::byte> full;
  for (std::size_t i = 0; i < f.channels.size(); ++i) {
    HxcChannel& c = f.channels[i];
    if (i == idIndex) {
      full.swap(ids);
    } else if (!InflateBlock(reader, blockStarts[i], c, i, full)) {
      return false;
    }
    std::vector<std::byte> compact(kept.size() * c.elementSize);
    for (std::size_t k = 0; k < kept.size(); ++k) {
      std::memcpy(compact.data() + k * c.elementSize, full.data() + kept[k] * c.elementSize,
                  c.elementSize);
    }
    c.data = std::move(compact);
    c.dataSize = c.data.size();
  }
  return true;
}

bool ReadFrame(BinaryReader& reader, HxcParticleFile& f, float percentage) {
  if (!ReadHeader(reader, f)) return false;
  // Descriptors are appended as they are read, so a huge count in a short file ends at the
  // file's end instead of allocating for it.
  for (std::uint32_t i = 0; i < f.channelCount; ++i) {
    HxcChannel& channel = f.channels.emplace_back();
    if (!ReadDescriptor(reader, f, i, channel)) return false;
  }
  return CheckBlocks(reader, f) && ReadValues(reader, f, percentage);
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
        record->channels.clear();
        record->loadedCount = 0;
      },
      [record, loadPercent](BinaryReader& reader) {
        try {
          return ReadFrame(reader, *record, loadPercent);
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
