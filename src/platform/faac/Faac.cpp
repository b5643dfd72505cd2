// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/faac/Faac.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <vector>

namespace brevimo::faac {

namespace {

// Per-channel samples of one frame when the encoder reports no frame size, and the chunk size
// Encode feeds to Send.
constexpr int kFrameSamples = 1024;
// The ADTS header without CRC, as written by faacEncEncode.
constexpr int kAdtsHeaderBytes = 7;

// Ordered by ADTS sampling-frequency index, so a rate's position is its index: 44100 is index 4.
constexpr std::array<unsigned long, 13> kAdtsRates = {
    96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};

}  // namespace

// config is the record callers edit through faacEncGetCurrentConfiguration. applied is copied from
// it only when OpenCodec succeeds, and Encode builds ADTS headers from applied, so edits to config
// not yet passed to faacEncSetConfiguration leave the output unchanged.
struct faacEncStruct {
    unsigned long sampleRate = 0;
    unsigned int channels = 0;
    faacEncConfiguration config;
    faacEncConfiguration applied;  // what the open codec context was set up with
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::deque<std::vector<uint8_t>> ready;  // encoded frames not yet handed out
    bool draining = false;
    int64_t nextPts = 0;
    std::vector<uint8_t> asc;

    ~faacEncStruct() { CloseCodec(); }

    // Run before every reopen, so a reconfigured encoder starts a new stream: queued frames are
    // dropped and timestamps restart at 0.
    void CloseCodec() {
        avcodec_free_context(&ctx);
        av_frame_free(&frame);
        av_packet_free(&packet);
        ready.clear();
        draining = false;
        nextPts = 0;
    }

    // Any failure returns false and leaves what was allocated for the next CloseCodec or the
    // destructor to free.
    bool OpenCodec() {
        CloseCodec();
        const AVCodec* codec = avcodec_find_encoder_by_name("aac");
        if (!codec) return false;
        ctx = avcodec_alloc_context3(codec);
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!ctx || !frame || !packet) return false;
        ctx->sample_rate = static_cast<int>(sampleRate);
        ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&ctx->ch_layout, static_cast<int>(channels));
        ctx->time_base = AVRational{1, static_cast<int>(sampleRate)};
        // MPEG2 with LOW picks the MPEG-2 low-complexity profile. Otherwise the object type minus
        // one gives libavcodec's AAC profile numbers: MAIN 1 becomes 0, LOW 2 becomes 1 and LTP 4
        // becomes 3.
        ctx->profile = config.mpegVersion == MPEG2 && config.aacObjectType == LOW
                           ? FF_PROFILE_MPEG2_AAC_LOW
                           : static_cast<int>(config.aacObjectType) - 1;
        if (config.bitRate > 0) {
            // The record's rate is per channel: 64000 for stereo asks for 128000 bit/s.
            ctx->bit_rate = static_cast<int64_t>(config.bitRate) * channels;
        } else {
            ctx->flags |= AV_CODEC_FLAG_QSCALE;
            // For example, quantqual 50 gives 50 x FF_QP2LAMBDA / 100 in integer arithmetic.
            ctx->global_quality =
                static_cast<int>(config.quantqual * static_cast<unsigned long>(FF_QP2LAMBDA) / 100);
        }
        if (config.bandWidth > 0) ctx->cutoff = static_cast<int>(config.bandWidth);
        // Raw frames either way: the ADTS header is ours, the AudioSpecificConfig is wanted.
        ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

        AVDictionary* options = nullptr;
        av_dict_set_int(&options, "aac_ms", config.allowMidside ? -1 : 0, 0);
        av_dict_set_int(&options, "aac_tns", config.useTns ? 1 : 0, 0);
        const int rc = avcodec_open2(ctx, codec, &options);
        av_dict_free(&options);
        if (rc < 0) return false;

        frame->format = ctx->sample_fmt;
        frame->nb_samples = ctx->frame_size > 0 ? ctx->frame_size : kFrameSamples;
        if (av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout) < 0 ||
            av_frame_get_buffer(frame, 0) < 0)
            return false;
        // The global-header flag makes the encoder put the AudioSpecificConfig in extradata. If it
        // is empty, faacEncGetDecoderSpecificInfo fails.
        asc.assign(ctx->extradata, ctx->extradata + ctx->extradata_size);
        applied = config;
        return true;
    }

    // Moves every finished packet into `ready`; false on an encoder error.
    bool Collect() {
        // EAGAIN (more input needed) and EOF (fully drained) both end the loop as success.
        for (;;) {
            const int rc = avcodec_receive_packet(ctx, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) return false;
            ready.emplace_back(packet->data, packet->data + packet->size);
            av_packet_unref(packet);
        }
    }

    bool Send(const int16_t* samples, int frames) {
        // The encoder may still reference the previous frame's buffer, so the frame is made
        // writable before it is overwritten.
        if (av_frame_make_writable(frame) < 0) return false;
        frame->nb_samples = frames;
        constexpr float kScale = 1.0f / 32768.0f;
        for (unsigned int c = 0; c < channels; ++c) {
            auto* out = reinterpret_cast<float*>(frame->extended_data[c]);
            const int16_t* in = samples + c;
            // Deinterleaves: channel c of frame i is samples[i x channels + c], scaled so -32768
            // becomes -1.0.
            for (int i = 0; i < frames; ++i, in += channels) out[i] = *in * kScale;
        }
        frame->pts = nextPts;
        // Timestamps count samples at the 1/rate time base.
        nextPts += frames;
        return avcodec_send_frame(ctx, frame) >= 0 && Collect();
    }
};

int AdtsRateIndex(unsigned long sampleRate) {
    const auto it = std::find(kAdtsRates.begin(), kAdtsRates.end(), sampleRate);
    return it == kAdtsRates.end() ? -1 : static_cast<int>(it - kAdtsRates.begin());
}

// The rate must be in both the encoder's list and the ADTS table, and only 1 or 2 channels are
// accepted. The codec is not opened here but by faacEncSetConfiguration or lazily by the first
// encode or AudioSpecificConfig request.
faacEncHandle faacEncOpen(unsigned long sampleRate, unsigned int numChannels,
                          unsigned long* inputSamples, unsigned long* maxOutputBytes) {
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (!codec || numChannels < 1 || numChannels > 2 || !inputSamples || !maxOutputBytes)
        return nullptr;
    bool rateKnown = false;
    for (const int* r = codec->supported_samplerates; r && *r; ++r)
        rateKnown = rateKnown || static_cast<unsigned long>(*r) == sampleRate;
    if (!rateKnown || AdtsRateIndex(sampleRate) < 0) return nullptr;

    auto* h = new faacEncStruct;
    h->sampleRate = sampleRate;
    h->channels = numChannels;
    *inputSamples = kFrameSamples * numChannels;
    // The standard's 6144 bits per channel are not a hard limit for this encoder (a mono frame
    // of 6300 bits was seen); its own packet limit is 8192 bytes per channel.
    *maxOutputBytes = 8192 * numChannels + kAdtsHeaderBytes;
    return h;
}

faacEncConfiguration* faacEncGetCurrentConfiguration(faacEncHandle handle) {
    return handle ? &handle->config : nullptr;
}

// Every accepted record reopens the codec, discarding queued frames. bandWidth may not exceed half
// the rate (22050 at 44100), and quantqual is checked only when bitRate is 0.
int faacEncSetConfiguration(faacEncHandle handle, const faacEncConfiguration* config) {
    if (!handle || !config) return 0;
    const faacEncConfiguration& c = *config;
    if (c.mpegVersion != MPEG4 && c.mpegVersion != MPEG2) return 0;
    if (c.aacObjectType != MAIN && c.aacObjectType != LOW && c.aacObjectType != LTP) return 0;
    if (c.outputFormat != RAW_STREAM && c.outputFormat != ADTS_STREAM) return 0;
    if (c.inputFormat != FAAC_INPUT_16BIT) return 0;
    if (c.shortctl < SHORTCTL_NORMAL || c.shortctl > SHORTCTL_NOLONG) return 0;
    if (c.bitRate == 0 && (c.quantqual < 10 || c.quantqual > 500)) return 0;
    if (c.bandWidth > handle->sampleRate / 2) return 0;
    // When the caller passes back the handle's own record, no copy is needed.
    if (&handle->config != config) handle->config = c;
    return handle->OpenCodec() ? 1 : 0;
}

int faacEncEncode(faacEncHandle h, const int16_t* inputBuffer, unsigned int samplesInput,
                  unsigned char* outputBuffer, unsigned int bufferSize) {
    // samplesInput above 0 encodes, the first 0 starts draining, and later zeros collect what
    // remains. Each call returns at most one frame, and the rest wait in ready.
    if (!h || !outputBuffer || (samplesInput > 0 && !inputBuffer)) return -1;
    if (!h->ctx && !h->OpenCodec()) return -1;
    if (samplesInput > 0) {
        // Once draining has begun, further samples are refused.
        if (h->draining) return -1;
        // A trailing partial frame is dropped: 2049 stereo samples give 1024 frames, sent in
        // chunks of at most 1024.
        unsigned int frames = samplesInput / h->channels;
        while (frames > 0) {
            const unsigned int n = std::min(frames, static_cast<unsigned int>(kFrameSamples));
            if (!h->Send(inputBuffer, static_cast<int>(n))) return -1;
            inputBuffer += n * h->channels;
            frames -= n;
        }
    } else if (!h->draining) {
        h->draining = true;
        // A null frame tells the encoder the input has ended.
        if (avcodec_send_frame(h->ctx, nullptr) < 0 || !h->Collect()) return -1;
    } else if (h->ready.empty()) {
        if (!h->Collect()) return -1;
    }
    // 0 means no frame yet, either because the encoder is still buffering or because the drained
    // stream is finished.
    if (h->ready.empty()) return 0;

    const std::vector<uint8_t>& payload = h->ready.front();
    const bool adts = h->applied.outputFormat == ADTS_STREAM;
    const size_t total = payload.size() + (adts ? kAdtsHeaderBytes : 0);
    // The ADTS frame length field has 13 bits, so a frame with header must stay below 8192 bytes.
    if (total > bufferSize || total >= (1u << 13)) return -1;
    unsigned char* out = outputBuffer;
    if (adts) {
        // For MPEG-4 LOW at 44100 in stereo with a total of 300 bytes, bytes 2 to 5 come out as
        // 0x50, 0x80, 0x25 and 0x9F.
        const unsigned id = h->applied.mpegVersion == MPEG2 ? 1 : 0;
        const unsigned profile = h->applied.aacObjectType - 1;
        const auto rate = static_cast<unsigned>(AdtsRateIndex(h->sampleRate));
        const unsigned chan = h->channels;
        const auto len = static_cast<unsigned>(total);
        out[0] = 0xFF;
        out[1] = static_cast<unsigned char>(0xF0 | (id << 3) | 0x01);  // layer 0, no CRC
        out[2] = static_cast<unsigned char>((profile << 6) | (rate << 2) | (chan >> 2));
        // The 3-bit channel configuration is split: its top bit ends byte 2 and its low two bits
        // start byte 3.
        out[3] = static_cast<unsigned char>(((chan & 3) << 6) | (len >> 11));
        out[4] = static_cast<unsigned char>((len >> 3) & 0xFF);
        out[5] = static_cast<unsigned char>(((len & 7) << 5) | 0x1F);  // buffer fullness 0x7FF:
        out[6] = 0xFC;                                                 // variable rate
        out += kAdtsHeaderBytes;
    }
    std::memcpy(out, payload.data(), payload.size());
    // The frame leaves the queue only after it has been copied out.
    h->ready.pop_front();
    return static_cast<int>(total);
}

// The buffer belongs to asc, so it is replaced by the next successful faacEncSetConfiguration and
// freed by faacEncClose.
int faacEncGetDecoderSpecificInfo(faacEncHandle h, unsigned char** buffer, unsigned long* size) {
    if (!h || !buffer || !size) return -1;
    if (!h->ctx && !h->OpenCodec()) return -1;
    if (h->asc.empty()) return -1;
    *buffer = h->asc.data();
    *size = h->asc.size();
    return 0;
}

// Deleting the handle runs CloseCodec through the destructor; a null handle is a no-op.
int faacEncClose(faacEncHandle handle) {
    delete handle;
    return 0;
}

}  // namespace brevimo::faac
