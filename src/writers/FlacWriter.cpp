// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "writers/FlacWriter.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <cmath>

#include "writers/OggWriter.h"
#include "writers/PictureBlock.h"

namespace brevimo {

namespace {

// The distance between seek points is 10 seconds' worth of frames; SetEncoding converts it with
// the sample rate.
constexpr int kSeekSpacingSeconds = 10;

// One sample at `bits` from a block's sample: exact when widening, rounded and clipped when
// narrowing.
inline int32_t Narrowed(int64_t value, int fromBits, int bits) {
    // Widening multiplies, so 16 to 24 bits gives value * 256. Narrowing adds half a step and
    // shifts. Rounding only moves upward, so only the top needs clipping: 24-bit 8388607 to 16
    // bits gives (8388607 + 128) >> 8 = 32768, which is clipped to 32767.
    if (fromBits <= bits) return static_cast<int32_t>(value * (int64_t{1} << (bits - fromBits)));
    const int shift = fromBits - bits;
    const int64_t rounded = (value + (int64_t{1} << (shift - 1))) >> shift;
    const int64_t top = (int64_t{1} << (bits - 1)) - 1;
    return static_cast<int32_t>(std::min(rounded, top));
}

// The scale is 2^(bits-1). At 16 bits, 1.0 becomes 32768 and is clamped to 32767, while -1.0 stays
// at -32768.
inline int32_t FromFloat(float value, int bits) {
    const double scale = static_cast<double>(int64_t{1} << (bits - 1));
    const double v = std::nearbyint(static_cast<double>(value) * scale);
    return static_cast<int32_t>(std::clamp(v, -scale, scale - 1));
}

}  // namespace

// State owns the encoder and every metadata object, and its destructor frees them all. The encoder
// is created along with State and may be null.
struct CFlacWriter::State {
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    FLAC__StreamMetadata* comments = nullptr;
    FLAC__StreamMetadata* seekTable = nullptr;
    FLAC__StreamMetadata* padding = nullptr;
    std::vector<FLAC__StreamMetadata*> pictures;
    int channels = 0;
    int bits = 0;
    bool configured = false;
    bool started = false;
    bool finished = false;
    // Samples of one block at the stream's width, when the block's planes are not already so.
    std::vector<std::vector<int32_t>> scratch;

    ~State() {
        // Deleting an encoder that is still running finishes it; Close has done that already.
        if (encoder) FLAC__stream_encoder_delete(encoder);
        for (FLAC__StreamMetadata* m : {comments, seekTable, padding})
            if (m) FLAC__metadata_object_delete(m);
        for (FLAC__StreamMetadata* m : pictures) FLAC__metadata_object_delete(m);
    }
};

CFlacWriter::CFlacWriter() = default;

CFlacWriter::~CFlacWriter() {
    Close();
}

// The "e" in the mode is the glibc flag for close-on-exec. The comment record is created here, so
// SetTags can add entries between Open and Start.
bool CFlacWriter::Open(const std::string& path) {
    Close();
    std::FILE* file = std::fopen(path.c_str(), "wbe");
    if (!file) return false;
    m_file = file;
    m_state = std::make_unique<State>();
    if (!m_state->encoder) {
        Close();
        return false;
    }
    m_state->comments = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    return m_state->comments != nullptr;
}

// The stream settings can be set only once, after Open and before Start; a second call fails
// because configured is already set. The range checks run before any encoder setter. The
// streamable subset is kept only for subset rates at 24 bits or fewer.
bool CFlacWriter::SetEncoding(int sampleRate, int channels, int bits, int level,
                              uint64_t expectedFrames) {
    if (!m_state || m_state->configured || m_state->started) return false;
    State& s = *m_state;
    FLAC__StreamEncoder* e = s.encoder;
    if (channels < 1 || channels > kMaxFlacChannels || bits < 4 || bits > kMaxFlacBits ||
        level < 0 || level > 8 || sampleRate <= 0 ||
        !FLAC__format_sample_rate_is_valid(static_cast<uint32_t>(sampleRate)) ||
        !FLAC__stream_encoder_set_channels(e, static_cast<uint32_t>(channels)) ||
        !FLAC__stream_encoder_set_bits_per_sample(e, static_cast<uint32_t>(bits)) ||
        !FLAC__stream_encoder_set_sample_rate(e, static_cast<uint32_t>(sampleRate)) ||
        !FLAC__stream_encoder_set_compression_level(e, static_cast<uint32_t>(level)))
        return false;
    // The MD5 signature is the encoder's default. Rates past 48 kHz or widths of no subset need the
    // full format; every decoder reads it.
    FLAC__stream_encoder_set_streamable_subset(
        e, FLAC__format_sample_rate_is_subset(static_cast<uint32_t>(sampleRate)) && bits <= 24);
    s.channels = channels;
    s.bits = bits;
    s.scratch.assign(static_cast<size_t>(channels), {});

    // Seek points every 10 s of the expected length, short of its last second (a point past the
    // real end would stay unfilled).
    const uint64_t spacing = static_cast<uint64_t>(sampleRate) * kSeekSpacingSeconds;
    // Example at 44100 Hz with 60 s expected (2646000 frames): the spacing is 441000 frames. The
    // points fall at 0, 10, 20, 30, 40 and 50 s, because 60 s plus 1 s is not below the end.
    // Expected lengths of 11 s or less get no seek table.
    const uint64_t rate = static_cast<uint64_t>(sampleRate);
    if (expectedFrames > spacing + rate) {
        s.seekTable = FLAC__metadata_object_new(FLAC__METADATA_TYPE_SEEKTABLE);
        if (!s.seekTable) return false;
        for (uint64_t at = 0; at + rate < expectedFrames; at += spacing)
            if (!FLAC__metadata_object_seektable_template_append_point(s.seekTable, at))
                return false;
    }
    // A padding block of kFlacPaddingBytes is always added, and Start places it last.
    s.padding = FLAC__metadata_object_new(FLAC__METADATA_TYPE_PADDING);
    if (!s.padding) return false;
    s.padding->length = kFlacPaddingBytes;
    s.configured = true;
    return true;
}

namespace {

// A PICTURE block of the record's picture; null when libFLAC finds it unfit (a MIME type of
// other than printable ASCII) or it does not fit a block's 24-bit length.
FLAC__StreamMetadata* PictureBlock(const TagRecord::Picture& p) {
    // The 32 bytes cover the picture block's eight 32-bit fixed fields. Together with the strings
    // and the data, the block length must stay below 2^24.
    if (p.data.empty() || p.mime.size() + p.description.size() + p.data.size() + 32 >= (1u << 24))
        return nullptr;
    FLAC__StreamMetadata* block = FLAC__metadata_object_new(FLAC__METADATA_TYPE_PICTURE);
    if (!block) return nullptr;
    const ImageFacts facts = ReadImageFacts(p.data);
    block->data.picture.type = static_cast<FLAC__StreamMetadata_Picture_Type>(PictureType(p.type));
    block->data.picture.width = facts.width;
    block->data.picture.height = facts.height;
    block->data.picture.depth = facts.depth;
    // The strings are copied because the libFLAC setters take non-const pointers. With copy set to
    // true, libFLAC keeps its own duplicate, and the cast-away data is only read.
    std::string mime = p.mime, description = p.description;
    auto* data = reinterpret_cast<FLAC__byte*>(const_cast<char*>(p.data.data()));
    if (FLAC__metadata_object_picture_set_mime_type(block, mime.data(), true) &&
        FLAC__metadata_object_picture_set_description(
            block, reinterpret_cast<FLAC__byte*>(description.data()), true) &&
        FLAC__metadata_object_picture_set_data(block, data, static_cast<uint32_t>(p.data.size()),
                                               true) &&
        FLAC__metadata_object_picture_is_legal(block, nullptr))
        return block;
    FLAC__metadata_object_delete(block);
    return nullptr;
}

}  // namespace

// Tags are only taken before Start, and each call appends to what earlier calls added. A picture
// or entry that libFLAC rejects is skipped.
void CFlacWriter::SetTags(const TagRecord& tags) {
    if (!m_state || m_state->started || !m_state->comments) return;
    for (const TagRecord::Picture& picture : tags.pictures)
        if (FLAC__StreamMetadata* block = PictureBlock(picture)) m_state->pictures.push_back(block);
    for (const auto& [name, text] : VorbisComments(tags, CommentStream::kFlac)) {
        FLAC__StreamMetadata_VorbisComment_Entry entry;
        if (!FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, name.c_str(),
                                                                            text.c_str()))
            continue;
        // Appended without a copy: the record owns the entry from here on.
        if (!FLAC__metadata_object_vorbiscomment_append_comment(m_state->comments, entry, false))
            std::free(entry.entry);
    }
}

namespace {

// The client is the FILE from Open. A short write is fatal to the encoder.
FLAC__StreamEncoderWriteStatus WriteBytes(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                          size_t bytes, uint32_t, uint32_t, void* client) {
    auto* file = static_cast<std::FILE*>(client);
    return std::fwrite(buffer, 1, bytes, file) == bytes
               ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
               : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
}

// fseeko and ftello use off_t, so offsets beyond the range of long still work.
FLAC__StreamEncoderSeekStatus SeekTo(const FLAC__StreamEncoder*, FLAC__uint64 offset,
                                     void* client) {
    auto* file = static_cast<std::FILE*>(client);
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0
               ? FLAC__STREAM_ENCODER_SEEK_STATUS_OK
               : FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
}

FLAC__StreamEncoderTellStatus TellWhere(const FLAC__StreamEncoder*, FLAC__uint64* offset,
                                        void* client) {
    const off_t at = ftello(static_cast<std::FILE*>(client));
    if (at < 0) return FLAC__STREAM_ENCODER_TELL_STATUS_ERROR;
    *offset = static_cast<FLAC__uint64>(at);
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

}  // namespace

// The metadata order is comments, seek table, pictures, then padding. libFLAC writes STREAMINFO
// ahead of them. A failed init sets m_failed, so Close also reports the failure.
bool CFlacWriter::Start() {
    if (!m_state || !m_state->configured || m_state->started) return false;
    State& s = *m_state;
    std::vector<FLAC__StreamMetadata*> blocks = {s.comments};
    if (s.seekTable) blocks.push_back(s.seekTable);
    blocks.insert(blocks.end(), s.pictures.begin(), s.pictures.end());
    blocks.push_back(s.padding);
    if (!FLAC__stream_encoder_set_metadata(s.encoder, blocks.data(),
                                           static_cast<unsigned>(blocks.size())))
        return false;
    // The seek and tell callbacks let the encoder write the MD5, the sample count and the seek
    // points back into the header when the stream ends.
    if (FLAC__stream_encoder_init_stream(s.encoder, WriteBytes, SeekTo, TellWhere, nullptr,
                                         m_file) != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        m_failed = true;
        return false;
    }
    s.started = true;
    return true;
}

// A block with another channel count, or one without planes, is refused. An empty block succeeds
// without encoding anything.
bool CFlacWriter::Write(const PcmBlock& block) {
    if (!m_state || !m_state->started || m_state->finished || m_failed) return false;
    State& s = *m_state;
    if (block.Channels() != s.channels || !block.HasPlanes()) return false;
    if (block.frames <= 0) return true;
    const auto frames = static_cast<size_t>(block.frames);
    const FLAC__int32* planes[kMaxFlacChannels] = {};
    const SampleFormat format = block.Samples();
    // 24-bit samples going into a 24-bit stream already have the encoder's int32 layout, so their
    // planes are passed without conversion.
    const bool direct = format == SampleFormat::kS24 && s.bits == 24;
    for (int c = 0; c < s.channels; ++c) {
        if (direct) {
            planes[c] = block.Plane<const int32_t>(c);
            continue;
        }
        std::vector<int32_t>& out = s.scratch[static_cast<size_t>(c)];
        // Scratch only grows and is reused by later blocks.
        if (out.size() < frames) out.resize(frames);
        const int bits = s.bits;
        switch (format) {
            case SampleFormat::kU8: {
                const auto* in = block.Plane<const uint8_t>(c);
                // Unsigned 8-bit samples are centred by subtracting 128 before scaling.
                for (size_t i = 0; i < frames; ++i) out[i] = Narrowed(in[i] - 128, 8, bits);
                break;
            }
            case SampleFormat::kS16: {
                const auto* in = block.Plane<const int16_t>(c);
                for (size_t i = 0; i < frames; ++i) out[i] = Narrowed(in[i], 16, bits);
                break;
            }
            // A 24-bit block going into a stream of another width, or any 32-bit block, is scaled
            // from its own width given by BitsPerSample.
            case SampleFormat::kS24:
            case SampleFormat::kS32: {
                const auto* in = block.Plane<const int32_t>(c);
                const int from = BitsPerSample(format);
                for (size_t i = 0; i < frames; ++i) out[i] = Narrowed(in[i], from, bits);
                break;
            }
            case SampleFormat::kF32: {
                const auto* in = block.Plane<const float>(c);
                for (size_t i = 0; i < frames; ++i) out[i] = FromFloat(in[i], bits);
                break;
            }
        }
        planes[c] = out.data();
    }
    // A failure from the encoder is sticky, and every later Write returns false.
    if (!FLAC__stream_encoder_process(s.encoder, planes, static_cast<uint32_t>(block.frames))) {
        m_failed = true;
        return false;
    }
    return true;
}

// The encoder is finished only once. Open without Start returns false, because no stream was
// written. The reset frees State and with it the encoder and the metadata.
bool CFlacWriter::Close() {
    bool ok = !m_failed;
    if (m_state && m_state->started && !m_state->finished) {
        // Encodes the last frame and writes the header's final facts back.
        if (!FLAC__stream_encoder_finish(m_state->encoder)) ok = false;
        m_state->finished = true;
    }
    if (m_file) {
        if (std::fclose(m_file) != 0) ok = false;
        m_file = nullptr;
    }
    if (m_state && !m_state->started) ok = false;
    m_state.reset();
    m_failed = false;
    return ok;
}

// With Auto set, the source is kept as it is, with its width capped at kMaxFlacBits. Otherwise any
// option of zero or below falls back to the source. convertBits is the smaller of the file width
// and the source width: a 16-bit source set to 24 gives 16.
FlacEncoding SelectFlacEncoding(const FlacOptions& s, int sourceRate, int sourceChannels,
                                int sourceBits) {
    FlacEncoding e;
    const int fileBitsOfSource = std::min(sourceBits, kMaxFlacBits);
    e.asSource = s.AutoDestFLACEncodingParam != 0;
    if (e.asSource) {
        e.sampleRate = sourceRate;
        e.channels = sourceChannels;
        e.bitsPerSample = fileBitsOfSource;
        e.convertBits = fileBitsOfSource;
        return e;
    }
    e.sampleRate = s.FLACSampleRate > 0 ? s.FLACSampleRate : sourceRate;
    e.channels = s.FLACChannels > 0 ? s.FLACChannels : sourceChannels;
    e.bitsPerSample = s.FLACBitsPerSample > 0 ? s.FLACBitsPerSample : fileBitsOfSource;
    e.convertBits = e.bitsPerSample < sourceBits ? e.bitsPerSample : sourceBits;
    return e;
}

}  // namespace brevimo
