// The high words of particle ids that do not fit the host's 32-bit "id" channel.

#include <string>

#include "source/particles/particle_id_words.h"
#include "source/particles/transfer_context.h"

namespace hyxel {

void HandOverIdHighWords(TransferContext& c, std::span<const std::int32_t> ids,
                         const std::int32_t* highs, std::optional<std::int64_t> firstWide) {
  if (firstWide && !c.buffers.firstWideId) c.buffers.firstWideId = firstWide;
  if (c.idHighChannel < 0) {
    if (!firstWide) return;  // every id fits: no channel is needed yet
    c.idHighChannel = c.system.AddChannel(HX_VALUE_INT32, std::string(kIdHighChannel));
    if (c.idHighChannel < 0) return;
  }
  c.system.SetChannelValues(ids, c.idHighChannel, highs, HX_CHANNEL_VALUE_INT32);
}

}  // namespace hyxel
