// Ogg Vorbis through libavformat's Ogg demuxer and libavcodec's Vorbis decoder, which decode
// faster here than libvorbisfile.
#include "platform/bass/AvDecoder.h"
#include "platform/bass/Bass.h"
#include "platform/bass/Decoder.h"

namespace brevimo::bass::detail {

namespace {

class VorbisDecoder : public Decoder {
public:
    explicit VorbisDecoder(std::unique_ptr<AvDecoder> av) : m_av(std::move(av)) {
        m_format.rate = m_av->Rate();
        m_format.channels = m_av->Channels();
        m_format.bits = 16;
        m_format.lengthBytes = m_av->LengthBytes();
        m_format.dataStart = 0;
        m_format.type = BASS_CTYPE_STREAM_VORBIS;
    }
    long Read(uint8_t* out, size_t bytes) override { return m_av->Read(out, bytes); }

private:
    std::unique_ptr<AvDecoder> m_av;
};

}  // namespace

std::unique_ptr<Decoder> OpenVorbisDecoder(const std::string& path) {
    auto av = AvDecoder::Open(path, AvClaim{"ogg", {"vorbis"}});
    if (!av) return nullptr;
    return std::make_unique<VorbisDecoder>(std::move(av));
}

}  // namespace brevimo::bass::detail
